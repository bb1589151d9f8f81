// The round trips of every output format: records to give an encoder and
// the facts of their file, the file read back with the tool's own readers,
// and what a reader found held against what the records meant: the same
// records one by one, or their way with the steps a long record is split
// into, their blocks' colours and names, and those steps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "design/design_reader.h"
#include "design/memory_storage.h"
#include "merge/design_walk.h"
#include "plan/turn.h"
#include "writing/format_encoder.h"
#include "writing/steps.h"

namespace encoded {

constexpr std::int32_t mm = pcs::units_per_mm;
// Half of 0.1 mm in the tool's units, rounded up: the furthest a position
// may move when it is written in 0.1 mm, and so how near it is read back.
constexpr std::int32_t half_tenth = 77;

// A position of n tenths of a millimetre, in the tool's units, to the
// nearest.
constexpr std::int32_t tenths(std::int64_t n) {
    return static_cast<std::int32_t>((n * mm + (n >= 0 ? 5 : -5)) / 10);
}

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

inline bool near(const Record &r, std::int64_t x, std::int64_t y) {
    return std::abs(r.x - x) <= half_tenth && std::abs(r.y - y) <= half_tenth;
}

// Blocks of these colours, nothing known of their threads.
inline std::vector<EncodedThread> blocks_of(const std::vector<PaletteEntry> &colours) {
    std::vector<EncodedThread> blocks;
    for (const PaletteEntry &c : colours) {
        blocks.push_back(EncodedThread{c, DesignThread{}});
    }
    return blocks;
}

// The facts of a file of `records`: their extent, the blocks and the label.
inline EncodeFacts facts_of(const std::vector<Record> &records, std::vector<EncodedThread> blocks,
                            std::string label = "test") {
    EncodeFacts facts;
    for (const Record &r : records) {
        if (moves_needle(r.kind)) {
            facts.extent.min_x = std::min(facts.extent.min_x, r.x);
            facts.extent.min_y = std::min(facts.extent.min_y, r.y);
            facts.extent.max_x = std::max(facts.extent.max_x, r.x);
            facts.extent.max_y = std::max(facts.extent.max_y, r.y);
        }
    }
    facts.blocks = std::move(blocks);
    facts.label = std::move(label);
    return facts;
}

// A block for the start and for each colour change of `records`, of
// `colours` in turn and past them each a colour of its own, so that none
// is a stop where no colours are given.
inline std::vector<EncodedThread> blocks_for(const std::vector<Record> &records,
                                             const std::vector<PaletteEntry> &colours = {}) {
    std::size_t blocks = 1;
    for (const Record &r : records) {
        blocks += r.kind == RecordKind::colour_change;
    }
    std::vector<PaletteEntry> block_colours;
    for (std::size_t k = 0; k < blocks; ++k) {
        block_colours.push_back(k < colours.size() ? colours[k] : placeholder_colour(k));
    }
    return blocks_of(block_colours);
}

// The facts of a file of `records` and those blocks.
inline EncodeFacts facts_of(const std::vector<Record> &records) {
    return facts_of(records, blocks_for(records));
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

// What a reader finds in a file: its records in the tool's terms (a colour
// change's `colour` is the entry of its palette), the palette, and what the
// reader said of it.
struct ReadBack {
    bool read = false;
    std::vector<Record> records;
    std::vector<PaletteEntry> palette;
    std::vector<DesignThread> threads; // empty where the format names none
    std::string report;
};

inline ReadBack read_back(const std::string &name, const std::string &bytes) {
    ReadBack out;
    MemoryStorage storage;
    storage.files[name] = bytes;
    std::vector<unsigned char> block(io_block_size);
    Report console{&out.report};
    int handle = -1;
    if (!storage.open_input(name.c_str(), &handle)) {
        return out;
    }
    DesignFile d{name.c_str(), &console, InputStream{&storage, handle, block.data()}};
    fill_to(d.in, design_head_size);
    const std::unique_ptr<DesignReader> reader =
        reader_for(name.c_str(), d.in.buf, d.in.available());
    if (reader == nullptr || !reader->read_header(d)) {
        storage.close_input(handle);
        return out;
    }
    struct Collect {
        std::vector<Record> &records;
        bool more() const { return true; }
        void colour(int i) {
            records.push_back(
                Record{0, 0, RecordKind::colour_change, static_cast<std::uint16_t>(i), 0});
        }
        void trim(const Record &r) { records.push_back(r); }
        void out_of_range() {}
        bool needle(const Record &r) {
            records.push_back(r);
            return true;
        }
    } collect{out.records};
    const std::uint32_t counted = walk_records(d, *reader, Turn{}, -1, collect);
    const DesignColours colours = reader->report_first_pass(d, counted);
    out.palette.assign(colours.entries, colours.entries + colours.count);
    if (colours.threads != nullptr) {
        out.threads.assign(colours.threads, colours.threads + colours.count);
    }
    storage.close_input(handle);
    out.read = true;
    return out;
}

// Encodes `records` after `facts` with `encoder`.
inline std::string encode(FormatEncoder &encoder, const EncodeFacts &facts,
                          const std::vector<Record> &records) {
    encoder.begin(facts);
    for (const Record &r : records) {
        encoder.record(r);
    }
    return encoder.finish();
}

// What a reader found against what was meant. The reader's first record
// selects the first block's entry, 0, and is left out of both. A trim's
// position is not compared: the needle stays where it is.
inline void expect_read(const ReadBack &got, const std::vector<Record> &want,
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
               (moves_needle(a.kind) ? near(a, b.x, b.y) : true);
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
inline void expect_placeholder_blocks(const ReadBack &got, const RoundTrip &c) {
    const std::size_t blocks = blocks_for(c.given).size();
    ASSERT_EQ(got.palette.size(), blocks) << c.name;
    for (std::size_t k = 0; k < blocks; ++k) {
        EXPECT_EQ(rgb_key(got.palette[k]), rgb_key(placeholder_colour(k))) << c.name;
    }
}

// Record sequences every format's round trip takes, in the tool's units.
namespace sequences {

// Stitches from the origin, at positions of no whole 0.1 mm.
inline const std::vector<Record> off_the_grid = {stitch(0, 0), stitch(1000, 2345),
                                                 stitch(-777, 100), stitch(-777, -1234)};
// Jumps to the first stitch, and a short jump sequence between stitches.
inline const std::vector<Record> jump_sequence = {jump(5000, 3000),   jump(9000, 3100),
                                                  stitch(9100, 3100), jump(12000, 2000),
                                                  jump(12500, 2500),  stitch(12600, 2600)};
// A 400-unit (0.1 mm) move and a 300-unit stitch.
inline const std::vector<Record> long_move_and_stitch = {jump(tenths(400), 0),
                                                         stitch(tenths(400), tenths(300))};
// Moves and stitches to the left and down.
inline const std::vector<Record> negative = {
    jump(tenths(-400), tenths(-123)), stitch(tenths(-100), tenths(-423)), stitch(-2000, -3001)};
// Jumps that do not move the needle, one by less than half a 0.1 mm.
inline const std::vector<Record> standing_jumps = {stitch(1000, 1000), jump(1000, 1000),
                                                   jump(1001, 1002), stitch(2000, 1000)};

// `n` stitches in rows of 70, 2.6 mm apart, back and forth, 40 rows to a
// pass and each pass over the one before from a long stitch back: files
// from one record to as many as a hoop file holds.
inline std::vector<Record> rows(int n) {
    std::vector<Record> r;
    for (int i = 0; i < n; ++i) {
        const int column = i % 70, row = i / 70 % 40;
        r.push_back(stitch(tenths((row % 2 == 0 ? column : 69 - column) * 26), tenths(row * 26)));
    }
    return r;
}

} // namespace sequences

// A colour block as a reader should find it.
struct BlockRead {
    PaletteEntry colour;
    ThreadName name;
};

// What the reader should find of each block sewn, in sewing order: of
// block 0, then of the block each colour change begins, as `read(block)`
// gives it.
template <class Read>
std::vector<BlockRead> block_reads(const std::vector<Record> &records, Read read) {
    std::vector<BlockRead> reads = {read(std::size_t{0})};
    for (const Record &r : records) {
        if (r.kind == RecordKind::colour_change) {
            reads.push_back(read(std::size_t{r.colour}));
        }
    }
    return reads;
}

// What a reader finds of a block where the format holds no colour: the
// placeholder of its place.
inline BlockRead placeholder_read(std::size_t block) {
    const BlockThread t = placeholder_thread(block);
    return BlockRead{t.colour, t.thread.name};
}

inline std::string text_of(const ThreadName &n) {
    return "'" + n.brand + "' '" + n.number + "' '" + n.name + "'";
}

// The first place where the records read back do not mean `given`, or ""
// where they do. Every stitch is read back as stitches, the last of them
// within half a 0.1 mm unit of it (those before are the steps a long
// stitch is split into), every jump as moves likewise (a jump that does
// not move the needle may be left out); a move of nothing is passed over
// wherever it stands. `blocks`: what the reader finds of block 0 and of
// the block each colour change begins; changes in a row are read as the
// last. Where `trims_kept`, each trim is read back where it was given, at
// the needle, and one more may end the file; else the reader's trims are
// its own and passed over.
inline std::string first_mismatch(const std::vector<Record> &given, const ReadBack &back,
                                  const std::vector<BlockRead> &blocks, bool trims_kept) {
    if (!back.read) {
        return "not read: " + back.report;
    }
    const std::vector<Record> &got = back.records;
    std::size_t j = 0;
    std::int32_t x = 0, y = 0; // where the needle is read to be
    const auto where = [&](std::size_t k) {
        return "given record " + std::to_string(k) + ", read record " + std::to_string(j) + ": ";
    };
    // Passes over what means nothing here; true where a record is left.
    const auto skip = [&](bool trims_too) {
        while (j < got.size() &&
               ((got[j].kind == RecordKind::jump && got[j].x == x && got[j].y == y) ||
                (trims_too && got[j].kind == RecordKind::trim))) {
            ++j;
        }
        return j < got.size();
    };
    std::size_t block = 0;
    bool colour_due = true; // the first block's colour, read at the first record
    for (std::size_t k = 0; k <= given.size(); ++k) {
        const bool change = k < given.size() && given[k].kind == RecordKind::colour_change;
        if (colour_due && !change) {
            if (!skip(!trims_kept) || got[j].kind != RecordKind::colour_change) {
                return where(k) + "no colour change for block " + std::to_string(block);
            }
            if (block >= blocks.size() || got[j].colour >= back.palette.size()) {
                return where(k) + "a colour past the palette";
            }
            const PaletteEntry &read = back.palette[got[j].colour];
            if (!same_colour(read, blocks[block].colour)) {
                return where(k) + "block " + std::to_string(block) + " reads as colour " +
                       std::to_string(rgb_key(read));
            }
            if (got[j].colour < back.threads.size()) {
                const ThreadName &name = back.threads[got[j].colour].name;
                const ThreadName &wanted = blocks[block].name;
                if (name.brand != wanted.brand || name.number != wanted.number ||
                    name.name != wanted.name) {
                    return where(k) + "block " + std::to_string(block) + " is named " +
                           text_of(name) + ", not " + text_of(wanted);
                }
            }
            ++j;
            colour_due = false;
        }
        if (k == given.size()) {
            break;
        }
        const Record &r = given[k];
        if (change) {
            ++block;
            colour_due = true;
        } else if (r.kind == RecordKind::trim) {
            if (trims_kept) {
                if (!skip(false) || got[j].kind != RecordKind::trim) {
                    return where(k) + "no trim";
                }
                if (got[j].x != x || got[j].y != y) {
                    return where(k) + "the trim is not at the needle";
                }
                ++j;
            }
        } else if (moves_needle(r.kind)) {
            const bool stays = near(Record{x, y, r.kind, 0, 0}, r.x, r.y);
            while (true) {
                if (!skip(!trims_kept) || got[j].kind != r.kind) {
                    if (stays && r.kind == RecordKind::jump) {
                        break;
                    }
                    return where(k) + (r.kind == RecordKind::stitch ? "no stitch" : "no jump");
                }
                x = got[j].x;
                y = got[j].y;
                if (near(got[j++], r.x, r.y)) {
                    break;
                }
            }
        }
    }
    if (skip(!trims_kept) && trims_kept && got[j].kind == RecordKind::trim) {
        ++j; // the cut at the end
    }
    if (skip(!trims_kept)) {
        return "read record " + std::to_string(j) + " is more than was given";
    }
    return "";
}

// The trims a reader found.
inline int trims_read(const ReadBack &back) {
    int n = 0;
    for (const Record &r : back.records) {
        n += r.kind == RecordKind::trim;
    }
    return n;
}

// A record as the steps between the needle's positions read back, in
// 0.1 mm, y up: each position read back is a whole number of 0.1 mm.
struct Step {
    RecordKind kind;
    std::int64_t dx, dy;
};

inline std::vector<Step> steps_read(const ReadBack &back) {
    std::vector<Step> steps;
    std::int64_t x = 0, y = 0;
    for (const Record &r : back.records) {
        if (moves_needle(r.kind)) {
            const std::int64_t nx = tenths_of_mm(r.x), ny = tenths_of_mm(r.y);
            steps.push_back(Step{r.kind, nx - x, ny - y});
            x = nx;
            y = ny;
        }
    }
    return steps;
}

// Whether one move of (dx, dy) in 0.1 mm, of `kind`, was read back as `n`
// records of that kind after the first `skip` needle records (the move
// begins at the last of them, or at the origin), none longer than `limit`
// on either axis, equal to within 1 and adding up to the move; "" where it
// was.
inline std::string steps_fault(const ReadBack &back, std::size_t skip, RecordKind kind,
                               std::int64_t dx, std::int64_t dy, std::int64_t limit,
                               std::size_t n) {
    if (!back.read) {
        return "not read: " + back.report;
    }
    std::vector<Step> steps = steps_read(back);
    if (steps.size() < skip) {
        return "only " + std::to_string(steps.size()) + " needle records";
    }
    steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(skip));
    if (steps.size() != n) {
        return std::to_string(steps.size()) + " steps, not " + std::to_string(n);
    }
    std::int64_t x = 0, y = 0;
    const Step first = steps.empty() ? Step{kind, 0, 0} : steps[0];
    std::int64_t low_x = first.dx, high_x = first.dx, low_y = first.dy, high_y = first.dy;
    for (const Step &s : steps) {
        if (s.kind != kind) {
            return "a step of another kind";
        }
        if (std::abs(s.dx) > limit || std::abs(s.dy) > limit) {
            return "a step of " + std::to_string(s.dx) + ", " + std::to_string(s.dy);
        }
        x += s.dx;
        y += s.dy;
        low_x = std::min(low_x, s.dx);
        high_x = std::max(high_x, s.dx);
        low_y = std::min(low_y, s.dy);
        high_y = std::max(high_y, s.dy);
    }
    if (high_x - low_x > 1 || high_y - low_y > 1) {
        return "steps that are not equal";
    }
    if (x != dx || y != dy) {
        return "steps that end at " + std::to_string(x) + ", " + std::to_string(y);
    }
    return "";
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
        const ReadBack got = read_back(file, encode(*encoder, facts_of(given), given));
        const std::int64_t dx = tenths_of_mm(m.to.x) - 50, dy = tenths_of_mm(m.to.y) - 50;
        const std::int64_t longest = std::max(std::abs(dx), std::abs(dy));
        const auto fewest = static_cast<std::size_t>((longest + limit - 1) / limit);
        EXPECT_EQ(steps_fault(got, 2, m.to.kind, dx, dy, limit, fewest), "") << m.name;
    }
}

} // namespace encoded
