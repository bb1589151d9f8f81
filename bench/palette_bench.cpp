// What a full palette shows instead of the thread a design wants: the mean
// CIEDE2000 difference between wanted and shown colour, on random merges of
// more than 16 colours, for the entry one slot after the one in force (the
// old rule) and for the nearest entry (the tool's). Each merge is also run
// through the tool itself, and its shown entries must be the nearest rule's.
//
//     palette_bench [examples directory]
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "design/byte_order.h"
#include "design/memory_storage.h"
#include "design/thread_colours.h"
#include "merge/merge.h"
#include "plan/colour_difference.h"

namespace {

using Colours = std::vector<PaletteEntry>;

// A PCS design sewing each of its colours once, in order.
std::string pcs_design(const Colours &palette) {
    std::string s{static_cast<char>(pcs::kind_byte), static_cast<char>(pcs::hoop_large), 16, 0};
    // Every palette slot is written, since the records start at a fixed offset behind the full
    // table. Slots past the design's own colours are all zero, which example_colours takes as
    // unused.
    for (int i = 0; i < pcs::palette_size; ++i) {
        const PaletteEntry e = i < static_cast<int>(palette.size()) ? palette[i] : PaletteEntry{};
        s.append(reinterpret_cast<const char *>(e.bytes), pcs::palette_entry_size);
    }
    // Each colour takes two records, a change and a stitch, and the count is stored low byte
    // first: 8 colours give 16 records, so bytes 16 and 0.
    const auto records = static_cast<unsigned>(palette.size() * 2);
    s += static_cast<char>(records & 0xFF);
    s += static_cast<char>(records >> 8);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        unsigned char rec[pcs::record_size];
        // A colour change carries the palette index in its x field, the same field shown_by_tool
        // reads back from the merged file.
        encode_record(rec,
                      StitchRecord{static_cast<std::int32_t>(i), 0, pcs::command_colour_change});
        s.append(reinterpret_cast<char *>(rec), sizeof rec);
        encode_record(rec,
                      StitchRecord{static_cast<std::int32_t>(i) * 100, 0, pcs::command_stitch});
        s.append(reinterpret_cast<char *>(rec), sizeof rec);
    }
    return s;
}

// Collects the distinct colours of the example designs. A file that cannot be read gives an empty
// string and adds nothing, so the result is empty when the directory is wrong, and main then
// leaves that set out.
Colours example_colours(const std::string &dir) {
    Colours colours;
    for (const char *name : {"star.pcs", "heart.pcs", "frame.pcs", "flower.pcs", "moon.pcs"}) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string s = bytes.str();
        // The size check keeps the palette reads below inside the string when a file is missing or
        // shorter than its header.
        for (int i = 0; i < pcs::palette_size && s.size() >= pcs::merged_header_size; ++i) {
            PaletteEntry e{};
            for (std::size_t b = 0; b < 3; ++b) {
                e.bytes[b] = static_cast<unsigned char>(
                    s[pcs::palette_offset + i * pcs::palette_entry_size + b]);
            }
            bool seen = false;
            for (const PaletteEntry &c : colours) {
                seen = seen || same_colour(c, e);
            }
            // An all-zero entry counts as an unused slot, so a thread of pure black is left out as
            // well.
            if (!seen && (e.bytes[0] | e.bytes[1] | e.bytes[2]) != 0) {
                colours.push_back(e);
            }
        }
    }
    return colours;
}

// one_on and nearest are sums of differences, which run_set divides by substituted for the means.
// merges counts only the merges where at least one colour was substituted.
struct Totals {
    double one_on = 0, nearest = 0;
    std::size_t substituted = 0, merges = 0, mismatched = 0;
};

// Both rules over the designs' colour sequence, as the plain merge meets it.
void simulate(const std::vector<Colours> &designs, Totals &t, std::vector<int> &shown_nearest) {
    // Rule 0 takes the slot after the current one, rule 1 the nearest entry. Both start from an
    // empty palette and fill it alike, because filling depends only on the colours met, so they
    // substitute at the same changes and one count serves both.
    for (int rule = 0; rule < 2; ++rule) {
        Colours palette;
        int current = 0;
        for (const Colours &d : designs) {
            for (const PaletteEntry &c : d) {
                int index = -1;
                for (std::size_t k = 0; k < palette.size(); ++k) {
                    if (same_colour(palette[k], c)) {
                        index = static_cast<int>(k);
                    }
                }
                if (index < 0 && palette.size() < pcs::palette_size) {
                    palette.push_back(c);
                    index = static_cast<int>(palette.size()) - 1;
                } else if (index < 0) {
                    // Under rule 0 the last slot wraps round to 0. The full palette is not altered
                    // by a substitution, so a wanted colour that is not in it is substituted again
                    // each time it comes back.
                    index = rule == 0 ? (current + 1) % pcs::palette_size
                                      : nearest_entry(palette.data(), pcs::palette_size, c);
                    const double d00 = ciede2000(lab_of(c), lab_of(palette[index]));
                    (rule == 0 ? t.one_on : t.nearest) += d00;
                    // Counted under one rule only, or each substitution would be counted twice.
                    // The indices are kept in sewing order for the comparison with the tool.
                    if (rule == 1) {
                        ++t.substituted;
                        shown_nearest.push_back(index);
                    }
                }
                // Substituted indices become current too, so under rule 0 two misses in a row from
                // slot 4 show slots 5 and 6.
                current = index;
            }
        }
    }
}

// The entries the tool's merged file shows at its substituted changes.
std::vector<int> shown_by_tool(const std::vector<Colours> &designs) {
    MemoryStorage storage;
    std::vector<std::string> args{"-o", "m.pcs"};
    for (std::size_t k = 0; k < designs.size(); ++k) {
        const std::string name = "d" + std::to_string(k) + ".pcs";
        storage.files[name] = pcs_design(designs[k]);
        args.push_back(name);
    }
    std::vector<const char *> argv{"palette_bench"};
    // The pointers are taken only once args is complete: a later push_back could move the strings
    // and leave argv dangling.
    for (const std::string &a : args) {
        argv.push_back(a.c_str());
    }
    std::string report;
    RunServices services(storage);
    services.console.capture = &report;
    const RunOutcome run = run_command_line(services, static_cast<int>(argv.size()), argv.data());
    std::vector<int> shown;
    // An empty result counts as a mismatch in run_set, which calls this only for merges where
    // simulate substituted something.
    if (run.results.hoops.empty()) {
        return shown;
    }
    const std::string &file = storage.files["m.pcs"];
    for (const WantedColour &w : run.results.hoops.front().wanted) {
        // w.record counts records from the end of the header, so record 3 lies three record sizes
        // past it. The x read there is the palette index the file shows.
        const std::size_t at = pcs::merged_header_size + w.record * pcs::record_size;
        shown.push_back(decode_record(reinterpret_cast<const unsigned char *>(file.data()) + at).x);
    }
    return shown;
}

// Runs up to 200 random merges of 4 to 6 designs with 4 to 8 colours each, so 16 to 48 colour
// changes a merge, and prints one table row. The pool must not be empty, since its size is the
// divisor of a remainder.
void run_set(const char *name, const Colours &pool, std::mt19937 &random, bool perturb) {
    Totals t;
    for (int m = 0; m < 200; ++m) {
        std::vector<Colours> designs(4 + random() % 3);
        std::size_t total = 0;
        for (Colours &d : designs) {
            d.resize(4 + random() % 5);
            for (PaletteEntry &c : d) {
                c = pool[random() % pool.size()];
                if (perturb) {
                    // The same thread as another program stores it.
                    for (int b = 0; b < 3; ++b) {
                        // Shifts each of the three colour bytes by -12 to 12 and clamps it to 0 to
                        // 255, so 250 + 12 becomes 255 and does not wrap to 6.
                        const int v = c.bytes[b] + static_cast<int>(random() % 25) - 12;
                        c.bytes[b] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
                    }
                }
            }
            total += d.size();
        }
        // With no more changes than slots the palette cannot overflow. The total includes repeated
        // colours, so a larger one may still fit, which the check after simulate catches.
        if (total <= pcs::palette_size) {
            continue;
        }
        std::vector<int> nearest;
        // The totals run on over all merges, so the count from before tells whether this merge
        // substituted anything.
        const std::size_t before = t.substituted;
        simulate(designs, t, nearest);
        if (t.substituted == before) {
            continue;
        }
        ++t.merges;
        // Adds 1 when the two index lists differ in length, in order or in any entry.
        t.mismatched += shown_by_tool(designs) != nearest;
    }
    const double n = static_cast<double>(t.substituted);
    std::printf("| %s | %zu | %zu | %.2f | %.2f | %zu |\n", name, t.merges, t.substituted,
                n > 0 ? t.one_on / n : 0.0, n > 0 ? t.nearest / n : 0.0, t.mismatched);
}

} // namespace

int main(int argc, char **argv) {
    const std::string dir = argc > 1 ? argv[1] : "examples";
    std::mt19937 random(20261224);
    Colours examples = example_colours(dir);
    Colours charts;
    // Chart threads are asked for from number 1 upwards until the lookup returns null.
    for (int k = 1; jef_thread(k) != nullptr; ++k) {
        charts.push_back(jef_thread(k)->colour);
    }
    for (int k = 1; pec_thread(k) != nullptr; ++k) {
        charts.push_back(pec_thread(k)->colour);
    }
    Colours any(256);
    for (PaletteEntry &c : any) {
        // Each cast keeps the low byte of a draw. Braces evaluate left to right, so the seed gives
        // the same colours each time.
        c = PaletteEntry{{static_cast<unsigned char>(random()),
                          static_cast<unsigned char>(random()),
                          static_cast<unsigned char>(random()), 0}};
    }
    std::printf("Mean CIEDE2000 between the wanted colour and the one a full palette shows\n\n");
    std::printf("| colours | merges | substituted changes | one slot on | nearest entry | "
                "tool differs |\n|---|---|---|---|---|---|\n");
    // All sets draw from the one generator, so leaving this one out also changes the random merges
    // of the sets after it.
    if (!examples.empty()) {
        run_set("the examples' colours, as stored elsewhere", examples, random, true);
    }
    run_set("JEF and PEC chart threads", charts, random, false);
    run_set("chart threads, as stored by other programs", charts, random, true);
    run_set("any colour", any, random, false);
    return 0;
}
