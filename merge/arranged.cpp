#include "merge/arranged.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "merge/shapes.h"
#include "plan/nest.h"
#include "plan/pack.h"
#include "plan/shape_bound.h"

namespace {

constexpr std::uint32_t most_copies = 1000;

// By shape: footprints on half-millimetre cells, kept apart by the space
// and at least a millimetre; for up to so many designs, and hoops of up to
// so many cells, in a fixed number of steps. Past them, by their boxes.
constexpr std::int64_t shape_cell = pcs::units_per_mm / 2;
constexpr std::int64_t least_shape_space = pcs::units_per_mm;
constexpr std::size_t most_shape_designs = 200;
constexpr std::int64_t most_shape_cells = 1000000;
// The cells of all the hoops a search may open, one a design at most: 5
// bytes each, 100 MB at most.
constexpr std::int64_t most_shape_grid = 20000000;
constexpr std::uint64_t shape_steps = 200000000;
// A hoop filled with copies, for each design given with `fill`.
constexpr std::uint64_t fill_steps = 40000000;
// Stretches weighed in finding designs that can share no hoop.
constexpr std::uint64_t bound_steps = 20000000;

PackHoop pack_hoop(const DesignSettings &o) {
    return PackHoop{o.hoop_width, o.hoop_height, std::max<std::int64_t>(o.design_space, 0),
                    pcs::stitch_limit};
}

PackItem item_of(const MeasuredDesign &m, const DesignSettings &o) {
    PackItem it;
    it.width = std::int64_t{m.box.max_x} - m.box.min_x;
    it.height = std::int64_t{m.box.max_y} - m.box.min_y;
    // The jump that reaches it from the design before.
    it.stitches = m.stitch_records + 1;
    it.may_turn = o.arrange_turn;
    it.colours = m.colours;
    std::sort(it.colours.begin(), it.colours.end());
    it.colours.erase(std::unique(it.colours.begin(), it.colours.end()), it.colours.end());
    return it;
}

std::string shown(const ArrangedDesign &d) {
    return d.copy > 0 ? std::string(d.path) + " (" + std::to_string(d.copy) + ")" : d.path;
}

const char *turned_words(int quarters, bool fits_upright) {
    switch (quarters) {
    case 1:
        return fits_upright ? " turned 90\xC2\xB0" : " turned 90\xC2\xB0 to fit";
    case 2:
        return " turned 180\xC2\xB0";
    case 3:
        return fits_upright ? " turned 270\xC2\xB0" : " turned 270\xC2\xB0 to fit";
    default:
        return "";
    }
}

// Where a design goes, by box or by shape: its hoop (from 0), its box's
// lower left corner there, its quarter turns.
struct Placed {
    std::size_t hoop = 0;
    std::int64_t x = 0, y = 0;
    int quarters = 0;
};

std::vector<Placed> placed_by_boxes(const Arrangement &a) {
    std::vector<Placed> out;
    for (const PackPlace &p : a.places) {
        out.push_back(Placed{p.hoop, p.x, p.y, p.turned ? 1 : 0});
    }
    return out;
}

std::vector<Placed> placed_by_shape(const shape::ShapeArrangement &a) {
    std::vector<Placed> out;
    for (const shape::ShapePlace &p : a.places) {
        out.push_back(Placed{p.hoop, p.x, p.y, p.quarters});
    }
    return out;
}

// A design's footprint in each turn it may take, read once for all copies.
struct Shapes {
    shape::Footprint turns[4];
    bool read = false;
};

// A design whose copies fill a hoop of their own: one entry however many
// copies, their places those of its block.
struct Filled {
    ArrangedDesign design;
    PackItem item;
    const std::vector<Placed> *block;
    const Shapes *shapes;
};

} // namespace

bool merge_arranged(Run &run, std::vector<ArrangedDesign> &group) {
    if (group.empty()) {
        return true;
    }
    // Measured as each design's own options turn it.
    std::vector<ArrangedDesign> designs;
    std::vector<PackItem> items;
    std::vector<const Shapes *> shapes_of;
    std::vector<ArrangedDesign> left_out; // merged as usual, which says why
    // Each design keeps the space given before it from every other: the
    // group is kept apart by the largest of them.
    DesignSettings group_settings = group.front().design;
    for (const ArrangedDesign &g : group) {
        group_settings.design_space = std::max(group_settings.design_space, g.design.design_space);
    }
    const PackHoop hoop = pack_hoop(group_settings);
    const shape::ShapeHoop shape_hoop{hoop.width, hoop.height, hoop.stitch_limit};
    const std::int64_t space = std::max<std::int64_t>(hoop.gap, least_shape_space);
    // Copies count as the designs they are, a fill as one.
    const std::size_t shape_designs = group.size();
    // Each hoop by shape is a grid of its cells: so many of them in all.
    const std::int64_t hoop_cells = (hoop.width / shape_cell + 1) * (hoop.height / shape_cell + 1);
    const std::int64_t most_here = most_shape_grid / std::max<std::int64_t>(hoop_cells, 1);
    std::string by_boxes;
    if (hoop_cells > most_shape_cells) {
        by_boxes = "a hoop of more than a million cells";
    } else if (shape_designs > most_shape_designs) {
        by_boxes = "more than 200 designs";
    } else if (static_cast<std::int64_t>(shape_designs) > most_here) {
        by_boxes = "more than " + std::to_string(most_here) + " designs in a hoop this large";
    } else if (space * space > hoop.width * hoop.width + hoop.height * hoop.height) {
        // No two designs that far apart share a hoop, so shapes gain
        // nothing; and each footprint would be grown by the space.
        by_boxes = "a space wider than the hoop";
    }
    const bool by_shape = by_boxes.empty();
    if (!by_shape) {
        report(run.console, "Arranged by the designs' boxes: %s\n", by_boxes.c_str());
    }
    // Designs alike in what the packing sees fill a hoop alike: their block
    // is found once; a design's footprints are read once for all copies.
    std::unordered_map<std::string, std::vector<Placed>> blocks;
    std::unordered_map<std::string, Shapes> footprints;
    std::vector<Filled> filled;
    for (const ArrangedDesign &g : group) {
        MeasuredDesign m;
        PackItem it;
        const Turn turn = turn_in_force(g.design);
        bool fits = measure_design(*run.storage, run.block_for_other_reading(), g.path, turn, m,
                                   &run.small_designs);
        if (fits) {
            it = item_of(m, g.design);
            fits = fits_upright(it, hoop) || fits_turned(it, hoop);
        }
        if (!fits) {
            left_out.push_back(g);
            continue;
        }
        if (m.made_up > 0) {
            made_up_start(run.made_up, *run.storage, g.path, m.shape, m.made_up);
        }
        const Shapes *shapes = nullptr;
        if (by_shape) {
            const std::string name = std::string(g.path) + "\n" + std::to_string(turn.mirror) +
                                     std::to_string(turn.quarters) + std::to_string(it.may_turn);
            auto [known, added] = footprints.try_emplace(name);
            if (added) {
                Turn t = turn;
                known->second.read = true;
                for (int q = 0; q < 4 && known->second.read; ++q, t = quarter_more(t)) {
                    known->second.read = read_footprint(*run.storage, run.block_for_other_reading(),
                                                        g.path, t, shape_cell, space, hoop.gap,
                                                        known->second.turns[q], &run.small_designs);
                }
            }
            shapes = known->second.read ? &known->second : nullptr;
        }
        if (!g.fill) {
            designs.push_back(g);
            items.push_back(it);
            shapes_of.push_back(shapes);
            continue;
        }
        const std::string key = std::to_string(it.width) + " " + std::to_string(it.height) + " " +
                                std::to_string(it.stitches) + " " + std::to_string(it.may_turn) +
                                (shapes ? std::string(" ") + g.path : std::string());
        auto [known, added] = blocks.try_emplace(key);
        if (added) {
            known->second = placed_by_boxes(fill_one_hoop(it, hoop, most_copies));
            if (shapes != nullptr) {
                shape::ShapeItem one;
                one.stitches = it.stitches;
                for (int q = 0; q < 4; ++q) {
                    one.turns[q] = q == 0 || it.may_turn ? &shapes->turns[q] : nullptr;
                }
                const shape::ShapeArrangement more =
                    shape::fill_by_shape(one, shape_hoop, most_copies, fill_steps);
                if (more.done && more.places.size() > known->second.size()) {
                    known->second = placed_by_shape(more);
                }
            }
        }
        const std::vector<Placed> &block = known->second;
        if (block.size() == most_copies) {
            report(run.console, "fill: %u copies, the most one run makes\n",
                   static_cast<unsigned>(most_copies));
        }
        ArrangedDesign d = g;
        d.fill = false;
        filled.push_back(Filled{d, it, &block, shapes});
    }
    group.clear();
    for (std::size_t k = 0; k < left_out.size();) {
        // Copies of one design given together are left out together.
        std::size_t same = 1;
        while (k + same < left_out.size() && left_out[k + same].ordinal == left_out[k].ordinal) {
            ++same;
        }
        const ArrangedDesign &g = left_out[k];
        const DesignOutcome outcome = process_design(
            run, g.design,
            DesignJob{g.path, g.copy, g.ordinal, std::nullopt, static_cast<std::uint32_t>(same)});
        if (run.writer.failed()) {
            return false;
        }
        k += outcome == DesignOutcome::too_large ? same : 1;
    }
    if (items.empty() && filled.empty()) {
        return true; // nothing to arrange, and nothing to say of it
    }
    // The hoops each design's copies fill, in the order given, then the
    // others as the packing puts them: by box, or by shape where that takes
    // fewer hoops, or as many loading fewer threads.
    const Arrangement a = items.empty() ? Arrangement{} : arrange(items, hoop);
    std::vector<Placed> places = placed_by_boxes(a);
    std::size_t packed = a.hoops;
    std::size_t packed_bound = a.lower_bound;
    const bool all_shapes = by_shape && std::all_of(shapes_of.begin(), shapes_of.end(),
                                                    [](const Shapes *s) { return s != nullptr; });
    if (all_shapes && !items.empty()) {
        std::vector<shape::ShapeItem> shaped(items.size());
        std::vector<std::vector<std::uint32_t>> colours;
        for (std::size_t i = 0; i < items.size(); ++i) {
            shaped[i].stitches = items[i].stitches;
            for (int q = 0; q < 4; ++q) {
                shaped[i].turns[q] =
                    q == 0 || items[i].may_turn ? &shapes_of[i]->turns[q] : nullptr;
            }
            colours.push_back(items[i].colours);
        }
        const shape::ShapeArrangement s = shape::nest(shaped, shape_hoop, shape_steps);
        std::vector<std::size_t> box_hoops, shape_hoops;
        for (const PackPlace &p : a.places) {
            box_hoops.push_back(p.hoop);
        }
        for (const shape::ShapePlace &p : s.places) {
            shape_hoops.push_back(p.hoop);
        }
        if (s.out_of_steps) {
            report(run.console, "Arranged by the designs' boxes: the search by shape ran out of "
                                "its steps\n");
        }
        if (s.done && (s.hoops < a.hoops ||
                       (s.hoops == a.hoops && shape::threads_loaded(colours, shape_hoops) <
                                                  shape::threads_loaded(colours, box_hoops)))) {
            places = placed_by_shape(s);
            packed = s.hoops;
        }
        // What holds for any placement, not only for boxes.
        packed_bound = shape::shape_bound(shaped, shape_hoop, hoop.gap, bound_steps);
    }
    const std::size_t hoops = filled.size() + packed;
    const std::size_t bound = filled.size() + packed_bound;
    // What the arrangement saves: the same designs in rows, in the order given.
    std::vector<std::pair<const PackItem *, std::size_t>> in_order;
    for (const Filled &f : filled) {
        in_order.emplace_back(&f.item, f.block->size());
    }
    for (const PackItem &it : items) {
        in_order.emplace_back(&it, 1);
    }
    run.arranged.push_back(ArrangedCount{hoops, bound, hoops_in_rows(in_order, hoop)});
    report(run.console, "Arranged: %d %s (at least %d %s)\n", static_cast<int>(hoops),
           hoops == 1 ? "hoop" : "hoops", static_cast<int>(bound),
           !all_shapes  ? "as boxes"
           : bound == 1 ? "is needed"
                        : "are needed");
    // Each hoop's designs in the order given, found by hoop once.
    std::vector<std::size_t> start(packed + 1, 0), by_hoop(designs.size());
    for (const Placed &p : places) {
        ++start[p.hoop + 1];
    }
    for (std::size_t h = 0; h < packed; ++h) {
        start[h + 1] += start[h];
    }
    {
        std::vector<std::size_t> at(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < designs.size(); ++i) {
            by_hoop[at[places[i].hoop]++] = i;
        }
    }
    const bool holds_designs = !run.writer.designs().empty();
    const int first = run.writer.number() + (holds_designs ? 1 : 0);
    const char *next_output = run.settings.output_name;
    const char *base = !run.hoops.empty()  ? run.hoops.front().name
                       : run.writer.open() ? run.writer.name()
                                           : next_output;
    for (std::size_t h = 0; h < hoops; ++h) {
        const int number = first + static_cast<int>(h);
        std::string line = "Hoop " + std::to_string(number) + ": " +
                           (number == 1 ? std::string(base) : hoop_file_name(base, number)) + ":";
        if (h < filled.size()) {
            const Filled &f = filled[h];
            const std::size_t copies = f.block->size();
            for (std::size_t k = 0; k < copies; ++k) {
                ArrangedDesign d = f.design;
                d.copy = copies > 1 ? static_cast<std::uint32_t>(k + 1) : 0;
                line += std::string(k > 0 ? ", " : " ") + shown(d) +
                        turned_words((*f.block)[k].quarters, fits_upright(f.item, hoop));
            }
        } else {
            const std::size_t in = h - filled.size();
            for (std::size_t k = start[in]; k < start[in + 1]; ++k) {
                const std::size_t i = by_hoop[k];
                line += std::string(k > start[in] ? ", " : " ") + shown(designs[i]) +
                        turned_words(places[i].quarters, fits_upright(items[i], hoop));
            }
        }
        report(run.console, "%s\n", line.c_str());
    }
    const auto merge_one = [&](const ArrangedDesign &d, std::uint32_t copy, const Placed &p,
                               const Shapes *shapes, bool first_of_hoop) {
        ArrangedPlace place{first_of_hoop, p.quarters, static_cast<std::int32_t>(p.x),
                            static_cast<std::int32_t>(p.y)};
        if (shapes != nullptr) {
            const shape::Footprint &f = shapes->turns[p.quarters];
            place.labelled = true;
            place.label_x = f.label_x;
            place.label_y = f.label_y;
        }
        process_design(run, d.design, DesignJob{d.path, copy, d.ordinal, place});
        return !run.writer.failed();
    };
    for (const Filled &f : filled) {
        const std::size_t copies = f.block->size();
        for (std::size_t k = 0; k < copies; ++k) {
            const auto copy = copies > 1 ? static_cast<std::uint32_t>(k + 1) : 0;
            if (!merge_one(f.design, copy, (*f.block)[k], f.shapes, k == 0)) {
                return false;
            }
        }
    }
    for (std::size_t h = 0; h < packed; ++h) {
        for (std::size_t k = start[h]; k < start[h + 1]; ++k) {
            const std::size_t i = by_hoop[k];
            if (!merge_one(designs[i], designs[i].copy, places[i], shapes_of[i], k == start[h])) {
                return false;
            }
        }
    }
    return true;
}
