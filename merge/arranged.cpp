#include "merge/arranged.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "design/text.h"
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

PackLimits pack_limits(const DesignSettings &o) {
    return PackLimits{gap_needed(Hoop{o.hoop_width, o.hoop_height}, o.design_space),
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

// The hoop a group is packed into, and by what: shapes, or boxes and why.
struct GroupHoop {
    Hoop hoop;
    PackLimits limits;
    std::int64_t space; // between footprints
    std::string by_boxes;
    bool by_shape() const { return by_boxes.empty(); }
};

GroupHoop group_hoop(const std::vector<ArrangedDesign> &group) {
    // Each design keeps the space given before it from every other: the
    // group is kept apart by the largest of them.
    DesignSettings settings = group.front().design;
    for (const ArrangedDesign &g : group) {
        settings.design_space = std::max(settings.design_space, g.design.design_space);
    }
    GroupHoop h;
    h.hoop = Hoop{settings.hoop_width, settings.hoop_height};
    h.limits = pack_limits(settings);
    const Hoop &hoop = h.hoop;
    h.space = std::max<std::int64_t>(h.limits.gap, least_shape_space);
    // Copies count as the designs they are, a fill as one.
    const std::size_t shape_designs = group.size();
    // Each hoop by shape is a grid of its cells: so many of them in all.
    const std::int64_t hoop_cells = (hoop.width / shape_cell + 1) * (hoop.height / shape_cell + 1);
    const std::int64_t most_here = most_shape_grid / std::max<std::int64_t>(hoop_cells, 1);
    if (hoop_cells > most_shape_cells) {
        h.by_boxes = "a hoop of more than a million cells";
    } else if (shape_designs > most_shape_designs) {
        h.by_boxes = "more than 200 designs";
    } else if (static_cast<std::int64_t>(shape_designs) > most_here) {
        h.by_boxes = "more than " + std::to_string(most_here) + " designs in a hoop this large";
    } else if (h.space * h.space > hoop.width * hoop.width + hoop.height * hoop.height) {
        // No two designs that far apart share a hoop, so shapes gain
        // nothing; and each footprint would be grown by the space.
        h.by_boxes = "a space wider than the hoop";
    }
    return h;
}

// A group as measured: the designs packed one by one, those whose copies
// fill a hoop each, and those left out, merged as usual, which says why.
struct MeasuredGroup {
    std::vector<ArrangedDesign> designs;
    std::vector<PackItem> items;
    std::vector<const Shapes *> shapes_of;
    std::vector<Filled> filled;
    std::vector<ArrangedDesign> left_out;
    // Designs alike in what the packing sees fill a hoop alike: their block
    // is found once; a design's footprints are read once for all copies.
    std::unordered_map<std::string, std::vector<Placed>> blocks;
    std::unordered_map<std::string, Shapes> footprints;
};

// A design's footprints in each turn it may take, read once for the run's
// copies of it; null when one cannot be read.
const Shapes *footprints_of(RunServices &services, MeasuredGroup &m, const GroupHoop &h,
                            const ArrangedDesign &g, const Turn &turn, bool may_turn) {
    const std::string name = std::string(g.path) + "\n" + std::to_string(turn.mirror) +
                             std::to_string(turn.quarters) + std::to_string(may_turn);
    auto [known, added] = m.footprints.try_emplace(name);
    if (added) {
        Turn t = turn;
        known->second.read = true;
        for (int q = 0; q < 4 && known->second.read; ++q, t = quarter_more(t)) {
            known->second.read =
                read_footprint(services.storage, services.input, g.path, t, shape_cell, h.space,
                               h.limits.gap, known->second.turns[q], &services.small_designs);
        }
    }
    return known->second.read ? &known->second : nullptr;
}

// The copies of a design given with `fill` that one hoop holds: by box, or
// by shape where that holds more.
const std::vector<Placed> &fill_block(Report &console, MeasuredGroup &m, const GroupHoop &h,
                                      const ArrangedDesign &g, const PackItem &it,
                                      const Shapes *shapes) {
    const std::string key = std::to_string(it.width) + " " + std::to_string(it.height) + " " +
                            std::to_string(it.stitches) + " " + std::to_string(it.may_turn) +
                            (shapes ? std::string(" ") + g.path : std::string());
    auto [known, added] = m.blocks.try_emplace(key);
    if (added) {
        known->second = placed_by_boxes(fill_one_hoop(it, h.hoop, h.limits, most_copies));
        if (shapes != nullptr) {
            shape::ShapeItem one;
            one.stitches = it.stitches;
            for (int q = 0; q < 4; ++q) {
                one.turns[q] = q == 0 || it.may_turn ? &shapes->turns[q] : nullptr;
            }
            const shape::ShapeArrangement more =
                shape::fill_by_shape(one, h.hoop, h.limits.stitch_limit, most_copies, fill_steps);
            if (more.done && more.places.size() > known->second.size()) {
                known->second = placed_by_shape(more);
            }
        }
    }
    if (known->second.size() == most_copies) {
        report(console, "fill: %s copies, the most one run makes\n", grouped(most_copies).c_str());
    }
    return known->second;
}

// Measures each design as its own settings turn it, without a word.
void measure_group(RunServices &services, const std::vector<ArrangedDesign> &group,
                   const GroupHoop &h, MeasuredGroup &m) {
    for (const ArrangedDesign &g : group) {
        MeasuredDesign measured;
        PackItem it;
        const Turn turn = turn_in_force(g.design);
        bool fits = measure_design(services.storage, services.input, g.path, turn, measured,
                                   &services.small_designs);
        if (fits) {
            it = item_of(measured, g.design);
            fits = fits_upright(it, h.hoop) || fits_turned(it, h.hoop);
        }
        if (!fits) {
            m.left_out.push_back(g);
            continue;
        }
        if (measured.made_up > 0) {
            made_up_start(services.made_up, services.storage, g.path, measured.shape,
                          measured.made_up);
        }
        const Shapes *shapes =
            h.by_shape() ? footprints_of(services, m, h, g, turn, it.may_turn) : nullptr;
        if (!g.fill) {
            m.designs.push_back(g);
            m.items.push_back(it);
            m.shapes_of.push_back(shapes);
            continue;
        }
        ArrangedDesign d = g;
        d.fill = false;
        m.filled.push_back(
            Filled{d, it, &fill_block(services.console, m, h, g, it, shapes), shapes});
    }
}

// Merges the designs left out of the packing as usual, which says why;
// false when a file could not be written.
bool merge_left_out(RunServices &services, HoopSequence &hoops, RunResults &results,
                    const std::vector<ArrangedDesign> &left_out) {
    for (std::size_t k = 0; k < left_out.size();) {
        // Copies of one design given together are left out together.
        std::size_t same = 1;
        while (k + same < left_out.size() && left_out[k + same].ordinal == left_out[k].ordinal) {
            ++same;
        }
        const ArrangedDesign &g = left_out[k];
        const DesignOutcome outcome = process_design(
            services, hoops, results, g.design,
            DesignJob{g.path, g.copy, g.ordinal, std::nullopt, static_cast<std::uint32_t>(same)});
        if (hoops.writer.failed()) {
            return false;
        }
        k += outcome == DesignOutcome::too_large ? same : 1;
    }
    return true;
}

// Where the packing puts the designs packed one by one: by box, or by shape
// where that takes fewer hoops, or as many loading fewer threads; and what
// any placement needs at least. Pure: no file, no console.
struct GroupPlan {
    std::vector<Placed> places; // one a design
    std::size_t hoops = 0, bound = 0;
    bool all_shapes = false;   // the bound holds for shapes, not only boxes
    bool out_of_steps = false; // the search by shape stopped short
};

GroupPlan plan_group(const MeasuredGroup &m, const GroupHoop &h) {
    const Arrangement a = m.items.empty() ? Arrangement{} : arrange(m.items, h.hoop, h.limits);
    GroupPlan plan{placed_by_boxes(a), a.hoops, a.lower_bound};
    plan.all_shapes = h.by_shape() && std::all_of(m.shapes_of.begin(), m.shapes_of.end(),
                                                  [](const Shapes *s) { return s != nullptr; });
    if (!plan.all_shapes || m.items.empty()) {
        return plan;
    }
    std::vector<shape::ShapeItem> shaped(m.items.size());
    std::vector<std::vector<std::uint32_t>> colours;
    for (std::size_t i = 0; i < m.items.size(); ++i) {
        shaped[i].stitches = m.items[i].stitches;
        for (int q = 0; q < 4; ++q) {
            shaped[i].turns[q] =
                q == 0 || m.items[i].may_turn ? &m.shapes_of[i]->turns[q] : nullptr;
        }
        colours.push_back(m.items[i].colours);
    }
    const shape::ShapeArrangement s =
        shape::nest(shaped, h.hoop, h.limits.stitch_limit, shape_steps);
    std::vector<std::size_t> box_hoops, shape_hoops;
    for (const PackPlace &p : a.places) {
        box_hoops.push_back(p.hoop);
    }
    for (const shape::ShapePlace &p : s.places) {
        shape_hoops.push_back(p.hoop);
    }
    plan.out_of_steps = s.out_of_steps;
    if (s.done && (s.hoops < a.hoops ||
                   (s.hoops == a.hoops && shape::threads_loaded(colours, shape_hoops) <
                                              shape::threads_loaded(colours, box_hoops)))) {
        plan.places = placed_by_shape(s);
        plan.hoops = s.hoops;
    }
    // What holds for any placement, not only for boxes.
    plan.bound =
        shape::shape_bound(shaped, h.hoop, h.limits.stitch_limit, h.limits.gap, bound_steps);
    return plan;
}

// Each packed hoop's designs in the order given: by_hoop[start[h]] up to
// by_hoop[start[h + 1]].
struct HoopOrder {
    std::vector<std::size_t> start, by_hoop;
};

HoopOrder hoop_order(const std::vector<Placed> &places, std::size_t hoops) {
    HoopOrder o{std::vector<std::size_t>(hoops + 1, 0), std::vector<std::size_t>(places.size())};
    for (const Placed &p : places) {
        ++o.start[p.hoop + 1];
    }
    for (std::size_t h = 0; h < hoops; ++h) {
        o.start[h + 1] += o.start[h];
    }
    std::vector<std::size_t> at(o.start.begin(), o.start.end() - 1);
    for (std::size_t i = 0; i < places.size(); ++i) {
        o.by_hoop[at[places[i].hoop]++] = i;
    }
    return o;
}

// "Arranged: ..." and a line for each hoop: its file and its designs.
void report_group(Report &console, const HoopSequence &sequence, RunResults &results,
                  const MeasuredGroup &m, const GroupHoop &h, const GroupPlan &plan,
                  const HoopOrder &order) {
    const std::size_t hoops = m.filled.size() + plan.hoops;
    const std::size_t bound = m.filled.size() + plan.bound;
    // What the arrangement saves: the same designs in rows, in the order given.
    std::vector<std::pair<const PackItem *, std::size_t>> in_order;
    for (const Filled &f : m.filled) {
        in_order.emplace_back(&f.item, f.block->size());
    }
    for (const PackItem &it : m.items) {
        in_order.emplace_back(&it, 1);
    }
    results.arranged.push_back(
        ArrangedCount{hoops, bound, hoops_in_rows(in_order, h.hoop, h.limits)});
    report(console, "Arranged: %d %s (at least %d %s)\n", static_cast<int>(hoops),
           hoops == 1 ? "hooping" : "hoopings", static_cast<int>(bound),
           !plan.all_shapes ? "as boxes"
           : bound == 1     ? "is needed"
                            : "are needed");
    const bool holds_designs = !sequence.writer.designs().empty();
    const int first = sequence.writer.number() + (holds_designs ? 1 : 0);
    const char *base = !results.hoops.empty()   ? results.hoops.front().name
                       : sequence.writer.open() ? sequence.writer.name()
                                                : sequence.settings().output_name;
    for (std::size_t k = 0; k < hoops; ++k) {
        const int number = first + static_cast<int>(k);
        std::string line = "Hoop file " + std::to_string(number) + ": " +
                           (number == 1 ? std::string(base) : hoop_file_name(base, number)) + ":";
        const auto add = [&](bool first_of_hoop, const ArrangedDesign &d, int quarters,
                             const PackItem &it) {
            line += std::string(first_of_hoop ? " " : ", ") + shown(d) +
                    turned_words(quarters, fits_upright(it, h.hoop));
        };
        if (k < m.filled.size()) {
            const Filled &f = m.filled[k];
            const std::size_t copies = f.block->size();
            for (std::size_t c = 0; c < copies; ++c) {
                ArrangedDesign d = f.design;
                d.copy = copies > 1 ? static_cast<std::uint32_t>(c + 1) : 0;
                add(c == 0, d, (*f.block)[c].quarters, f.item);
            }
        } else {
            const std::size_t in = k - m.filled.size();
            for (std::size_t j = order.start[in]; j < order.start[in + 1]; ++j) {
                const std::size_t i = order.by_hoop[j];
                add(j == order.start[in], m.designs[i], plan.places[i].quarters, m.items[i]);
            }
        }
        report(console, "%s\n", line.c_str());
    }
}

// Merges one design where the packing put it; false when a file could not
// be written.
bool merge_placed(RunServices &services, HoopSequence &hoops, RunResults &results,
                  const ArrangedDesign &d, std::uint32_t copy, const Placed &p,
                  const PackItem &measured, const Shapes *shapes, bool first_of_hoop) {
    ArrangedPlace place{first_of_hoop, p.quarters, static_cast<std::int32_t>(p.x),
                        static_cast<std::int32_t>(p.y)};
    place.measured_width = measured.width;
    place.measured_height = measured.height;
    place.measured_stitch_records = measured.stitches - 1; // less the jump that reaches it
    if (shapes != nullptr) {
        const shape::Footprint &f = shapes->turns[p.quarters];
        place.labelled = true;
        place.label_x = f.label_x;
        place.label_y = f.label_y;
    }
    process_design(services, hoops, results, d.design, DesignJob{d.path, copy, d.ordinal, place});
    return !hoops.writer.failed();
}

} // namespace

bool merge_arranged(RunServices &services, HoopSequence &hoops, RunResults &results,
                    std::vector<ArrangedDesign> &group) {
    if (group.empty()) {
        return true;
    }
    const GroupHoop h = group_hoop(group);
    if (!h.by_shape()) {
        report(services.console, "Arranged by the designs' boxes: %s\n", h.by_boxes.c_str());
    }
    MeasuredGroup m;
    measure_group(services, group, h, m);
    group.clear();
    if (!merge_left_out(services, hoops, results, m.left_out)) {
        return false;
    }
    if (m.items.empty() && m.filled.empty()) {
        return true; // nothing to arrange, and nothing to say of it
    }
    const GroupPlan plan = plan_group(m, h);
    if (plan.out_of_steps) {
        report(services.console, "Arranged by the designs' boxes: the search by shape ran out of "
                                 "its steps\n");
    }
    const HoopOrder order = hoop_order(plan.places, plan.hoops);
    report_group(services.console, hoops, results, m, h, plan, order);
    // The hoops each design's copies fill, in the order given, then the
    // others as the packing puts them.
    for (const Filled &f : m.filled) {
        const std::size_t copies = f.block->size();
        for (std::size_t k = 0; k < copies; ++k) {
            const auto copy = copies > 1 ? static_cast<std::uint32_t>(k + 1) : 0;
            if (!merge_placed(services, hoops, results, f.design, copy, (*f.block)[k], f.item,
                              f.shapes, k == 0)) {
                return false;
            }
        }
    }
    for (std::size_t k = 0; k < plan.hoops; ++k) {
        for (std::size_t j = order.start[k]; j < order.start[k + 1]; ++j) {
            const std::size_t i = order.by_hoop[j];
            if (!merge_placed(services, hoops, results, m.designs[i], m.designs[i].copy,
                              plan.places[i], m.items[i], m.shapes_of[i], j == order.start[k])) {
                return false;
            }
        }
    }
    return true;
}
