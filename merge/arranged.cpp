#include "merge/arranged.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "plan/pack.h"

namespace {

constexpr std::uint32_t most_copies = 1000;

PackHoop pack_hoop(const Options &o) {
    return PackHoop{o.hoop_width, o.hoop_height, std::max<std::int64_t>(o.design_space, 0),
                    pcs::stitch_limit};
}

PackItem item_of(const MeasuredDesign &m, const Options &o) {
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

// As many copies as one hoop holds, at most the most copies there may be,
// and where they go: a block placed as one.
Arrangement fill_block(const PackItem &it, const PackHoop &hoop) {
    Arrangement fits = arrange({it}, hoop);
    std::uint32_t count = 1, tried = 2;
    const auto one_hoop = [&](std::uint32_t n, Arrangement &kept) {
        Arrangement a = arrange(std::vector<PackItem>(n, it), hoop);
        if (a.hoops != 1) {
            return false;
        }
        kept = std::move(a);
        return true;
    };
    while (tried <= most_copies && one_hoop(tried, fits)) {
        count = tried;
        tried *= 2;
    }
    std::uint32_t over = std::min(tried, most_copies + 1);
    while (over - count > 1) {
        const std::uint32_t mid = count + (over - count) / 2;
        (one_hoop(mid, fits) ? count : over) = mid;
    }
    return fits;
}

std::string shown(const ArrangedDesign &d) {
    return d.copy > 0 ? std::string(d.path) + " (" + std::to_string(d.copy) + ")" : d.path;
}

} // namespace

namespace {

// A design whose copies fill a hoop of their own: one entry however many
// copies, their places those of its block.
struct Filled {
    ArrangedDesign design;
    PackItem item;
    const Arrangement *block;
};

} // namespace

bool merge_arranged(Run &run, std::vector<ArrangedDesign> &group) {
    if (group.empty()) {
        return true;
    }
    // Measured as each design's own options turn it.
    std::vector<ArrangedDesign> designs;
    std::vector<PackItem> items;
    std::vector<ArrangedDesign> left_out; // merged as usual, which says why
    const PackHoop hoop = pack_hoop(group.front().options);
    // Designs alike in what the packing sees fill a hoop alike: their block
    // is found once.
    std::unordered_map<std::string, Arrangement> blocks;
    std::vector<Filled> filled;
    for (const ArrangedDesign &g : group) {
        MeasuredDesign m;
        PackItem it;
        bool fits = measure_design(*run.storage, run.input_buffer.get(), g.path,
                                   turn_in_force(g.options), m);
        if (fits) {
            it = item_of(m, g.options);
            fits = fits_upright(it, hoop) || fits_turned(it, hoop);
        }
        if (!fits) {
            left_out.push_back(g);
            continue;
        }
        if (m.made_up > 0) {
            made_up_start(run.made_up, *run.storage, g.path, m.shape, m.made_up);
        }
        if (!g.fill) {
            designs.push_back(g);
            items.push_back(it);
            continue;
        }
        const std::string key = std::to_string(it.width) + " " + std::to_string(it.height) + " " +
                                std::to_string(it.stitches) + " " + std::to_string(it.may_turn);
        auto [known, added] = blocks.try_emplace(key);
        if (added) {
            known->second = fill_block(it, hoop);
        }
        const Arrangement &block = known->second;
        if (block.places.size() == most_copies) {
            report(run.console, "fill: %u copies, the most one run makes\n",
                   static_cast<unsigned>(most_copies));
        }
        ArrangedDesign d = g;
        d.fill = false;
        filled.push_back(Filled{d, it, &block});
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
            run, g.options,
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
    // others as the packing puts them.
    const Arrangement a = items.empty() ? Arrangement{} : arrange(items, hoop);
    const std::size_t hoops = filled.size() + a.hoops;
    const std::size_t bound = filled.size() + a.lower_bound;
    run.arranged.push_back(ArrangedCount{hoops, bound});
    report(run.console, "Arranged: %d %s (at least %d %s needed)\n", static_cast<int>(hoops),
           hoops == 1 ? "hoop" : "hoops", static_cast<int>(bound), bound == 1 ? "is" : "are");
    // Each hoop's designs in the order given, found by hoop once.
    std::vector<std::size_t> start(a.hoops + 1, 0), by_hoop(designs.size());
    for (const PackPlace &p : a.places) {
        ++start[p.hoop + 1];
    }
    for (std::size_t h = 0; h < a.hoops; ++h) {
        start[h + 1] += start[h];
    }
    {
        std::vector<std::size_t> at(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < designs.size(); ++i) {
            by_hoop[at[a.places[i].hoop]++] = i;
        }
    }
    const bool holds_designs = !run.writer.designs().empty();
    const int first = run.writer.number() + (holds_designs ? 1 : 0);
    const char *next_output = !filled.empty()   ? filled.front().design.options.output_name
                              : designs.empty() ? ""
                                                : designs.front().options.output_name;
    const char *base = !run.hoops.empty()  ? run.hoops.front().name
                       : run.writer.open() ? run.writer.name()
                                           : next_output;
    const auto turned_words = [&](const PackItem &it, const PackPlace &p) {
        if (!p.turned) {
            return std::string();
        }
        return std::string(fits_upright(it, hoop) ? " turned 90\xC2\xB0"
                                                  : " turned 90\xC2\xB0 to fit");
    };
    for (std::size_t h = 0; h < hoops; ++h) {
        const int number = first + static_cast<int>(h);
        std::string line = "Hoop " + std::to_string(number) + ": " +
                           (number == 1 ? std::string(base) : hoop_file_name(base, number)) + ":";
        if (h < filled.size()) {
            const Filled &f = filled[h];
            const std::size_t copies = f.block->places.size();
            for (std::size_t k = 0; k < copies; ++k) {
                ArrangedDesign d = f.design;
                d.copy = copies > 1 ? static_cast<std::uint32_t>(k + 1) : 0;
                line += std::string(k > 0 ? ", " : " ") + shown(d) +
                        turned_words(f.item, f.block->places[k]);
            }
        } else {
            const std::size_t packed = h - filled.size();
            for (std::size_t k = start[packed]; k < start[packed + 1]; ++k) {
                const std::size_t i = by_hoop[k];
                line += std::string(k > start[packed] ? ", " : " ") + shown(designs[i]) +
                        turned_words(items[i], a.places[i]);
            }
        }
        report(run.console, "%s\n", line.c_str());
    }
    const auto merge_one = [&](const ArrangedDesign &d, std::uint32_t copy, const PackPlace &p,
                               bool first_of_hoop) {
        const ArrangedPlace place{first_of_hoop, p.turned, static_cast<std::int32_t>(p.x),
                                  static_cast<std::int32_t>(p.y)};
        process_design(run, d.options, DesignJob{d.path, copy, d.ordinal, place});
        return !run.writer.failed();
    };
    for (const Filled &f : filled) {
        const std::size_t copies = f.block->places.size();
        for (std::size_t k = 0; k < copies; ++k) {
            const auto copy = copies > 1 ? static_cast<std::uint32_t>(k + 1) : 0;
            if (!merge_one(f.design, copy, f.block->places[k], k == 0)) {
                return false;
            }
        }
    }
    for (std::size_t h = 0; h < a.hoops; ++h) {
        for (std::size_t k = start[h]; k < start[h + 1]; ++k) {
            const ArrangedDesign &d = designs[by_hoop[k]];
            if (!merge_one(d, d.copy, a.places[by_hoop[k]], k == start[h])) {
                return false;
            }
        }
    }
    return true;
}
