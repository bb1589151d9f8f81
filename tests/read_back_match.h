// Whether what a reader finds in a written file means the records the
// encoder was given, for the round trips of the output formats: the
// records to give, the comparison, and the steps a long record was split
// into.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "encoder_fixture.h"
#include "writing/steps.h"

namespace encoded {

// A position in 0.1 mm as the tool's units, a little below the exact
// value, so that it is never a multiple of 153.6 and still rounds back.
inline std::int32_t units(std::int64_t tenths) {
    return static_cast<std::int32_t>(tenths * pcs::units_per_mm / 10);
}

inline Record stitch_at(std::int32_t x, std::int32_t y) {
    return Record{x, y, RecordKind::stitch, 0, 0};
}
inline Record jump_at(std::int32_t x, std::int32_t y) {
    return Record{x, y, RecordKind::jump, 0, 0};
}
inline Record trim_here() {
    return Record{0, 0, RecordKind::trim, 0, 0};
}
inline Record change_to(std::uint16_t block) {
    return Record{0, 0, RecordKind::colour_change, block, 0};
}

// Record sequences every format's round trip takes, in the tool's units.
namespace sequences {

// Stitches from the origin, at positions of no whole 0.1 mm.
inline const std::vector<Record> off_the_grid = {stitch_at(0, 0), stitch_at(1000, 2345),
                                                 stitch_at(-777, 100), stitch_at(-777, -1234)};
// Jumps to the first stitch, and a short jump sequence between stitches.
inline const std::vector<Record> jump_sequence = {jump_at(5000, 3000),   jump_at(9000, 3100),
                                                  stitch_at(9100, 3100), jump_at(12000, 2000),
                                                  jump_at(12500, 2500),  stitch_at(12600, 2600)};
// A 400-unit (0.1 mm) move and a 300-unit stitch.
inline const std::vector<Record> long_move_and_stitch = {jump_at(units(400), 0),
                                                         stitch_at(units(400), units(300))};
// Moves and stitches to the left and down.
inline const std::vector<Record> negative = {jump_at(units(-400), units(-123)),
                                             stitch_at(units(-100), units(-423)),
                                             stitch_at(-2000, -3001)};
// Jumps that do not move the needle, one by less than half a 0.1 mm.
inline const std::vector<Record> standing_jumps = {stitch_at(1000, 1000), jump_at(1000, 1000),
                                                   jump_at(1001, 1002), stitch_at(2000, 1000)};

} // namespace sequences

// The facts of a file of these records and blocks, its extent theirs.
inline EncodeFacts facts_of(const std::vector<Record> &records, std::vector<EncodedThread> blocks) {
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
    facts.label = "test";
    return facts;
}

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

// Half a 0.1 mm unit, rounded up: the furthest a position may move when it
// is written in 0.1 mm.
constexpr std::int32_t half_tenth = 77;

inline bool near(const Record &r, std::int32_t x, std::int32_t y) {
    return std::abs(r.x - x) <= half_tenth && std::abs(r.y - y) <= half_tenth;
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

// Whether one move of (dx, dy) in 0.1 mm from the origin, of `kind`, was
// read back as `n` records of that kind, none longer than `limit` on
// either axis, equal to within 1 and adding up to the move; "" where it
// was.
inline std::string steps_fault(const ReadBack &back, RecordKind kind, std::int64_t dx,
                               std::int64_t dy, std::int64_t limit, std::size_t n) {
    const std::vector<Step> steps = steps_read(back);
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

} // namespace encoded
