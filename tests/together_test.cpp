// Options together: what must hold of every run whatever else is on, and
// the faults that two options made together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "pcs_fixture.h"
#include "plan/jumps.h"
#include "run_fixture.h"
#include "segments.h"
#include "tools/format_writers.h"

using namespace fixture;
using writers::Shape;
using writers::Step;

namespace {

// zigzag and the format writers take 0.1 mm instead, so 50 * mm here and 500 there are the same
// length. Where a fraction of a millimetre is wanted, multiply first and divide after, since both
// are whole numbers.
constexpr std::int32_t mm = pcs::units_per_mm;

// One record of a merged file, with the colour the machine sews it in.
struct Sewn {
    std::int32_t x, y;
    unsigned char command;
    std::uint32_t rgb;
    // Orders by the same four fields that == compares. stitched() rests on that: after sorting,
    // two files with the same stitches give equal vectors, whatever order the files held them in.
    bool operator<(const Sewn &o) const {
        return std::tie(x, y, command, rgb) < std::tie(o.x, o.y, o.command, o.rgb);
    }
    bool operator==(const Sewn &o) const {
        return std::tie(x, y, command, rgb) == std::tie(o.x, o.y, o.command, o.rgb);
    }
};

struct MergedFile {
    // Taken from the hoop byte of the header, not from the size of the design.
    bool small_hoop = false;
    std::vector<Sewn> records; // stitches and jumps, in file order
    // Counts the stops for a new thread once sewing has begun. The change that only picks the
    // first colour is left out.
    std::size_t thread_changes = 0;
};

std::uint32_t rgb_of(const unsigned char *entry) {
    // Packs red highest and blue lowest, so an entry of 200, 30, 30 becomes 0xC81E1E. The casts
    // widen the bytes before the shift.
    return (std::uint32_t{entry[0]} << 16) | (std::uint32_t{entry[1]} << 8) | entry[2];
}

// Walks the records once, carrying the current palette entry along, and gives each stitch or jump
// the colour in force at that point. Colour changes do not become records of their own. The header
// is read before any test of the length, so the file must hold at least a whole merged header.
MergedFile parse(const std::string &file) {
    MergedFile m;
    const auto *p = reinterpret_cast<const unsigned char *>(file.data());
    m.small_hoop = p[pcs::hoop_offset] == pcs::hoop_small;
    // The header's count is compared with m.records, which holds stitches and jumps only, so a
    // colour change does not use any of it up. The loop also ends before the trailer, so a count
    // that is too high cannot turn trailer bytes into records.
    const std::size_t count = read_u16le(p + pcs::merged_count_offset);
    int entry = 0;
    bool sewn = false;
    for (std::size_t at = pcs::merged_header_size;
         at + pcs::trailer_size < file.size() && m.records.size() < count; at += pcs::record_size) {
        const StitchRecord r = decode_record(p + at);
        if (r.command == pcs::command_colour_change) {
            // A colour change carries its palette index in the low byte of x. The index stays in
            // force until the next change; before any change it is entry 0.
            entry = r.x & 0xFF;
            // Adds 0 or 1. Change, stitches, change, stitches counts as 1, because the first
            // change comes while sewn is still false.
            m.thread_changes += sewn;
            continue;
        }
        // A jump sets this as well as a stitch, so a change that follows an opening jump is
        // counted.
        sewn = true;
        m.records.push_back(
            Sewn{r.x, r.y, r.command,
                 rgb_of(p + pcs::palette_offset +
                        static_cast<std::size_t>(entry) * pcs::palette_entry_size)});
    }
    return m;
}

// Stitches (not jumps) by colour: what no option may change.
std::map<std::uint32_t, std::size_t> stitches_by_colour(const std::vector<MergedFile> &files) {
    std::map<std::uint32_t, std::size_t> n;
    for (const MergedFile &f : files) {
        for (const Sewn &s : f.records) {
            // Adds 1 for a stitch and 0 for a jump. Indexing makes the key either way, so a colour
            // that only jumps carry stands in the map with 0 and takes part when two maps are
            // compared.
            n[s.rgb] += s.command == pcs::command_stitch;
        }
    }
    return n;
}

// A file's stitches with their colours, in no order: sorting moves blocks
// and adds jumps, and nothing else.
std::vector<Sewn> stitched(const MergedFile &f) {
    std::vector<Sewn> s;
    for (const Sewn &r : f.records) {
        if (r.command == pcs::command_stitch) {
            s.push_back(r);
        }
    }
    // Doubles are kept, so two stitches at one point in one colour must both be there in the other
    // file too. A stitch lost and another sewn twice would show.
    std::sort(s.begin(), s.end());
    return s;
}

// A shape of `blocks` colour blocks, each a zig-zag over w by h (0.1 mm),
// every move short enough for one record of any format.
Shape zigzag(int w, int h, int blocks, std::vector<writers::Thread> threads) {
    Shape s;
    // Counts on over the blocks and does not restart with each one. A block therefore begins at
    // the side where the last one ended, and the move across a colour change stays short.
    int row = 0;
    for (int b = 0; b < blocks; ++b) {
        // The change goes between blocks, so a shape of 3 blocks has 2 changes and the first
        // thread needs none.
        if (b > 0) {
            s.steps.push_back({Step::change, 0, 0});
        }
        // Multiplied before dividing, so the last block ends exactly at h. With h 600 and 2 blocks
        // they cover 0 to 300 and 300 to 600; with h 300 and 3 blocks, 0 to 100, 100 to 200 and
        // 200 to 300.
        const int top = h * (b + 1) / blocks, bottom = h * b / blocks;
        for (int y = bottom; y <= top; y += 30, ++row) {
            for (int x = 0; x <= w; x += 50) {
                // Even rows run from 0 up to w and odd rows back from w. With w 450, row 0 ends at
                // 450 and row 1 starts there, so the step between rows is only the 30 upwards.
                // That holds while w is a multiple of 50, as in the calls here; otherwise the two
                // ends would not meet.
                s.steps.push_back({Step::stitch, row % 2 ? w - x : x, y});
            }
        }
    }
    s.threads = std::move(threads);
    return s;
}

// A PCS design of the same kind, in PCS units.
Design pcs_zigzag(std::int32_t w, std::int32_t h, std::vector<PaletteEntry> palette) {
    Design d = design(palette, {});
    for (std::size_t b = 0; b < palette.size(); ++b) {
        // Unlike zigzag, each block opens with its colour record, the first block too, so the
        // palette index is always stated.
        d.records.push_back(color(static_cast<int>(b)));
        // Two stitches at each x, one at the block's lower edge and one at its upper. For 50 by 40
        // mm with two colours that is 11 columns, so 22 stitches a block, in bands from 0 to 20 mm
        // and from 20 to 40 mm.
        for (std::int32_t x = 0; x <= w; x += 5 * mm) {
            d.records.push_back(stitch(x, h * static_cast<std::int32_t>(b) /
                                              static_cast<std::int32_t>(palette.size())));
            d.records.push_back(stitch(x, h * static_cast<std::int32_t>(b + 1) /
                                              static_cast<std::int32_t>(palette.size())));
        }
    }
    return d;
}

// Designs in all seven formats, 30 to 60 mm, sharing few enough threads
// that every colour keeps an entry of its own.
std::vector<std::pair<std::string, std::string>> seven_formats() {
    const writers::Thread red{5, 33, 200, 30, 30}, green{2, 61, 20, 160, 40},
        blue{20, 1, 30, 40, 190};
    // The order and the first letters matter: the test below turns a letter back into a position
    // by subtracting 'a', so d.jef is 3. A design added out of turn would be judged against the
    // wrong hoop.
    return {
        {"a.pcs", pcs_zigzag(50 * mm, 40 * mm, {rgb(200, 30, 30), rgb(30, 40, 190)}).bytes()},
        {"b.dst", writers::dst(zigzag(450, 600, 2, {red, green}))},
        {"c.exp", writers::exp(zigzag(300, 300, 3, {red, green, blue}))},
        {"d.jef", writers::jef(zigzag(600, 350, 2, {green, blue}))},
        {"e.pes", writers::pes(zigzag(400, 450, 2, {red, blue}))},
        {"f.pec", writers::pec(zigzag(350, 500, 2, {blue, green}))},
        {"g.vp3", writers::vp3(zigzag(550, 300, 3, {red, green, blue}))},
    };
}

struct Run7 {
    RunResult result;
    // Runs parallel to names: files[f] is what was parsed from the file called names[f].
    std::vector<MergedFile> files; // hoop 1, 2, ...
    std::vector<std::string> names;
};

Run7 run_files(const std::map<std::string, std::string> &inputs,
               const std::vector<std::string> &args, const std::string &out = "m.pcs") {
    Run7 r{run_tool(inputs, args), {}, {}};
    // Looks for m.pcs, m-2.pcs, m-3.pcs and so on until one is not there. The name in out must end
    // in an extension of four characters, as these are cut off to put the number in.
    for (int n = 1;; ++n) {
        const std::string name =
            n == 1 ? out : out.substr(0, out.size() - 4) + "-" + std::to_string(n) + ".pcs";
        // The storage still holds the inputs after the run, so a design named like a later hoop
        // would be found and taken for output. Its name ends the search instead.
        if (!r.result.has(name) || inputs.count(name) != 0) {
            break;
        }
        r.names.push_back(name);
        r.files.push_back(parse(r.result.file(name)));
    }
    return r;
}

// A design merged alone: its records (stitches and jumps), and whether it
// begins with a jump of its own.
struct Alone {
    std::size_t records = 0;
    bool starts_with_jump = false;
};

// The designs of a hoop file, each its sewn segments, found by their
// records in the order the report names them: each follows the one before,
// after the jump that reaches it where it begins with a stitch. Empty when
// the records do not add up so.
std::vector<std::vector<Segment>> designs_of(const MergedFile &f,
                                             const std::vector<std::string> &names,
                                             const std::map<std::string, Alone> &alone) {
    std::vector<std::vector<Segment>> out;
    std::size_t at = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const Alone &a = alone.at(names[k]);
        // Joining adds one jump before a design that begins with a stitch, which is not among the
        // records counted when it was merged alone. With designs of 5 and 4 records, the second
        // beginning with a stitch, records 0 to 4 are the first, 5 is the jump and 6 to 9 the
        // second.
        if (k > 0 && !a.starts_with_jump) {
            if (at >= f.records.size() || f.records[at].command != pcs::command_jump) {
                return {};
            }
            ++at;
        }
        if (at + a.records > f.records.size()) {
            return {};
        }
        // Added even when the design has no segment to show, so that a good result has as many
        // entries as names.
        out.emplace_back();
        // Starts at the design's second record and looks back one, so no segment is made between
        // the end of one design and the start of the next. A design of one record gives none.
        for (std::size_t r = at + 1; r < at + a.records; ++r) {
            const Sewn &p = f.records[r - 1], &q = f.records[r];
            // A pair with a jump at either end is left out, since what is measured later is the
            // distance between sewn lines.
            if (p.command != pcs::command_jump && q.command != pcs::command_jump) {
                out.back().push_back(Segment{double(p.x), double(p.y), double(q.x), double(q.y)});
            }
        }
        at += a.records;
    }
    // Records left over mean the names or counts were wrong, and that too gives the empty result.
    // The caller sees it as a size that differs from the number of names.
    return at == f.records.size() ? out : std::vector<std::vector<Segment>>{};
}

// The designs a hoop's line of the report names, in order.
std::vector<std::string> named_in(const std::string &report, const std::string &file, int number) {
    // The second colon matters: a line such as "Hoop file 2: m-2.pcs begins with b.pcs" starts the
    // same way but has no colon after the file name, so it is not taken for the list.
    const std::string head = "Hoop file " + std::to_string(number) + ": " + file + ": ";
    const std::size_t at = report.find(head);
    if (at == std::string::npos) {
        return {};
    }
    const std::string line =
        report.substr(at + head.size(), report.find('\n', at) - at - head.size());
    std::vector<std::string> names;
    std::stringstream parts(line);
    for (std::string part; std::getline(parts, part, ',');) {
        part.erase(0, part.find_first_not_of(' '));
        // Cuts at the first space, so "sq.pcs (2)" gives sq.pcs and "long.pcs turned 90° to fit"
        // gives long.pcs. It works only for names without spaces or commas.
        names.push_back(part.substr(0, part.find(' ')));
    }
    return names;
}

// The jumps a person cuts, measured from the records.
double jump_metres(const MergedFile &f) {
    JumpTally t;
    // The tally gets stitches and jumps in file order. Colour changes are not passed on, because
    // parse keeps them out of the records.
    for (const Sewn &r : f.records) {
        t.record(StitchRecord{r.x, r.y, r.command});
    }
    return metres(t.length);
}

// Within the hoop's field measured from its corner at 0, 0, as the machine
// reads it, centred or not.
bool inside(const MergedFile &f, std::int32_t width, std::int32_t height) {
    // With no records nothing can lie outside, and the line below needs a first record to start
    // from.
    if (f.records.empty()) {
        return true;
    }
    std::int64_t x0 = f.records[0].x, x1 = x0, y0 = f.records[0].y, y1 = y0;
    for (const Sewn &s : f.records) {
        x0 = std::min<std::int64_t>(x0, s.x);
        x1 = std::max<std::int64_t>(x1, s.x);
        y0 = std::min<std::int64_t>(y0, s.y);
        y1 = std::max<std::int64_t>(y1, s.y);
    }
    // The edges count as inside, so a design exactly as wide as the hoop passes. Jumps are
    // measured along with stitches, so a jump that leaves the field fails as well.
    return x0 >= 0 && y0 >= 0 && x1 <= width && y1 <= height;
}

// Three hoop settings, with and without --arrange, three turns, with and without --center and with
// and without --preview make 72 combinations. Each is run plainly and again with --color-sort.
// Both runs are checked by themselves, then against each other.
TEST(Together, EveryOptionWithEveryOtherKeepsEveryStitchInsideItsHoop) {
    const auto designs = seven_formats();
    std::map<std::string, std::string> inputs(designs.begin(), designs.end());
    // What the designs sew merged plainly: the stitches by colour that every
    // run must keep, whatever its options (each file's made-up colours are
    // its own over the run, so they are counted in one run).
    std::map<std::uint32_t, std::size_t> expected;
    std::vector<std::string> plain_args = {"-o", "m.pcs"};
    for (const auto &[name, bytes] : designs) {
        plain_args.push_back(name);
    }
    // No --hoop is given, so the seven designs must land in one file. The assertion makes sure of
    // that before the file's counts become the measure for the other runs.
    const Run7 reference = run_files(inputs, plain_args);
    ASSERT_EQ(reference.files.size(), 1u) << reference.result.out;
    expected = stitches_by_colour(reference.files);
    std::map<std::string, Alone> alone;
    for (const auto &[name, bytes] : designs) {
        // All seven designs are in the storage but only one is named, so the file holds that one
        // alone. Its record count is what designs_of later uses to cut a shared hoop into designs.
        const Run7 one = run_files(inputs, {"-o", "m.pcs", name});
        ASSERT_EQ(one.files.size(), 1u) << name;
        const auto &records = one.files[0].records;
        alone[name] =
            Alone{records.size(), !records.empty() && records[0].command == pcs::command_jump};
    }
    struct Hoops {
        const char *name;
        std::vector<std::string> before;
        // The loop over designs runs from 0 to 6, so 7 never puts the option in, and no first
        // letter from a to g reaches it when the hoop is judged.
        std::size_t change_at; // designs before --hoop=130x180; 7 for none
        std::int32_t width, height;
    };
    const Hoops hoops[] = {
        {"one hoop", {"--hoop=300x300"}, 7, 300 * mm, 300 * mm},
        {"several hoops", {"--hoop=80x80"}, 7, 80 * mm, 80 * mm},
        {"a hoop change", {"--hoop=80x80"}, 3, 80 * mm, 80 * mm},
    };
    const std::vector<std::vector<std::string>> turns = {{}, {"--rotate=90"}, {"--mirror"}};
    for (const Hoops &h : hoops) {
        for (bool arranged : {false, true}) {
            for (const auto &turn : turns) {
                for (bool centre : {false, true}) {
                    for (bool picture : {false, true}) {
                        // A negative space overlaps designs, never past an edge;
                        // -o may stand after the designs.
                        const bool overlap = picture != centre;
                        // Both flags are tied to the loops instead of getting loops of their own.
                        // For a given centre, the two values of picture give overlap both values,
                        // and likewise o_last for a given arranged, so both are covered without
                        // doubling the number of runs.
                        const bool o_last = picture == arranged;
                        std::vector<std::string> args = {"-s", overlap ? "-40" : "2"};
                        if (!o_last) {
                            args.insert(args.begin(), {"-o", "m.pcs"});
                        }
                        // The hoop goes before the design names because it holds for the designs
                        // that come after it. That is also how the change to 130x180 further down
                        // takes effect in the middle of the list.
                        args.insert(args.end(), h.before.begin(), h.before.end());
                        if (arranged) {
                            args.push_back("--arrange");
                        }
                        args.insert(args.end(), turn.begin(), turn.end());
                        if (centre) {
                            args.push_back("--center");
                        }
                        if (picture) {
                            args.push_back("--preview=m.svg");
                        }
                        for (std::size_t k = 0; k < designs.size(); ++k) {
                            if (k == h.change_at) {
                                args.push_back("--hoop=130x180");
                            }
                            args.push_back(designs[k].first);
                        }
                        if (o_last) {
                            args.insert(args.end(), {"-o", "m.pcs"});
                        }
                        std::ostringstream what;
                        for (const std::string &a : args) {
                            what << a << ' ';
                        }
                        const Run7 plain = run_files(inputs, args);
                        // Added to the same list, after the label was built. From here on args
                        // means the sorted run: the labels add the option by themselves, and the
                        // repeat run at the end is compared with sorted and not with plain.
                        args.push_back("--color-sort");
                        const Run7 sorted = run_files(inputs, args);
                        for (const Run7 *r : {&plain, &sorted}) {
                            const std::string &out = r->result.out;
                            const std::string label =
                                what.str() + (r == &sorted ? "--color-sort" : "");
                            ASSERT_EQ(r->result.status, 0) << label << "\n" << out;
                            EXPECT_EQ(out.find("Bad pcs command"), std::string::npos) << label;
                            EXPECT_EQ(out.find("Color index"), std::string::npos) << label;
                            EXPECT_EQ(out.find("skipped"), std::string::npos) << label;
                            // Summed over the hoop files of the run, then held against the one
                            // plain file. A design dropped between two hoops or sewn in both would
                            // change the counts.
                            EXPECT_EQ(stitches_by_colour(r->files), expected) << label;
                            for (const auto &[name, bytes] : designs) {
                                // The designs must come through the run byte for byte, whatever
                                // was written beside them.
                                EXPECT_EQ(r->result.file(name), bytes) << label << ": " << name;
                            }
                            for (std::size_t f = 0; f < r->files.size(); ++f) {
                                // A file begun after the change is filled for the new hoop;
                                // the designs are named a to g in order.
                                std::size_t first = 0;
                                // Hoop 1 has no "begins with" line to read and keeps 0, so it is
                                // judged by the hoop given first.
                                if (f > 0) {
                                    const std::string begins = "Hoop file " +
                                                               std::to_string(f + 1) + ": " +
                                                               r->names[f] + " begins with ";
                                    const std::size_t line = out.find(begins);
                                    ASSERT_NE(line, std::string::npos) << label << "\n" << out;
                                    // The character after "begins with " is the design's letter.
                                    // For a hoop beginning with d.jef this is 3, which is not
                                    // below a change_at of 3, so the hoop is 130 x 180; one
                                    // beginning with c.exp gives 2 and is still 80 x 80.
                                    first =
                                        static_cast<std::size_t>(out[line + begins.size()] - 'a');
                                }
                                const bool big = first >= h.change_at;
                                EXPECT_TRUE(inside(r->files[f], big ? 130 * mm : h.width,
                                                   big ? 180 * mm : h.height))
                                    << label << ": " << r->names[f];
                                // Only the 80 x 80 hoop is expected to carry the small hoop byte.
                                // The 300 x 300 hoop and the one after the change must not.
                                EXPECT_EQ(r->files[f].small_hoop, !big && h.width <= 80 * mm)
                                    << label << ": " << r->names[f];
                                if (picture) {
                                    const std::string svg =
                                        f == 0 ? "m.svg" : "m-" + std::to_string(f + 1) + ".svg";
                                    EXPECT_TRUE(r->result.has(svg)) << label << ": " << svg;
                                }
                            }
                        }
                        // Arranged designs keep the space, measured from their stitches
                        // segment to segment, whether placed by box or by shape.
                        for (std::size_t f = 0; arranged && !overlap && f < plain.files.size();
                             ++f) {
                            // Arranging may put designs in another order than the command line, so
                            // the order is taken from the report. This uses the plain run, because
                            // sorting moves colour blocks and a design's records would no longer
                            // stand together.
                            const auto names =
                                named_in(plain.result.out, plain.names[f], static_cast<int>(f + 1));
                            const auto parts = designs_of(plain.files[f], names, alone);
                            ASSERT_EQ(parts.size(), names.size())
                                << what.str() << ": hoop " << f + 1 << "\n"
                                << plain.result.out;
                            for (std::size_t a = 0; a < parts.size(); ++a) {
                                for (std::size_t b = a + 1; b < parts.size(); ++b) {
                                    // Starts beyond any distance in a hoop, so the first pair of
                                    // segments replaces it.
                                    double least = 1e18;
                                    for (const Segment &x : parts[a]) {
                                        for (const Segment &y : parts[b]) {
                                            least = std::min(least, apart(x, y));
                                        }
                                    }
                                    // The 2 is the one given to -s above. The two must be changed
                                    // together.
                                    EXPECT_GE(least, 2 * mm)
                                        << what.str() << ": hoop " << f + 1 << ": " << names[a]
                                        << " and " << names[b];
                                }
                            }
                        }
                        // Sorting moves blocks, never stitches: each hoop holds the
                        // same records as its plain file, with no more changes.
                        ASSERT_EQ(sorted.files.size(), plain.files.size()) << what.str();
                        // The assertion before this loop lets f index both runs. Without equal
                        // counts, one of them would be read past its end.
                        for (std::size_t f = 0; f < plain.files.size(); ++f) {
                            EXPECT_EQ(stitched(sorted.files[f]), stitched(plain.files[f]))
                                << what.str() << ": hoop " << f + 1;
                            EXPECT_LE(sorted.files[f].thread_changes, plain.files[f].thread_changes)
                                << what.str() << ": hoop " << f + 1;
                        }
                        // The report's jumps are the files' own, hoop by hoop.
                        std::size_t at = 0;
                        for (std::size_t f = 0; f < sorted.files.size(); ++f) {
                            // The report has one such line for each hoop file, in file order.
                            // Searching on from the end of the last line pairs line f with file f.
                            at = sorted.result.out.find("Color sort: ", at);
                            ASSERT_NE(at, std::string::npos) << what.str();
                            const std::size_t end = sorted.result.out.find('\n', at);
                            const std::string line = sorted.result.out.substr(at, end - at);
                            char jumps[64];
                            // The sorted file's length comes first and the plain one's second.
                            // Both are rounded to 0.1 m here, so the text must match the report
                            // character by character.
                            std::snprintf(jumps, sizeof jumps, ", jumps %.1f m instead of %.1f m",
                                          jump_metres(sorted.files[f]),
                                          jump_metres(plain.files[f]));
                            EXPECT_NE(line.find(jumps), std::string::npos)
                                << what.str() << ": hoop " << f + 1 << ": " << line;
                            at = end;
                            // Past the line that says why the order given is kept.
                            if (sorted.result.out.compare(end + 1, 17, "Color sort: hoop ") == 0) {
                                at = sorted.result.out.find('\n', end + 1);
                            }
                        }
                        // Overlapping, the small designs may all share one hoop.
                        if ((h.change_at < 7 || h.width < 100 * mm) && (!overlap || arranged)) {
                            // Expected for both settings that begin with 80x80, but not for
                            // 300x300, which can hold everything in one file. Overlapping rows are
                            // left out, while overlapping arranged designs are still expected to
                            // need a second hoop.
                            EXPECT_GT(plain.files.size(), 1u) << what.str();
                        }
                        // The same run again gives the same bytes.
                        if (arranged) {
                            // args already has --color-sort, so this repeats the sorted run. Whole
                            // files are compared, header and palette included.
                            const Run7 again = run_files(inputs, args);
                            for (std::size_t f = 0; f < sorted.files.size(); ++f) {
                                EXPECT_EQ(again.result.file(sorted.names[f]),
                                          sorted.result.file(sorted.names[f]))
                                    << what.str();
                            }
                        }
                    }
                }
            }
        }
    }
}

std::string example(const char *name) {
    // Opened as binary so that no byte is changed on the way in. A file that cannot be opened
    // gives an empty string and no error at this point, so a wrong source folder shows only when
    // the test's assertions fail.
    std::ifstream in(std::string(HOOPJOIN_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(Together, ExamplesSortedInSmallHoopsSewTheirPlainStitches) {
    const std::map<std::string, std::string> inputs = {{"star.pcs", example("star.pcs")},
                                                       {"heart.pcs", example("heart.pcs")},
                                                       {"flower.pcs", example("flower.pcs")}};
    const std::vector<std::string> args = {"--hoop=80x80", "-o",        "m.pcs",
                                           "star.pcs",     "heart.pcs", "flower.pcs"};
    const Run7 plain = run_files(inputs, args);
    std::vector<std::string> sort_args = args;
    sort_args.push_back("--color-sort");
    const Run7 sorted = run_files(inputs, sort_args);
    // The three examples must take a hoop each. Both counts are asserted because the loop below
    // indexes three files in either run.
    ASSERT_EQ(plain.files.size(), 3u) << plain.result.out;
    ASSERT_EQ(sorted.files.size(), 3u) << sorted.result.out;
    EXPECT_EQ(sorted.result.out.find("Bad pcs command"), std::string::npos) << sorted.result.out;
    for (std::size_t f = 0; f < 3; ++f) {
        EXPECT_EQ(stitched(sorted.files[f]), stitched(plain.files[f])) << "hoop " << f + 1;
        EXPECT_TRUE(inside(sorted.files[f], 80 * mm, 80 * mm)) << "hoop " << f + 1;
    }
}

TEST(Together, ANewHoopStartsANewFileFilledForIt) {
    const Design a = pcs_zigzag(60 * mm, 30 * mm, {rgb(200, 0, 0)});
    const Design b = pcs_zigzag(70 * mm, 40 * mm, {rgb(0, 0, 200)});
    // The 80x80 hoop holds only for a.pcs; b.pcs and c.pcs come after the second --hoop. c has the
    // same bytes as a, so it is the hoop in force that sends it to the other file.
    const Run7 r =
        run_files({{"a.pcs", a.bytes()}, {"b.pcs", b.bytes()}, {"c.pcs", a.bytes()}},
                  {"--hoop=80x80", "-o", "m.pcs", "a.pcs", "--hoop=130x180", "b.pcs", "c.pcs"});
    ASSERT_EQ(r.result.status, 0) << r.result.out;
    ASSERT_EQ(r.files.size(), 2u) << r.result.out;
    EXPECT_NE(r.result.out.find("Hoop file 2: m-2.pcs begins with b.pcs\n"), std::string::npos)
        << r.result.out;
    EXPECT_TRUE(r.files[0].small_hoop);
    EXPECT_FALSE(r.files[1].small_hoop);
    // b and c share the big hoop's file: 70 + 60 mm side by side need 130.
    EXPECT_TRUE(inside(r.files[1], 130 * mm, 180 * mm));
    // Shows that the second file really uses the larger field: b and c together go beyond what 80
    // x 80 could hold.
    EXPECT_FALSE(inside(r.files[1], 80 * mm, 80 * mm));
    // The same hoop again is no change.
    const Run7 same =
        run_files({{"a.pcs", a.bytes()}, {"c.pcs", a.bytes()}},
                  {"--hoop=130x180", "a.pcs", "--hoop=130x180", "c.pcs"}, "pcsout.pcs");
    // Two widths of 60 mm make 120, which fits in 130, so only a repeated --hoop wrongly taken as
    // a change could make a second file. No -o is given, so the output has its default name.
    EXPECT_EQ(same.files.size(), 1u) << same.result.out;
}

TEST(Together, TheStitchLimitOpensAHoopWhereAHeightIsGiven) {
    // 40,000 stitches each: two cannot share a file.
    Design big = design({rgb(200, 0, 0)}, {});
    for (int k = 0; k < 40000; ++k) {
        // A grid of 100 by 400 points, 0.1 mm apart, so about 10 by 40 mm. Two such designs would
        // fit in 200 x 200 mm with ease, which leaves the number of stitches as the only reason to
        // part them: 80,000 is above 65,535.
        big.records.push_back(stitch((k % 100) * mm / 10, (k / 100) * mm / 10));
    }
    const Run7 r = run_files({{"a.pcs", big.bytes()}, {"b.pcs", big.bytes()}},
                             {"--hoop=200x200", "-o", "m.pcs", "a.pcs", "b.pcs"});
    ASSERT_EQ(r.result.status, 0) << r.result.out;
    EXPECT_EQ(r.result.out.find("skipped"), std::string::npos) << r.result.out;
    ASSERT_EQ(r.files.size(), 2u);
    // Exactly the stitches given: no jump has been added, and colour changes are not counted.
    EXPECT_EQ(r.files[0].records.size(), 40000u);
    EXPECT_EQ(r.files[1].records.size(), 40000u);
    // Without a height there is no further hoop to open: the second is left out.
    const RunResult rows =
        run_tool({{"a.pcs", big.bytes()}, {"b.pcs", big.bytes()}}, {"-w", "200", "a.pcs", "b.pcs"});
    // -w sets a width only, so there are rows but no hoop that could be full. The message must
    // name the design left out and the limit.
    EXPECT_NE(rows.out.find("b.pcs skipped: more than 65,535 stitches in all"), std::string::npos)
        << rows.out;
}

TEST(Together, NoDesignOrMergedFileIsEverWrittenOver) {
    // At 60 x 60 mm only one fits in an 80 x 80 hoop. Giving a.pcs twice therefore opens hoop 2,
    // whose file would be m-2.pcs, the name that several cases below give to a design.
    const Design a = pcs_zigzag(60 * mm, 60 * mm, {rgb(200, 0, 0)});
    const std::string later = pcs_zigzag(10 * mm, 10 * mm, {rgb(0, 0, 200)}).bytes();
    struct Case {
        const char *name;
        std::map<std::string, std::string> files;
        std::vector<std::string> args;
        bool ignores_case;
        // Written as the tool makes it up from -o or --preview, while design is spelled as on the
        // command line. They differ when two spellings lead to one file, as with sub/m-2.pcs and
        // ./sub/../sub/m-2.pcs.
        std::string refused; // the name in "Cannot create file"
        std::string design;  // the design it would replace, as named
    };
    const Case cases[] = {
        {"a design named like hoop 2, given after it",
         {{"a.pcs", a.bytes()}, {"m-2.pcs", later}},
         {"--hoop=80x80", "-o", "m.pcs", "a.pcs", "a.pcs", "m-2.pcs"},
         false,
         "m-2.pcs",
         "m-2.pcs"},
        {"a design named like hoop 2 by another spelling",
         {{"a.pcs", a.bytes()}, {"sub/m-2.pcs", later}},
         {"--hoop=80x80", "-o", "sub/m.pcs", "a.pcs", "a.pcs", "./sub/../sub/m-2.pcs"},
         false,
         "sub/m-2.pcs",
         "./sub/../sub/m-2.pcs"},
        {"the output named like the design",
         {{"a.pcs", a.bytes()}},
         {"-o", "a.pcs", "a.pcs"},
         false,
         "a.pcs",
         "a.pcs"},
        {"a picture in another case where the folder ignores case",
         {{"heart.pcs", a.bytes()}},
         {"--preview=HEART.PCS", "heart.pcs"},
         true,
         "HEART.PCS",
         "heart.pcs"},
        {"a hoop's file in another case where the folder ignores case",
         {{"a.pcs", a.bytes()}, {"M-2.PCS", later}},
         {"--hoop=80x80", "-o", "m.pcs", "a.pcs", "a.pcs", "M-2.PCS"},
         true,
         "m-2.pcs",
         "M-2.PCS"},
    };
    for (const Case &c : cases) {
        // The storage is set up before the run starts, so one test covers folders that tell case
        // apart and folders that do not.
        const RunResult r =
            run_tool(c.files, c.args, [&](MemoryStorage &s) { s.ignores_case = c.ignores_case; });
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find("Cannot create file: " + c.refused + ": it is the design " + c.design +
                             " named on the command line\n"),
                  std::string::npos)
            << c.name << "\n"
            << r.out;
        // A refusal must also leave the inputs as they were, including the design whose name was
        // about to be used.
        for (const auto &[name, bytes] : c.files) {
            EXPECT_EQ(r.file(name), bytes) << c.name << ": " << name;
        }
    }
    // Where the folder tells case apart, another case is another file.
    const RunResult apart =
        run_tool({{"heart.pcs", a.bytes()}}, {"--preview=HEART.PCS", "heart.pcs"});
    EXPECT_EQ(apart.status, 0) << apart.out;
    EXPECT_TRUE(apart.has("HEART.PCS"));
}

// A run's files change together: a later hoop that fails leaves every file
// of the earlier run as it was, the finished hoops' and their pictures too.
TEST(Together, ALaterHoopThatFailsLeavesTheEarlierSet) {
    const Design a = pcs_zigzag(60 * mm, 60 * mm, {rgb(200, 0, 0)});
    const std::map<std::string, std::string> before = {
        {"a.pcs", a.bytes()}, {"m.pcs", "old 1"}, {"m.svg", "old picture"}};
    // The second a.pcs needs hoop 2, and m-2.pcs is locked. Hoop 1 and its picture could be
    // written, which is what makes this a test of the whole set and not of one file.
    const RunResult r =
        run_tool(before, {"--hoop=80x80", "--preview=m.svg", "-o", "m.pcs", "a.pcs", "a.pcs"},
                 [](MemoryStorage &s) { s.locked.insert("m-2.pcs"); });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Cannot create file: m-2.pcs: not allowed\n"), std::string::npos) << r.out;
    // Comparing the whole map shows more than that the old contents are back: a new file such as
    // m-2.svg, left behind by the failed run, would fail here too.
    EXPECT_EQ(r.storage.files, before);
    EXPECT_TRUE(r.storage.kept.empty());
}

TEST(Together, FilesLeftFromAnEarlierRunAreNamed) {
    const Design a = pcs_zigzag(60 * mm, 60 * mm, {rgb(200, 0, 0)});
    // There is no m-4.pcs, and m-5.pcs is missing from the line expected below: the names are
    // followed up from 2 and end at the first gap. Pictures are followed in the same way, apart
    // from the designs.
    const std::map<std::string, std::string> files = {{"a.pcs", a.bytes()},
                                                      {"m-2.pcs", "old"},
                                                      {"m-3.pcs", "old"},
                                                      {"m-5.pcs", "old"},
                                                      {"m-2.svg", "old"}};
    const RunResult one =
        run_tool(files, {"--hoop=80x80", "--preview=m.svg", "-o", "m.pcs", "a.pcs"});
    EXPECT_EQ(one.status, 0) << one.out;
    EXPECT_NE(one.out.find("Left from an earlier run, not written by this one: m-2.pcs, m-3.pcs, "
                           "m-2.svg\n"),
              std::string::npos)
        << one.out;
    // The old file is reported and left alone, not deleted.
    EXPECT_EQ(one.file("m-2.pcs"), "old");
    // Written over by this run, they are its own: nothing is said.
    const RunResult three = run_tool(
        files, {"--hoop=80x80", "--preview=m.svg", "-o", "m.pcs", "a.pcs", "a.pcs", "a.pcs"});
    EXPECT_EQ(three.out.find("Left from an earlier run"), std::string::npos) << three.out;
}

TEST(Together, WhatIsNotADesignIsRefusedWhateverItsName) {
    const std::string png = "\x89PNG\r\n\x1a\n" + std::string(600, '\x11');
    const std::string page = "<!DOCTYPE html><html>" + std::string(600, 'x');
    const Design a = pcs_zigzag(10 * mm, 10 * mm, {rgb(200, 0, 0)});
    // Each file starts like a picture, a web page or a document but has an embroidery extension,
    // so the refusal can only come from the contents.
    for (const auto &[name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"picture.dst", png}, {"rose.dst", page}, {"notes.exp", "%PDF-1.4" + page}}) {
        const RunResult r = run_tool({{name, bytes}, {"a.pcs", a.bytes()}}, {name, "a.pcs"});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_NE(r.out.find(name + " is not an embroidery design\n"), std::string::npos) << r.out;
        // The output must equal that of a run with a.pcs alone, so the refused file leaves no
        // trace in it, not even a space or a palette entry.
        EXPECT_EQ(r.file("pcsout.pcs"),
                  run_tool({{"a.pcs", a.bytes()}}, {"a.pcs"}).file("pcsout.pcs"))
            << name;
        // Not opened: alone, it is a run with no design.
        const RunResult alone = run_tool({{name, bytes}}, {name});
        EXPECT_EQ(alone.status, 1) << name;
        EXPECT_NE(alone.out.find(usage_text), std::string::npos) << alone.out;
    }
    // A PES named .dst is read as the PES it is.
    const std::string pes =
        writers::pes(zigzag(100, 100, 1, {writers::Thread{5, 33, 200, 30, 30}}));
    const RunResult r = run_tool({{"x.dst", pes}}, {"x.dst"});
    EXPECT_NE(r.out.find("PES design"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);
}

} // namespace

namespace {

TEST(Arranged, FewestHoopsWithTheirBoundAndWhatIsTurned) {
    // The sizes decide the cases. Two squares of 60 mm fit along 130 mm, so four fill one hoop.
    // The long one, 120 mm wide, passes an 80 x 130 hoop only when turned. Three patches of 25 mm
    // with 5 mm between take 85 mm and a fourth would need 115, so a 100 x 100 hoop holds nine and
    // twelve copies need two.
    const Design square = pcs_zigzag(60 * mm, 60 * mm, {rgb(200, 0, 0)});
    const Design long_one = pcs_zigzag(120 * mm, 60 * mm, {rgb(0, 0, 200)});
    const Design patch = pcs_zigzag(25 * mm, 25 * mm, {rgb(0, 150, 0)});
    const std::map<std::string, std::string> files = {
        {"sq.pcs", square.bytes()}, {"long.pcs", long_one.bytes()}, {"p.pcs", patch.bytes()}};
    struct Case {
        const char *name;
        std::vector<std::string> args;
        // The number of files expected. The bound printed in the report may be lower: twelve
        // patches take 2 hoops although the report says at least 1 is needed.
        std::size_t hoops;
        std::string lines; // report lines that must be there
    };
    const Case cases[] = {
        {"four 60 x 60 in 130 x 130: one hoop",
         {"--hoop=130x130", "--arrange", "--copies=4", "sq.pcs"},
         1,
         "Arranged: 1 hooping (at least 1 is needed)\n"
         "Hoop file 1: m.pcs: sq.pcs (1), sq.pcs (2), sq.pcs (3), sq.pcs (4)\n"},
        {"a design that fits only turned is turned",
         {"--hoop=80x130", "--arrange", "long.pcs"},
         1,
         "Hoop file 1: m.pcs: long.pcs turned 90\xC2\xB0 to fit\n"},
        {"twelve 25 x 25 copies 5 mm apart in 100 x 100: two hoops",
         {"--hoop=100x100", "-s", "5", "--arrange", "--copies=12", "p.pcs"},
         2,
         "Arranged: 2 hoopings (at least 1 is needed)\n"},
        {"a hoop full of copies",
         {"--hoop=100x100", "-s", "5", "--arrange", "--copies=fill", "p.pcs"},
         1,
         "p.pcs (9)"},
        {"rows first, then arranged in a hoop of their own",
         {"--hoop=130x130", "sq.pcs", "--arrange", "sq.pcs", "sq.pcs"},
         2,
         "Hoop file 2: m-2.pcs: sq.pcs, sq.pcs\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"-o", "m.pcs", "--preview=m.svg"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Run7 r = run_files(files, args);
        ASSERT_EQ(r.result.status, 0) << c.name << "\n" << r.result.out;
        EXPECT_EQ(r.files.size(), c.hoops) << c.name << "\n" << r.result.out;
        EXPECT_NE(r.result.out.find(c.lines), std::string::npos) << c.name << "\n" << r.result.out;
        for (const MergedFile &f : r.files) {
            // The hoops of the cases are 80x130, 100x100 and 130x130, so this one limit holds for
            // them all, if loosely for the smaller two.
            EXPECT_TRUE(inside(f, 130 * mm, 130 * mm)) << c.name;
        }
    }
    // A hoop full of copies holds nine, and a tenth would not fit.
    const Run7 fill = run_files(
        files, {"-o", "m.pcs", "--hoop=100x100", "-s", "5", "--arrange", "--copies=fill", "p.pcs"});
    // The nine copies are also kept in fill, whose records are compared further down with the same
    // block made beside other designs.
    EXPECT_EQ(fill.result.out.find("p.pcs (10)"), std::string::npos);
    // Each design's copies fill a hoop of their own, the same block as when
    // it is alone, whatever else is arranged beside it; the others go to
    // hoops of their own.
    const std::map<std::string, std::string> with_bar = {
        {"p.pcs", patch.bytes()},
        {"bar.pcs", pcs_zigzag(30 * mm, 20 * mm, {rgb(200, 0, 0)}).bytes()},
        {"sq.pcs", pcs_zigzag(40 * mm, 40 * mm, {rgb(0, 0, 200)}).bytes()}};
    const Run7 alone = run_files(with_bar, {"-o", "m.pcs", "--hoop=100x100", "-s", "5", "--arrange",
                                            "--rotate=90", "--copies=fill", "bar.pcs"});
    ASSERT_EQ(alone.files.size(), 1u) << alone.result.out;
    // sq.pcs comes first on the command line but is expected in the last hoop: the filled blocks
    // take the first two, in the order given. This sq.pcs is 40 x 40 mm, not the larger square
    // used above.
    const Run7 blocks =
        run_files(with_bar, {"-o", "m.pcs", "--hoop=100x100", "-s", "5", "--arrange", "sq.pcs",
                             "--copies=fill", "p.pcs", "--rotate=90", "--copies=fill", "bar.pcs"});
    ASSERT_EQ(blocks.files.size(), 3u) << blocks.result.out;
    // Compares position, kind and colour of each record in file order, so the block must be sewn
    // in the same sequence too, not only cover the same places.
    EXPECT_EQ(blocks.files[0].records, fill.files.at(0).records) << blocks.result.out;
    EXPECT_EQ(blocks.files[1].records, alone.files[0].records) << blocks.result.out;
    EXPECT_NE(blocks.result.out.find("Arranged: 3 hoopings (at least 3 are needed)\n"
                                     "Hoop file 1: m.pcs: p.pcs (1), p.pcs (2)"),
              std::string::npos)
        << blocks.result.out;
    EXPECT_NE(blocks.result.out.find("Hoop file 3: m-3.pcs: sq.pcs\n"), std::string::npos)
        << blocks.result.out;
    // Never turned with --no-turn: too large, and said so.
    const RunResult upright =
        run_tool(files, {"--hoop=80x130", "--arrange", "--no-turn", "long.pcs"});
    // Standing as given, the design is 120 mm wide and the hoop 80 mm. The same hoop takes it in
    // the case above, where turning is allowed.
    EXPECT_NE(upright.out.find("long.pcs is larger than the hoop"), std::string::npos)
        << upright.out;
}

TEST(Arranged, UsageFaults) {
    // The shared end of four messages. The values tried are the ones just outside the range, 0 and
    // 1001, a number with a letter after it, and nothing at all.
    const std::string copies_taken = ": give a number from 1 to 1000, or fill with --arrange\n";
    const Design patch = pcs_zigzag(25 * mm, 25 * mm, {rgb(0, 150, 0)});
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"--arrange", "p.pcs"}, "--arrange needs --hoop=WxH\n"},
        {{"--copies=0", "p.pcs"}, "Bad copies: 0" + copies_taken},
        {{"--copies=1001", "p.pcs"}, "Bad copies: 1001" + copies_taken},
        {{"--copies=2x", "p.pcs"}, "Bad copies: 2x" + copies_taken},
        {{"--copies=", "p.pcs"}, "Bad copies: " + copies_taken},
        {{"--copies=fill", "p.pcs"}, "--copies=fill needs --arrange\n"},
    };
    for (const auto &c : cases) {
        const RunResult r = run_tool({{"p.pcs", patch.bytes()}}, c.args);
        EXPECT_EQ(r.status, 1) << c.line;
        // The whole output is compared, so the fault must be the first thing said, with the usage
        // text right after it and nothing else.
        EXPECT_EQ(r.out, c.line + usage_text) << c.line;
        EXPECT_FALSE(r.has("pcsout.pcs")) << c.line;
    }
    // Copies without --arrange go in rows, each named with its place.
    const RunResult rows = run_tool({{"p.pcs", patch.bytes()}}, {"--copies=3", "p.pcs"});
    EXPECT_EQ(rows.status, 0);
    // Shows that the third copy was placed and is named by its number.
    EXPECT_NE(rows.out.find("Read file p.pcs (3)\n"), std::string::npos) << rows.out;
}

} // namespace

namespace {

// The colours of the stitches, in order, each once.
std::vector<std::uint32_t> colours_sewn(const MergedFile &f) {
    std::vector<std::uint32_t> c;
    for (const Sewn &s : f.records) {
        // Keeps the order of first appearance. The search goes through the list each time, which
        // is enough for the handful of colours in these files.
        if (std::find(c.begin(), c.end(), s.rgb) == c.end()) {
            c.push_back(s.rgb);
        }
    }
    return c;
}

// Formats without colours: the tool makes colours up, and different files
// never share them, so sorting never sews two designs' threads as one.
TEST(Together, MadeUpColoursOfDifferentFilesStayApart) {
    // The colour values do not matter, since DST files carry no thread colours. The shapes need a
    // thread for each block all the same.
    const writers::Thread any{1, 1, 0, 0, 0};
    const std::string b = writers::dst(zigzag(450, 600, 2, {any, any}));
    const std::string c = writers::dst(zigzag(300, 200, 2, {any, any}));
    const std::map<std::string, std::string> files = {{"b.dst", b},
                                                      {"c.dst", c},
                                                      {"b-copy.dst", b},
                                                      {"one.gpl", "GIMP Palette\n90 90 90 Grey\n"}};
    struct Case {
        const char *name;
        std::vector<std::string> args;
        // The changes are counted as parse does it, without the one that picks the first colour.
        std::size_t colours, changes; // after sorting
    };
    // Each DST design has two blocks and so two made-up colours. Two different files give 4
    // colours and 3 changes. Nine copies have 18 blocks but still 2 colours, which sorting brings
    // down to 1 change. b-copy.dst has the same bytes as b.dst, so it shares its colours in spite
    // of the other name.
    const Case cases[] = {
        {"two files", {"--color-sort", "b.dst", "c.dst"}, 4, 3},
        {"nine copies of one", {"--color-sort", "--copies=9", "b.dst"}, 2, 1},
        {"one file under two names", {"--color-sort", "b.dst", "b-copy.dst"}, 2, 1},
        // One thread, but each design's own change stays a stop.
        {"a chart that calls them all one thread",
         {"--color-sort", "--threads=one.gpl", "b.dst", "c.dst"},
         1,
         2},
    };
    for (const Case &k : cases) {
        std::vector<std::string> args = {"-o", "m.pcs"};
        args.insert(args.end(), k.args.begin(), k.args.end());
        const Run7 r = run_files(files, args);
        // Without --hoop there is one file, and the checks below read only that one.
        ASSERT_EQ(r.files.size(), 1u) << k.name << "\n" << r.result.out;
        EXPECT_EQ(colours_sewn(r.files[0]).size(), k.colours) << k.name;
        EXPECT_EQ(r.files[0].thread_changes, k.changes) << k.name << "\n" << r.result.out;
    }
}

} // namespace
