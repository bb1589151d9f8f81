// Records for the round trips of the encoders, and a reader's records held
// against what the file means: the same kinds in the same order, colour
// changes to the same entries, every needle within half of the formats'
// 0.1 mm of where it should be.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "encoder_fixture.h"
#include "writing/steps.h"

namespace written {

constexpr std::int32_t mm = pcs::units_per_mm;
// Half of 0.1 mm in the tool's units: a position is read back this near.
constexpr std::int32_t near = 77;

inline Record stitch(std::int32_t x, std::int32_t y) {
    return Record{x, y, RecordKind::stitch, 0, 0};
}
inline Record jump(std::int32_t x, std::int32_t y) {
    return Record{x, y, RecordKind::jump, 0, 0};
}
// Its position is the needle's, which the encoders take from the records
// before it.
inline Record trim() {
    return Record{0, 0, RecordKind::trim, 0, 0};
}
// To block (or palette entry) k.
inline Record change(int k) {
    return Record{0, 0, RecordKind::colour_change, static_cast<std::uint16_t>(k), 0};
}
// A position of n tenths of a millimetre, in the tool's units.
constexpr std::int32_t tenths(std::int32_t n) {
    return static_cast<std::int32_t>((std::int64_t{n} * mm + (n >= 0 ? 5 : -5)) / 10);
}

// The facts of a file of `records`: their extent, and a block for the
// start and each colour change, of `colours` in turn (one colour each, so
// that no block is a stop, where none are given).
inline EncodeFacts facts_of(const std::vector<Record> &records,
                            std::vector<PaletteEntry> colours = {}) {
    EncodeFacts f;
    f.label = "test";
    std::size_t blocks = 1;
    for (const Record &r : records) {
        if (moves_needle(r.kind)) {
            f.extent.min_x = std::min(f.extent.min_x, r.x);
            f.extent.min_y = std::min(f.extent.min_y, r.y);
            f.extent.max_x = std::max(f.extent.max_x, r.x);
            f.extent.max_y = std::max(f.extent.max_y, r.y);
        }
        blocks += r.kind == RecordKind::colour_change;
    }
    for (std::size_t k = 0; k < blocks; ++k) {
        f.blocks.push_back(
            EncodedThread{k < colours.size() ? colours[k] : placeholder_colour(k), DesignThread{}});
    }
    return f;
}

inline std::string shown(const std::vector<Record> &records) {
    std::string s;
    for (const Record &r : records) {
        switch (r.kind) {
        case RecordKind::stitch:
        case RecordKind::jump:
            s += (r.kind == RecordKind::stitch ? " S(" : " J(") + std::to_string(r.x) + "," +
                 std::to_string(r.y) + ")";
            break;
        case RecordKind::trim:
            s += " T";
            break;
        case RecordKind::colour_change:
            s += " C" + std::to_string(r.colour);
            break;
        default:
            s += " ?";
        }
    }
    return s;
}

// What a reader found against what was meant. The reader's first record
// selects the first block's entry, 0, and is left out of both. A trim's
// position is not compared: the needle stays where it is.
inline void expect_read(const encoded::ReadBack &got, const std::vector<Record> &want,
                        const std::string &name) {
    ASSERT_TRUE(got.read) << name << ": " << got.report;
    ASSERT_FALSE(got.records.empty()) << name;
    const Record &first = got.records.front();
    EXPECT_TRUE(first.kind == RecordKind::colour_change && first.colour == 0)
        << name << ": begins with" << shown({first});
    const std::vector<Record> read(got.records.begin() + 1, got.records.end());
    bool same = read.size() == want.size();
    for (std::size_t k = 0; same && k < read.size(); ++k) {
        const Record &a = read[k], &b = want[k];
        same = a.kind == b.kind &&
               (a.kind == RecordKind::colour_change ? a.colour == b.colour : true) &&
               (moves_needle(a.kind) ? std::abs(a.x - b.x) <= near && std::abs(a.y - b.y) <= near
                                     : true);
    }
    EXPECT_TRUE(same) << name << "\n  read:" << shown(read) << "\n  want:" << shown(want);
}

// A round trip: records given to an encoder, and what its file means as
// the format's reader sees it.
struct RoundTrip {
    const char *name;
    std::vector<Record> given;
    std::vector<Record> read;
    bool trims = true; // the encoder writes trims
    std::vector<PaletteEntry> colours = {};
};

// The round trips a reader of 0.1 mm steps reads back as they were given
// where it gives each block a colour of its own, as the formats that hold
// no colours do: so a stop, two blocks of one colour, is still a change;
// then a format's own.
inline std::vector<RoundTrip> plain_round_trips(const std::vector<RoundTrip> &own) {
    std::vector<Record> small;
    for (std::int32_t k = 0; k <= 30; ++k) {
        small.push_back(stitch(k * 100, -k * 70));
    }
    const std::vector<Record> short_moves = {jump(1000, -2000),
                                             stitch(1000, -2000),
                                             stitch(1000 + 3 * mm + 40, -2000 + mm),
                                             stitch(-5 * mm + 33, 7 * mm - 21),
                                             jump(3 * mm + 13, 5 * mm - 7),
                                             stitch(3 * mm + 13, 5 * mm - 7)};
    const std::vector<Record> changes = {stitch(0, 0), stitch(2 * mm, 0),
                                         change(1),    stitch(2 * mm, 2 * mm),
                                         change(2),    stitch(0, 2 * mm)};
    const std::vector<Record> stop = {stitch(0, 0), stitch(mm, mm), change(1), stitch(2 * mm, 0)};
    const PaletteEntry red = PaletteEntry{{200, 0, 0, 0}};
    const std::vector<Record> long_stitch = {stitch(0, 0), stitch(-30 * mm - 50, 30 * mm + 50)};
    std::vector<RoundTrip> cases = {
        {"stitches and short jumps, no position a whole 0.1 mm", short_moves, short_moves},
        {"stitches of less than 0.1 mm each add up to where they lead", small, small},
        {"colour changes, each to the next block", changes, changes},
        {"a stop: two blocks of one colour stay two", stop, stop, true, {red, red}},
        // Where a record holds 100 to 149.
        {"a 300-unit stitch is three stitches, never jumps",
         long_stitch,
         {stitch(0, 0), stitch(tenths(-100), tenths(100)), stitch(tenths(-200), tenths(200)),
          long_stitch.back()}},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    return cases;
}

// Two stitches, a trim, a move of 18 mm and a stitch there.
inline std::vector<Record> trimmed_move() {
    return {stitch(0, 0), stitch(2 * mm, 0), trim(), jump(20 * mm, 0), stitch(20 * mm, 0)};
}

// Those records, and what a format's reader finds of the cut.
inline RoundTrip trim_kept(std::vector<Record> read) {
    return {"a trim cuts where the needle stands", trimmed_move(), std::move(read)};
}

// The same, written by an encoder told to leave trims out, where a record
// holds 90 to 179.
inline RoundTrip trim_left_out() {
    return {"a trim left out",
            trimmed_move(),
            {stitch(0, 0), stitch(2 * mm, 0), jump(tenths(110), 0), jump(20 * mm, 0),
             stitch(20 * mm, 0)},
            false};
}

// A reader's palette where the format holds no colours: a colour of its
// own for each block of the facts.
inline void expect_placeholder_blocks(const encoded::ReadBack &got, const RoundTrip &c) {
    const std::size_t blocks = facts_of(c.given).blocks.size();
    ASSERT_EQ(got.palette.size(), blocks) << c.name;
    for (std::size_t k = 0; k < blocks; ++k) {
        EXPECT_EQ(rgb_key(got.palette[k]), rgb_key(placeholder_colour(k))) << c.name;
    }
}

// The steps of a long move as a reader found them, after its first `skip`
// needle records: each within `limit` on either axis, all of `kind`, equal
// to within 1, no more of them than the limit asks, and adding up to the
// move, (dx, dy) in 0.1 mm. The positions read are the file's to the
// nearest unit, so each step is the file's own.
inline void expect_equal_steps(const std::vector<Record> &read, std::size_t skip, RecordKind kind,
                               std::int64_t dx, std::int64_t dy, std::int64_t limit,
                               const std::string &name) {
    std::vector<Record> needles;
    for (const Record &r : read) {
        if (moves_needle(r.kind)) {
            needles.push_back(r);
        }
    }
    ASSERT_GT(needles.size(), skip) << name;
    std::int64_t x = skip == 0 ? 0 : tenths_of_mm(needles[skip - 1].x);
    std::int64_t y = skip == 0 ? 0 : tenths_of_mm(needles[skip - 1].y);
    std::int64_t sum_x = 0, sum_y = 0, low_x = limit, high_x = -limit, low_y = limit,
                 high_y = -limit;
    for (std::size_t k = skip; k < needles.size(); ++k) {
        EXPECT_EQ(needles[k].kind, kind) << name << ": step " << k - skip;
        const std::int64_t sx = tenths_of_mm(needles[k].x) - x, sy = tenths_of_mm(needles[k].y) - y;
        x += sx;
        y += sy;
        sum_x += sx;
        sum_y += sy;
        EXPECT_LE(std::max(std::abs(sx), std::abs(sy)), limit) << name << ": step " << k - skip;
        low_x = std::min(low_x, sx), high_x = std::max(high_x, sx);
        low_y = std::min(low_y, sy), high_y = std::max(high_y, sy);
    }
    EXPECT_LE(high_x - low_x, 1) << name;
    EXPECT_LE(high_y - low_y, 1) << name;
    EXPECT_EQ(sum_x, dx) << name;
    EXPECT_EQ(sum_y, dy) << name;
    const auto n = static_cast<std::int64_t>(needles.size() - skip);
    // One step fewer would be past the limit.
    EXPECT_LT((n - 1) * limit, std::max(std::abs(dx), std::abs(dy))) << name << ": " << n;
}

// A long move from a stitch at (5, 5) mm.
struct LongMove {
    const char *name;
    Record to;
};

// The long moves of every format whose records hold `limit` 0.1 mm.
inline std::vector<LongMove> long_moves(std::int32_t limit) {
    const std::int32_t at = 5 * mm;
    return {
        {"a stitch of the most a record holds", stitch(at + tenths(limit), at - tenths(limit))},
        {"a stitch of one more", stitch(at + tenths(limit + 1), at)},
        {"a stitch of the most and a bit that rounds away", stitch(at + tenths(limit) + 70, at)},
        {"a 300-unit stitch", stitch(at - tenths(300), at + tenths(5))},
        {"a 400-unit jump", jump(at + tenths(400), at - tenths(7))},
        {"a long jump back and up", jump(at - tenths(1000), at + tenths(999))},
        {"a long stitch of uneven steps", stitch(at + 3000 * 153 + 11, at - 1700 * 151)},
    };
}

// Each move of `moves` written by the encoder `make()` gives and read back
// from a file of the name `file`: in as few records as `limit` lets, equal
// to within 1, a stitch as stitches and never as jumps.
template <class Make>
void expect_long_moves(const std::vector<LongMove> &moves, Make make, const char *file,
                       std::int64_t limit) {
    for (const LongMove &m : moves) {
        const std::vector<Record> given = {jump(5 * mm, 5 * mm), stitch(5 * mm, 5 * mm), m.to};
        const std::unique_ptr<FormatEncoder> encoder = make();
        const encoded::ReadBack got =
            encoded::read_back(file, encoded::encode(*encoder, facts_of(given), given));
        expect_equal_steps(got.records, 2, m.to.kind, tenths_of_mm(m.to.x) - 50,
                           tenths_of_mm(m.to.y) - 50, limit, m.name);
    }
}

} // namespace written
