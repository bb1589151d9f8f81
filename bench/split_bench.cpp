// Designs larger than the hoop, sewn in parts: for sizes of designs as they
// are sold, the hoopings the split takes against the fewest any grid could
// take, and the stitches cut per split with the lines spread evenly and
// with each line put where it cuts the fewest.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "plan/split.h"

namespace {

// Typed as a signed 32-bit number so that products with it stay in the type of the stitch
// coordinates.
constexpr std::int32_t mm = pcs::units_per_mm;

struct Size {
    const char *name;
    int width, height; // mm
};

// A design of the size: filled areas, each sewn as one run of rows 0.4 mm
// apart, and satin columns and short runs between them, as a design of
// that size has them.
std::vector<StitchRecord> made_design(std::mt19937 &random, int width, int height) {
    // The design must be wider than 54 mm and higher than 39 mm, the largest fill drawn below.
    // Otherwise a remainder is taken by zero or by a negative number turned unsigned.
    std::vector<StitchRecord> r;
    const auto stitch = [&](std::int32_t x, std::int32_t y, unsigned char c = pcs::command_stitch) {
        r.push_back(StitchRecord{x, y, c});
    };
    const std::int32_t w = width * mm, h = height * mm;
    const int fills = 3 + static_cast<int>(random() % 4);
    for (int f = 0; f < fills; ++f) {
        // A colour change carries the colour in x and nothing in y, so it is not a position. Code
        // that reads positions has to skip these records.
        r.push_back(StitchRecord{f % 3, 0, pcs::command_colour_change});
        const std::int32_t fw = (15 + static_cast<std::int32_t>(random() % 40)) * mm;
        const std::int32_t fh = (10 + static_cast<std::int32_t>(random() % 30)) * mm;
        const std::int32_t x0 = static_cast<std::int32_t>(random() % static_cast<unsigned>(w - fw));
        const std::int32_t y0 = static_cast<std::int32_t>(random() % static_cast<unsigned>(h - fh));
        // The jump brings the needle to the first corner without a stitch across the design from
        // wherever the last piece ended.
        stitch(x0, y0, pcs::command_jump);
        bool right = true;
        // Doubling before the division keeps the rounding of the 0.4 mm step as small as whole
        // numbers allow.
        for (std::int32_t y = y0; y <= y0 + fh; y += 2 * mm / 5) {
            // Stitches are 4 mm apart and start from alternate edges. A fill 15 mm wide has k from
            // 0 to 3: one row covers 0 to 12 mm, the next 15 down to 3 mm.
            for (std::int32_t k = 0; k <= fw / (4 * mm); ++k) {
                stitch(right ? x0 + k * 4 * mm : x0 + fw - k * 4 * mm, y);
            }
            right = !right;
        }
    }
    // Satin columns, 3 mm wide, across the design.
    for (int s = 0; s < 6; ++s) {
        r.push_back(StitchRecord{3, 0, pcs::command_colour_change});
        const std::int32_t x0 =
            static_cast<std::int32_t>(random() % static_cast<unsigned>(w - 3 * mm));
        const std::int32_t y0 = static_cast<std::int32_t>(random() % static_cast<unsigned>(h / 2));
        // The column starts in the lower half and its length is less than what remains above it,
        // so it stays inside the design. A length of 0 leaves only the jump.
        const std::int32_t length =
            static_cast<std::int32_t>(random() % static_cast<unsigned>(h - y0));
        stitch(x0, y0, pcs::command_jump);
        for (std::int32_t y = y0; y < y0 + length; y += mm / 2) {
            // The half-millimetre steps are counted from the column's start, and the parity of the
            // count picks the edge: steps 0, 1, 2 land at 0, 3 and 0 mm across.
            stitch(x0 + ((y - y0) / (mm / 2)) % 2 * 3 * mm, y);
        }
    }
    // Short runs: lettering, small details.
    for (int k = 0; k < 300; ++k) {
        const std::int32_t x =
            static_cast<std::int32_t>(random() % static_cast<unsigned>(w - 2 * mm));
        const std::int32_t y =
            static_cast<std::int32_t>(random() % static_cast<unsigned>(h - 2 * mm));
        stitch(x, y, pcs::command_jump);
        stitch(x + 2 * mm, y);
        stitch(x + 2 * mm, y + 2 * mm);
        stitch(x, y + mm);
    }
    // The corners, so that the design is its size.
    stitch(0, 0, pcs::command_jump);
    // This record must stay last and must be a position, since extent() starts its box from the
    // final record.
    stitch(w, h, pcs::command_jump);
    return r;
}

// What the parts of a split add to the design where they are cut: tie
// pairs and moves, stitches shorter than half a millimetre among the ties
// and the stitches along a line, and crosses a stitch of the design comes
// within 2 mm of.
struct Seams {
    // Sums over however many designs are passed to measure_seams. The caller divides them by the
    // metres of line or by the number of designs.
    double ties = 0, jumps = 0, short_added = 0, crosses_under = 0, line_m = 0, ms = 0;
};

// Converting to double before subtracting keeps far-apart 32-bit coordinates from overflowing.
double length_of(const StitchRecord &a, const StitchRecord &b) {
    return std::hypot(double(b.x) - a.x, double(b.y) - a.y);
}

// Cuts the design into its parts, then compares them with the design to find what was added. Ties
// are known by their shape, moves by the difference in jump counts, and short stitches by their
// closeness to a line. Results are added to what seams already holds.
void measure_seams(const std::vector<StitchRecord> &d, const SplitPlan &plan, Seams &seams) {
    const auto on_line = [&](const StitchRecord &r) {
        const auto near = [](std::int64_t u, std::int64_t c) {
            // The limit is inclusive and holds on both sides of the line. The 64-bit parameters
            // keep the difference from overflowing.
            return std::llabs(u - c) <= seam_overlap + 1;
        };
        for (const std::int64_t x : plan.x_cuts) {
            if (near(r.x, x)) {
                return true;
            }
        }
        for (const std::int64_t y : plan.y_cuts) {
            if (near(r.y, y)) {
                return true;
            }
        }
        return false;
    };
    std::size_t design_jumps = 0;
    // Positions only, without their order: a point the split adds where the design already has one
    // counts as the design's own.
    std::set<std::pair<std::int32_t, std::int32_t>> design_points;
    for (const StitchRecord &r : d) {
        design_jumps += r.command == pcs::command_jump;
        if (r.command != pcs::command_colour_change) {
            design_points.emplace(r.x, r.y);
        }
    }
    const auto own = [&](const StitchRecord &r) { return design_points.count({r.x, r.y}) != 0; };
    std::size_t part_jumps = 0;
    // The clock covers only the making of the parts. They are kept and measured afterwards, so the
    // counting does not add to the time.
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::vector<StitchRecord>> parts;
    for (std::size_t k = 0; k < plan.parts.size(); ++k) {
        parts.push_back(part_records(d, plan, k));
    }
    seams.ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (const std::vector<StitchRecord> &r : parts) {
        std::int32_t colour = 0;
        const StitchRecord *at = nullptr;
        for (std::size_t i = 0; i < r.size(); ++i) {
            if (r[i].command == pcs::command_colour_change) {
                colour = r[i].x;
                continue;
            }
            // Marks are not part of the sewing, so their moves and stitches are left out of the
            // counts. The position below still follows them, and the next sewn stitch is measured
            // from where the needle really is.
            if (colour != mark_thread) {
                part_jumps += r[i].command == pcs::command_jump;
                // A stitch that returns to the place two records back is a tie: from a jump to
                // (10, 10), a stitch to (12, 10) and one to (10, 10) again, the last counts. The
                // test on i comes first, so nothing before the part's start is read.
                const bool tie = i >= 2 && r[i].command == pcs::command_stitch &&
                                 r[i - 1].command == pcs::command_stitch && r[i].x == r[i - 2].x &&
                                 r[i].y == r[i - 2].y;
                seams.ties += tie ? 1 : 0;
                // Counts stitches under half a millimetre that are ties, or that have both ends by
                // a line and at least one end the design does not have. Short stitches of the
                // design itself are thereby left out.
                if (at != nullptr && r[i].command == pcs::command_stitch &&
                    length_of(*at, r[i]) < mm / 2.0 &&
                    (tie || (on_line(*at) && on_line(r[i]) && !(own(*at) && own(r[i]))))) {
                    seams.short_added += 1;
                }
            }
            at = &r[i];
        }
    }
    // Both counts become doubles before the subtraction, because unsigned numbers would wrap if
    // the parts held fewer jumps than the design.
    seams.jumps += static_cast<double>(part_jumps) - static_cast<double>(design_jumps);
    for (const SplitPart &part : plan.parts) {
        for (const Mark &m : part.first_marks) {
            const StitchRecord *at = nullptr;
            bool under = false;
            for (const StitchRecord &r : d) {
                if (r.command == pcs::command_colour_change) {
                    continue;
                }
                // A jump lays no thread, so only a stitch is tested, from the position before it.
                // The position still moves on after a jump.
                if (at != nullptr && r.command != pcs::command_jump) {
                    const double reach = mark_size / 2.0 + mark_clearance;
                    // A stitch that passes near the cross: sampled finely enough.
                    const double len = length_of(*at, r);
                    // Samples lie less than half a millimetre apart: 4 mm gives 16 steps and 17
                    // samples. At least one step is kept, so a stitch of no length is tested
                    // without dividing by zero.
                    const int steps = std::max(1, static_cast<int>(len / (mm / 4.0)));
                    for (int q = 0; q <= steps && !under; ++q) {
                        const double x = at->x + (double(r.x) - at->x) * q / steps;
                        const double y = at->y + (double(r.y) - at->y) * q / steps;
                        // Overwriting the flag is harmless because the loop stops at the first
                        // hit. The area tested is a square around the cross, not a circle.
                        under = std::abs(x - m.x) < reach && std::abs(y - m.y) < reach;
                    }
                }
                at = &r;
            }
            seams.crosses_under += under ? 1 : 0;
        }
    }
    const BoundingBox box = plan.box;
    // A line at an x runs the height of the box and one at a y its width. One of each across a
    // design of 126 by 178 mm makes 304 mm, or 0.304 m.
    seams.line_m += (static_cast<double>(plan.x_cuts.size()) * box_height(box) +
                     static_cast<double>(plan.y_cuts.size()) * box_width(box)) /
                    mm / 1000.0;
}

BoundingBox extent(const std::vector<StitchRecord> &records) {
    // Needs at least one record, and the last must not be a colour change, since its colour number
    // would be taken for a position.
    BoundingBox b{records.back().x, records.back().y, records.back().x, records.back().y};
    for (const StitchRecord &x : records) {
        if (x.command != pcs::command_colour_change) {
            take_in(b, BoundingBox{x.x, x.y, x.x, x.y});
        }
    }
    return b;
}

} // namespace

int main() {
    // The designs follow from the fixed seed and are drawn in turn through both tables, so
    // changing a size, a hoop or the count alters those after it.
    std::mt19937 random(20261225);
    // Sizes as designs are sold: for 4 x 4 in, 5 x 7 in and 6 x 10 in hoops,
    // borders and one real 126 x 239 mm design.
    const Size sizes[] = {{"4 x 4 in", 98, 98},          {"5 x 7 in", 126, 178},
                          {"5 x 7 in wide", 178, 126},   {"6 x 10 in", 152, 252},
                          {"real, 126 x 239", 126, 239}, {"border", 240, 60}};
    const std::pair<int, int> hoops[] = {{80, 80}, {120, 115}};
    std::printf("Designs sewn in parts: 20 made designs of each size\n\n");
    std::printf("| size | hoop | hoopings | fewest any grid takes | stitches cut, even lines | "
                "stitches cut, lines searched | ms a split |\n|---|---|---|---|---|---|---|\n");
    for (const auto &[hw, hh] : hoops) {
        // The tool cuts parts half a millimetre inside the hoop.
        const Hoop hoop{hw * mm, hh * mm};
        // The split must fit this smaller hoop, while the bound below uses the full one. The bound
        // therefore stays valid, and some of the gap between the two columns may come from the
        // margin.
        const Hoop tool_hoop = hoop.grown(-mm / 2);
        for (const Size &s : sizes) {
            double hoopings = 0, bound = 0, even_cut = 0, searched_cut = 0, ms = 0;
            const int designs = 20;
            for (int k = 0; k < designs; ++k) {
                const std::vector<StitchRecord> d = made_design(random, s.width, s.height);
                const BoundingBox box = extent(d);
                const auto start = std::chrono::steady_clock::now();
                const SplitPlan searched = plan_split(d, box, tool_hoop, true);
                ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                start)
                          .count();
                // The same design is split again with even lines, outside the clock, so the two
                // counts of cut stitches differ only by where the lines lie.
                const SplitPlan even = plan_split(d, box, tool_hoop, false);
                hoopings += static_cast<double>(searched.parts.size());
                bound += static_cast<double>(fewest_grid_parts(box, hoop));
                even_cut += static_cast<double>(even.stitches_cut);
                searched_cut += static_cast<double>(searched.stitches_cut);
            }
            std::printf("| %s | %d x %d | %.2f | %.2f | %.0f | %.0f | %.2f |\n", s.name, hw, hh,
                        hoopings / designs, bound / designs, even_cut / designs,
                        searched_cut / designs, ms / designs);
        }
    }
    std::printf("\nThe seams of the parts: what the split adds where it cuts, per metre of "
                "line, 20 made designs of each size\n\n");
    std::printf("| size | hoop | ties a metre | moves added a metre | short stitches added | "
                "crosses near a stitch | ms for the parts |\n|---|---|---|---|---|---|---|\n");
    for (const auto &[hw, hh] : hoops) {
        const Hoop tool_hoop = Hoop{hw * mm, hh * mm}.grown(-mm / 2);
        for (const Size &s : sizes) {
            Seams seams;
            const int designs = 20;
            for (int k = 0; k < designs; ++k) {
                const std::vector<StitchRecord> d = made_design(random, s.width, s.height);
                measure_seams(d, plan_split(d, extent(d), tool_hoop, true), seams);
            }
            // A design that fits the hoop whole, as 98 by 98 mm can in 120 by 115, has no line to
            // divide by, and the rates are then shown as 0.
            const double per_m = seams.line_m > 0 ? 1 / seams.line_m : 0;
            // Ties and moves are per metre of line and the time is per design, but short stitches
            // and crosses are totals for the 20 designs.
            std::printf("| %s | %d x %d | %.0f | %.0f | %.0f | %.0f | %.2f |\n", s.name, hw, hh,
                        seams.ties * per_m, seams.jumps * per_m, seams.short_added,
                        seams.crosses_under, seams.ms / designs);
        }
    }
    return 0;
}
