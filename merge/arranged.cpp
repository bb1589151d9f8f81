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

// As many copies as one hoop holds, at most the most copies there may be.
std::uint32_t copies_that_fill(const PackItem &it, const PackHoop &hoop) {
    std::uint32_t fits = 1, tried = 2;
    while (tried <= most_copies && arrange(std::vector<PackItem>(tried, it), hoop).hoops == 1) {
        fits = tried;
        tried *= 2;
    }
    std::uint32_t over = std::min(tried, most_copies + 1);
    while (over - fits > 1) {
        const std::uint32_t mid = fits + (over - fits) / 2;
        (arrange(std::vector<PackItem>(mid, it), hoop).hoops == 1 ? fits : over) = mid;
    }
    return fits;
}

std::string shown(const ArrangedDesign &d) {
    return d.copy > 0 ? std::string(d.path) + " (" + std::to_string(d.copy) + ")" : d.path;
}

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
    std::unordered_map<std::string, std::uint32_t> filled;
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
        // Designs alike in what the packing sees fill a hoop alike: counted once.
        std::uint32_t copies = 1;
        if (g.fill) {
            const std::string key = std::to_string(it.width) + " " + std::to_string(it.height) +
                                    " " + std::to_string(it.stitches) + " " +
                                    std::to_string(it.may_turn);
            auto [known, added] = filled.emplace(key, 0);
            if (added) {
                known->second = copies_that_fill(it, hoop);
            }
            copies = known->second;
        }
        if (g.fill && copies == most_copies) {
            report(run.console, "fill: %u copies, the most one run makes\n",
                   static_cast<unsigned>(most_copies));
        }
        for (std::uint32_t k = 1; k <= copies; ++k) {
            ArrangedDesign copy = g;
            copy.fill = false;
            copy.copy = g.fill ? (copies > 1 ? k : 0) : g.copy;
            designs.push_back(copy);
            items.push_back(it);
        }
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
    if (items.empty()) {
        return true; // nothing to arrange, and nothing to say of it
    }
    const Arrangement a = arrange(items, hoop);
    run.arranged.push_back(ArrangedCount{a.hoops, a.lower_bound});
    report(run.console, "Arranged: %d %s (at least %d %s needed)\n", static_cast<int>(a.hoops),
           a.hoops == 1 ? "hoop" : "hoops", static_cast<int>(a.lower_bound),
           a.lower_bound == 1 ? "is" : "are");
    // Hoop by hoop, each hoop's designs in the order given.
    const bool holds_designs = !run.writer.designs().empty();
    const int first = run.writer.number() + (holds_designs ? 1 : 0);
    // No hoop is named when nothing was arranged.
    const char *next_output = designs.empty() ? "" : designs.front().options.output_name;
    const char *base = !run.hoops.empty()  ? run.hoops.front().name
                       : run.writer.open() ? run.writer.name()
                                           : next_output;
    for (std::size_t h = 0; h < a.hoops; ++h) {
        const int number = first + static_cast<int>(h);
        std::string line = "Hoop " + std::to_string(number) + ": " +
                           (number == 1 ? std::string(base) : hoop_file_name(base, number)) + ":";
        bool any = false;
        for (std::size_t i = 0; i < designs.size(); ++i) {
            if (a.places[i].hoop != h) {
                continue;
            }
            line += std::string(any ? ", " : " ") + shown(designs[i]);
            if (a.places[i].turned) {
                line += fits_upright(items[i], hoop) ? " turned 90\xC2\xB0"
                                                     : " turned 90\xC2\xB0 to fit";
            }
            any = true;
        }
        report(run.console, "%s\n", line.c_str());
    }
    for (std::size_t h = 0; h < a.hoops; ++h) {
        bool first_of_hoop = true;
        for (std::size_t i = 0; i < designs.size(); ++i) {
            const PackPlace &p = a.places[i];
            if (p.hoop != h) {
                continue;
            }
            const ArrangedPlace place{first_of_hoop, p.turned, static_cast<std::int32_t>(p.x),
                                      static_cast<std::int32_t>(p.y)};
            first_of_hoop = false;
            const ArrangedDesign &d = designs[i];
            process_design(run, d.options, DesignJob{d.path, d.copy, d.ordinal, place});
            if (run.writer.failed()) {
                return false;
            }
        }
    }
    return true;
}
