// Thread colours: how far apart two look, the entry a full palette shows,
// and the user's thread chart.
#include <gtest/gtest.h>

#include <cctype>
#include <cinttypes>
#include <functional>
#include <limits>
#include <map>

#include "design/report.h"
#include "merge/thread_chart.h"
#include "pcs_fixture.h"
#include "plan/colour_difference.h"
#include "preview/stitch_plan.h"
#include "preview/svg_text.h"
#include "run_fixture.h"
#include "tools/format_writers.h"

namespace {

// Holds the colour and text code to outside references: known colour distances, a thread chart's
// exact error messages, and printf's own output. The tests climb from pure functions, the distance
// between two colours and the nearest palette entry, to whole runs of the tool, which get a map of
// file names to contents and give back a status, printed text and files. Sheets are searched as
// plain text, so new wording or markup in them has to be followed here. Each test builds its own
// input, and none relies on what another left behind.
TEST(ColourDifference, Ciede2000MatchesThePublishedTestPairs) {
    // Sharma, Wu and Dalal, "The CIEDE2000 color-difference formula:
    // implementation notes, supplementary test data, and mathematical
    // observations", Color Research and Application 30(1), 2005, table 1.
    const struct {
        Lab x, y;
        double difference;
    } pairs[] = {
        {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
        {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
        {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
        {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
        {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
        {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
        {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
        {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
        {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
        {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
        {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
        {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
        {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
        {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
        {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
        {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
        {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    // The table gives four decimals, so its rounding alone can be off by 0.00005; the tolerance of
    // 0.0001 leaves little beyond that. The near-opposite pairs need this strictness: moving b
    // from 0.0010 to 0.0011 carries the hue difference past half a turn and the result jumps from
    // 7.1792 to 7.2195. A looser bound such as 0.05 would accept the wrong side of that jump.
    for (const auto &p : pairs) {
        EXPECT_NEAR(ciede2000(p.x, p.y), p.difference, 1e-4)
            << p.x.l << " " << p.x.a << " " << p.x.b;
        // Symmetric.
        EXPECT_NEAR(ciede2000(p.y, p.x), p.difference, 1e-4);
    }
}

// White, black and grey must come out with a and b at zero, which holds only if the conversion
// divides by the same white point its matrix is built for. Grey 128 pins the sRGB curve as well:
// its lightness is 53.59, which a straight scaling of the bytes would not give.
TEST(ColourDifference, SrgbToLabUnderD65) {
    const struct {
        PaletteEntry colour;
        Lab lab;
    } cases[] = {
        {{{255, 255, 255, 0}}, {100.0, 0.0, 0.0}}, {{{0, 0, 0, 0}}, {0.0, 0.0, 0.0}},
        {{{255, 0, 0, 0}}, {53.24, 80.09, 67.20}}, {{{0, 0, 255, 0}}, {32.30, 79.19, -107.86}},
        {{{128, 128, 128, 0}}, {53.59, 0.0, 0.0}},
    };
    for (const auto &c : cases) {
        const Lab got = lab_of(c.colour);
        // The expected values carry two decimals at most, so the bounds allow for their rounding
        // and small differences in the matrix constants. Lightness is held tighter than a and b,
        // which reach magnitudes above 100 here.
        EXPECT_NEAR(got.l, c.lab.l, 0.02);
        EXPECT_NEAR(got.a, c.lab.a, 0.05);
        EXPECT_NEAR(got.b, c.lab.b, 0.05);
    }
}

// Entries 0 and 2 are the same red, so the first query is exactly as far from one as from the
// other, and the answer must be 0. A search that replaces its best on an equal distance would
// return 2. The other two queries land on 3 and 1, so returning the first entry regardless cannot
// pass.
TEST(ColourDifference, NearestEntryTakesTheLowestOnATie) {
    const PaletteEntry palette[] = {
        {{200, 0, 0, 0}}, {{0, 0, 200, 0}}, {{200, 0, 0, 0}}, {{0, 150, 0, 0}}};
    EXPECT_EQ(nearest_entry(palette, 4, PaletteEntry{{210, 10, 10, 0}}), 0);
    EXPECT_EQ(nearest_entry(palette, 4, PaletteEntry{{10, 140, 20, 0}}), 3);
    EXPECT_EQ(nearest_entry(palette, 4, PaletteEntry{{0, 0, 180, 0}}), 1);
}

TEST(ThreadChart, ReadsGimpPalettesAndCsvFilesOrSaysWhichLineIsWrong) {
    struct Case {
        const char *name;
        ChartKind kind;
        std::string text;
        // Compared whole with the parser's message, so the wording and the line number are both
        // fixed by the test. An empty text doubles as the mark of a case that must succeed.
        std::string why; // "" when it reads
        std::size_t threads;
    };
    const Case cases[] = {
        {"a GIMP palette", ChartKind::gpl,
         "GIMP Palette\nName: Madeira\nColumns: 4\n# a comment\n237  23  31\tMadeira 1147 Red\n"
         "10 85 163 Blue\n\n0 0 0\n",
         "", 3},
        {"a CSV chart", ChartKind::csv,
         "\xEF\xBB\xBF"
         "brand,number,name,colour\r\nMadeira,1147,Red,#ed171f\r\n"
         "\"Isacord\",\"3910\",\"Blue, dark\",0a55a3\r\n",
         "", 2},
        {"a CSV colour too short", ChartKind::csv,
         "brand,number,name,colour\nA,1,Red,#ed171f\n\nB,2,Blue,#12345\n",
         "line 4: not a color: #12345", 0},
        {"a CSV line without its fields", ChartKind::csv, "brand,number,name,colour\nA,1,Red\n",
         "line 2: not brand,number,name,color: 3 fields", 0},
        {"a GIMP channel above 255", ChartKind::gpl, "GIMP Palette\n255 256 0 Too red\n",
         "line 2: not red, green and blue from 0 to 255: 255 256 0 Too red", 0},
        {"not a GIMP palette at all", ChartKind::gpl, "<html>\n",
         "line 1: not a GIMP palette: it begins \"<html>\"", 0},
        {"a header and nothing else", ChartKind::csv, "brand,number,name,colour\n",
         "no thread in it", 0},
        {"a CSV chart without its header", ChartKind::csv, "Isacord,1902,Poinsettia,#c8102e\n",
         "line 1: a thread before the header brand,number,name,color: "
         "Isacord,1902,Poinsettia,#c8102e",
         0},
    };
    for (const Case &c : cases) {
        ThreadChart chart;
        std::string why;
        const bool ok = parse_chart(c.text, c.kind, chart, why);
        // Success and an empty reason must go together. The thread count is checked only on
        // success, so nothing is promised here about what a chart holds after a failed read.
        EXPECT_EQ(ok, c.why.empty()) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
        if (ok) {
            EXPECT_EQ(chart.threads.size(), c.threads) << c.name;
        }
    }
    ThreadChart chart;
    std::string why;
    // Reads the good CSV case again by its index, so a case inserted before it would shift this to
    // another text. The comma inside the quotes must stay in the name; split there, the line would
    // have five fields instead of four.
    ASSERT_TRUE(parse_chart(cases[1].text, ChartKind::csv, chart, why));
    EXPECT_EQ(chart.threads[1].name.name, "Blue, dark");
    EXPECT_EQ(chart.threads[1].name.brand, "Isacord");
}

// Runs the tool on real files through to the sheet, first with a design whose colours have no
// thread names and then with one that names its thread. The refusals follow, each checked by
// status and by what must not have been written.
TEST(ThreadChart, NamesTheColoursNoDesignNamesByTheNearestThread) {
    using namespace fixture;
    const std::string csv = "brand,number,name,colour\nMadeira,1147,Red,#ed171f\n"
                            "Madeira,1076,Blue,#0a55a3\n";
    const Design d =
        design({rgb(230, 30, 35), rgb(40, 160, 60)}, {stitch(0, 0), color(1), stitch(10, 10)});
    RunResult r = run_tool({{"d.pcs", d.bytes()}, {"threads.csv", csv}},
                           {"--threads=threads.csv", "--preview=p.svg", "d.pcs"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string svg = r.file("p.svg");
    // Near enough to say no more; the green is far from both, and says so.
    EXPECT_NE(svg.find(">\xE2\x81\xA8Madeira 1147 Red\xE2\x81\xA9<"), std::string::npos);
    // The literal is broken after \x94 because a hex escape takes every hex digit that follows,
    // and the E would be swallowed as one. The same break appears wherever this sign is written.
    EXPECT_NE(svg.find("Madeira 1076 Blue (nearest, \xCE\x94"
                       "E "),
              std::string::npos);
    // The chart is input only: a run that succeeds must leave its bytes as they were.
    EXPECT_EQ(r.file("threads.csv"), csv);

    // A thread the design names keeps its name, and the user's nearest is
    // said beside it; the spool to take out is the user's, in its colour.
    writers::Shape shape;
    shape.steps = {{writers::Step::stitch, 0, 0}, {writers::Step::stitch, 100, 100}};
    // The channels 237, 23 and 31 are #ed171f in hex, the colour the spool row further down must
    // not show. The chart given to this run has a single thread, #c8102e, so that one has to be
    // the nearest.
    shape.threads = {writers::Thread{5, 0, 237, 23, 31}};
    RunResult named =
        run_tool({{"r.pes", writers::pes(shape)},
                  {"mine.csv", "brand,number,name,colour\nIsacord,1902,Poinsettia,#c8102e\n"}},
                 {"--threads=mine.csv", "--preview=p.svg", "r.pes"});
    ASSERT_EQ(named.status, 0) << named.out;
    const std::string sheet = named.file("p.svg");
    // Long, it goes on in a second line, whole: nothing of it is cut.
    EXPECT_NE(sheet.find("\xE2\x81\xA8"
                         "Brother Red \xE2\x80\x94 yours: Isacord 1902\xE2\x81\xA9<"),
              std::string::npos)
        << sheet;
    EXPECT_NE(sheet.find(">\xE2\x81\xA8Poinsettia, \xCE\x94"
                         "E 10.0\xE2\x81\xA9<"),
              std::string::npos)
        << sheet;
    // These bytes are the ellipsis character in UTF-8. Its absence from the whole sheet, together
    // with the two pieces found above, shows that the long label was wrapped and not shortened.
    EXPECT_EQ(sheet.find("\xE2\x80\xA6"), std::string::npos) << sheet;
    const std::size_t spool = sheet.find("<g class=\"spool\">");
    ASSERT_NE(spool, std::string::npos);
    // Takes the text from the first spool's opening tag to the next closing tag. That is the whole
    // row only while a spool holds no group of its own; a nested one would end the piece early and
    // hide colours from the two checks below.
    const std::string spool_row = sheet.substr(spool, sheet.find("</g>", spool) - spool);
    EXPECT_NE(spool_row.find("#c8102e"), std::string::npos) << spool_row;
    EXPECT_EQ(spool_row.find("#ed171f"), std::string::npos) << spool_row;

    // A bad chart: its line, why, and status 1, before anything is written.
    RunResult bad = run_tool({{"d.pcs", d.bytes()},
                              {"threads.csv", "brand,number,name,colour\n"
                                              "A,1,Red,#12345\n"}},
                             {"--threads=threads.csv", "d.pcs"});
    EXPECT_EQ(bad.status, 1);
    // The entire output is compared, so the message must stand alone, with the chart's file name
    // in front of the line number and nothing printed before or after it.
    EXPECT_EQ(bad.out, "threads.csv line 2: not a color: #12345\n");
    EXPECT_FALSE(bad.has("pcsout.pcs"));
    // Not a chart by its name, or not there.
    for (const char *name : {"threads.txt", "missing.csv"}) {
        // The two names fail for different reasons. threads.txt is present and holds a valid
        // chart, so only its ending can be refused; missing.csv has the right ending but is not
        // among the files.
        RunResult none = run_tool({{"d.pcs", d.bytes()}, {"threads.txt", csv}},
                                  {std::string("--threads=") + name, "d.pcs"});
        EXPECT_EQ(none.status, 1) << name;
        EXPECT_FALSE(none.has("pcsout.pcs")) << name;
    }
    // The merged file may not take the chart's name.
    RunResult over = run_tool({{"d.pcs", d.bytes()}, {"threads.csv", csv}},
                              {"--threads=threads.csv", "-o", "threads.csv", "d.pcs"});
    // Status alone would not do: a tool that opened its output before noticing the clash would
    // also fail, yet leave the user's chart empty. The bytes are compared to rule that out.
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.file("threads.csv"), csv);
}

} // namespace

namespace {

// Each spool's distance as a sheet writes it ("19.8"), empty where it says
// none, in the sheet's order.
std::vector<std::string> spool_distances(const std::string &svg) {
    std::vector<std::string> out;
    const std::string mark = "\xCE\x94"
                             "E ";
    // The search resumes one character past the last hit, since starting at the hit itself would
    // find the same spool for ever.
    for (std::size_t at = svg.find("<g class=\"spool\">"); at != std::string::npos;
         at = svg.find("<g class=\"spool\">", at + 1)) {
        const std::string group = svg.substr(at, svg.find("</g>", at) - at);
        const std::size_t e = group.find(mark);
        std::string distance;
        // Without the mark, k starts at the group's end, the loop does not run and an empty string
        // is added, so the list keeps one entry per spool. With it, reading starts just after the
        // mark and stops at the first character that is neither digit nor point: "19.8)" gives
        // "19.8". The cast is needed because isdigit is undefined for negative values, which bytes
        // of UTF-8 text can be where char is signed.
        for (std::size_t k = e == std::string::npos ? group.size() : e + mark.size();
             k < group.size() &&
             (std::isdigit(static_cast<unsigned char>(group[k])) || group[k] == '.');
             ++k) {
            distance += group[k];
        }
        out.push_back(distance);
    }
    return out;
}

// One thread of the chart for colours of several hoopings: each sheet says
// how far its own colours are from it, as a run of its designs alone would.
TEST(ThreadChart, EachSheetSaysItsOwnColoursDistance) {
    using namespace fixture;
    constexpr std::int32_t mm = pcs::units_per_mm;
    // With one thread in the chart, every colour is matched to it, so all the hoopings share a
    // single spool entry. That sharing is what could leak one hooping's distance into another's
    // sheet.
    const std::string chart = "brand,number,name,colour\nMadeira,1000,Black,#000000\n";
    const PaletteEntry near = rgb(40, 40, 40), far = rgb(110, 70, 60), close = rgb(8, 8, 8);
    // Builds a design that sews each colour from corner to corner of a 25 x 20 mm box. In the 30 x
    // 30 mm hoop used below two such boxes cannot lie side by side, turned or not, since even the
    // short sides add up to 40 mm. So each design gets a hooping and a sheet of its own.
    auto of = [&](std::vector<PaletteEntry> colours) {
        std::vector<StitchRecord> r;
        for (std::size_t k = 0; k < colours.size(); ++k) {
            r.push_back(color(static_cast<int>(k)));
            r.push_back(stitch(0, 0));
            r.push_back(stitch(25 * mm, 20 * mm));
        }
        return design(colours, r).bytes();
    };
    struct Case {
        const char *name;
        std::vector<std::vector<PaletteEntry>> hoopings; // each one design
    };
    const Case cases[] = {
        {"near, then far", {{near}, {far}}},
        {"far, then near", {{far}, {near}}},
        {"far, then too close to say", {{far}, {close}}},
        {"two colours of one hooping: the farther", {{near, far}, {close}}},
    };
    for (const Case &c : cases) {
        std::map<std::string, std::string> files{{"chart.csv", chart}};
        std::vector<std::string> args{"--threads=chart.csv", "--preview=p.svg", "--hoop=30x30"};
        std::vector<std::string> alone;
        // Each design is first run alone to get its reference distance, while args gathers all the
        // names for the joint run after the loop. The file map grows as it goes, but a lone run
        // names only its own design on the command line.
        for (std::size_t h = 0; h < c.hoopings.size(); ++h) {
            const std::string name = "d" + std::to_string(h) + ".pcs";
            files[name] = of(c.hoopings[h]);
            args.push_back(name);
            const RunResult own =
                run_tool(files, {"--threads=chart.csv", "--preview=p.svg", "--hoop=30x30", name});
            ASSERT_EQ(own.status, 0) << c.name << own.out;
            const std::vector<std::string> d = spool_distances(own.file("p.svg"));
            // Two colours matched to the same thread must still make one spool, so a single
            // distance is expected even for the design that holds both near and far.
            ASSERT_EQ(d.size(), 1u) << c.name;
            alone.push_back(d.front());
        }
        // Guards the test itself: if both designs gave the same distance alone, a sheet showing
        // the other hooping's value would pass unnoticed.
        ASSERT_NE(alone.front(), alone.back()) << c.name;
        const RunResult r = run_tool(files, args);
        ASSERT_EQ(r.status, 0) << c.name << r.out;
        for (std::size_t h = 0; h < c.hoopings.size(); ++h) {
            // The first sheet keeps the name asked for and later ones are numbered from 2, so the
            // second hooping is in p-2.svg.
            const std::string sheet = h == 0 ? "p.svg" : "p-" + std::to_string(h + 1) + ".svg";
            EXPECT_EQ(spool_distances(r.file(sheet)), std::vector<std::string>{alone[h]})
                << c.name << ", " << sheet;
        }
    }
    // A spool of two colours of one hooping says the farther: the farther
    // colour alone gives the same.
    const std::map<std::string, std::string> one{
        {"chart.csv", chart}, {"f.pcs", of({far})}, {"nf.pcs", of({near, far})}};
    // The loop above only shows that joint and lone runs agree, which would also hold if both gave
    // the nearer colour. Comparing the two-colour design with the far colour alone settles which
    // of the two is said.
    EXPECT_EQ(
        spool_distances(
            run_tool(one, {"--threads=chart.csv", "--preview=p.svg", "nf.pcs"}).file("p.svg")),
        spool_distances(
            run_tool(one, {"--threads=chart.csv", "--preview=p.svg", "f.pcs"}).file("p.svg")));
}

// What a spool says of its hoops is bounded: the first few, then how many
// more, the same however many follow.
TEST(Spools, SayTheirFirstHoopingsAndHowManyMore) {
    std::vector<int> many;
    for (int h = 1; h <= 100000; ++h) {
        many.push_back(h);
    }
    // One hoop takes the singular, and exactly three are listed with no tail. From four on the
    // rest are only counted: {1, 2, 3, 7} ends in "1 more" and the 7 is not named. The count is
    // the total less the three listed, so 1000 gives 997, and larger counts are grouped with a
    // comma.
    EXPECT_EQ(preview::hoops_in_words({4}), "hoop file 4");
    EXPECT_EQ(preview::hoops_in_words({1, 2, 3}), "hoop files 1, 2, 3");
    EXPECT_EQ(preview::hoops_in_words({1, 2, 3, 7}), "hoop files 1, 2, 3 and 1 more");
    EXPECT_EQ(preview::hoops_in_words(std::vector<int>(many.begin(), many.begin() + 1000)),
              "hoop files 1, 2, 3 and 997 more");
    EXPECT_EQ(preview::hoops_in_words(many), "hoop files 1, 2, 3 and 99,997 more");
}

} // namespace

namespace {

// The picture's text comes out as printf would write it, whatever the
// conversions: numbers of every width and sign, words, a width, a percent
// sign, and those it leaves to printf.
TEST(ReportText, FormatsAsPrintfWould) {
    // The second case mixes conversions with one that has a precision. 2.25 is exact in binary, a
    // true half, and printf in the default rounding mode takes it to the even digit, 2.2; rounding
    // halves up would give 2.3.
    const struct {
        const char *name;
        std::function<void(Report &)> write;
        std::string expected;
    } cases[] = {
        {"plain", [](Report &r) { report(r, "Hoop %d: %s, %zu\n", 3, "a.pcs", std::size_t{7}); },
         "Hoop 3: a.pcs, 7\n"},
        {"plain, then left to printf",
         [](Report &r) { report(r, "%d %s %.1f %s\n", -4, "mm", 2.25, "end"); }, "-4 mm 2.2 end\n"},
    };
    for (const auto &c : cases) {
        // Text already in the string shows that a report is added after it. It would also expose a
        // fallback that clears the string or writes the opening part a second time.
        std::string said = "before|";
        Report console{&said};
        c.write(console);
        EXPECT_EQ(said, "before|" + c.expected) << c.name;
    }
}

// Lengths and colours are written without printf: every value rounds and
// spells as printf writes it, halves, negatives and the far ends included.
TEST(PictureText, LengthsAndColoursAsPrintfWrites) {
    const auto printed = [](const char *fmt, double v) {
        char text[64];
        std::snprintf(text, sizeof text, fmt, v);
        return std::string(text);
    };
    std::vector<std::int64_t> units;
    for (std::int64_t u = -20000; u <= 20000; ++u) {
        units.push_back(u);
    }
    // Values beyond the dense range: a half far from zero, both ends of 32 bits, and one that
    // needs more than 32. Each is spelled as a 64-bit value because a braced list in a range-for
    // must have a single element type.
    for (std::int64_t u : {preview::mm * 1000000 + preview::mm / 2, std::int64_t{-2147483647} - 1,
                           std::int64_t{2147483647}, std::int64_t{1} << 40}) {
        units.push_back(u);
    }
    int wrong = 0;
    for (std::int64_t u : units) {
        const double v = static_cast<double>(u) / static_cast<double>(preview::mm);
        // The plain form drops the decimal only for whole millimetres, so the reference format is
        // chosen by the remainder. A zero remainder is zero for negative lengths too, so the test
        // needs no case for the sign.
        if (preview::millimetres(u) != printed("%.1f", v) ||
            preview::plain_millimetres(u) != printed(u % preview::mm == 0 ? "%.0f" : "%.1f", v)) {
            ADD_FAILURE() << u << " units: " << preview::millimetres(u) << ", "
                          << preview::plain_millimetres(u);
            // ADD_FAILURE does not stop the test, and the list has over 40,000 values, so a broken
            // rounding would flood the log. Five examples are enough to see the pattern.
            if (++wrong == 5) {
                break;
            }
        }
    }
    for (int c = 0; c < 256; ++c) {
        PaletteEntry e{};
        e.bytes[0] = static_cast<unsigned char>(c);
        e.bytes[1] = static_cast<unsigned char>(255 - c);
        // The product is cut to its low eight bits: 37 gives 259, stored as 3. As 7 is odd, the
        // 256 steps still reach every byte value once, so each of the three positions is tried
        // with all of them, single hex digits that need a leading zero included.
        e.bytes[2] = static_cast<unsigned char>(c * 7);
        // Exactly large enough: the #, six digits and the closing zero.
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", e.bytes[0], e.bytes[1], e.bytes[2]);
        EXPECT_EQ(preview::colour_of(e), hex);
    }
}

TEST(PictureText, FormatsAsPrintfWould) {
    const struct {
        const char *name;
        std::function<void(preview::SvgOut &)> write;
        std::string expected;
    } cases[] = {
        {"ints", [](preview::SvgOut &o) { o.format("x=\"%d\" y=\"%i\"", -5, 0); },
         "x=\"-5\" y=\"0\""},
        {"widths", [](preview::SvgOut &o) { o.format("[%2d|%2d|%5s]", 7, 123, "ab"); },
         "[ 7|123|   ab]"},
        {"64 bits",
         [](preview::SvgOut &o) {
             // The macros expand to whichever length letters the platform uses for these types, so
             // the formatter has to understand more than one spelling of 64 bits. The smallest
             // signed value is the hard one: its magnitude does not fit the signed type, so
             // negating it first would overflow.
             o.format("%" PRId64 " %" PRIu64 " %" PRId32, std::numeric_limits<std::int64_t>::min(),
                      std::numeric_limits<std::uint64_t>::max(), std::int32_t{-2147483647 - 1});
         },
         "-9223372036854775808 18446744073709551615 -2147483648"},
        {"sizes and unsigned",
         [](preview::SvgOut &o) { o.format("%zu %u %lu", std::size_t{42}, 4000000000u, 9ul); },
         "42 4000000000 9"},
        {"words and percent", [](preview::SvgOut &o) { o.format("%s: 100%% %s", "a", ""); },
         "a: 100% "},
        {"left to printf", [](preview::SvgOut &o) { o.format("%.1f %-3d|%x", 2.25, 4, 255); },
         "2.2 4  |ff"},
        {"nothing to convert", [](preview::SvgOut &o) { o.format("<g>\n"); }, "<g>\n"},
        // Plain conversions before one printf must take: written once, each
        // argument read once.
        {"plain, then left to printf",
         [](preview::SvgOut &o) {
             // Text written before the format call must come out once and in front of it, even
             // though this format falls back to printf partway through.
             o.text("<a>");
             o.format("%d,%s,%5.2f|%s", 12, "b", 3.14159, "c");
         },
         "<a>12,b, 3.14|c"},
    };
    for (const auto &c : cases) {
        // A new storage for each case keeps one case's text out of the next. The order matters:
        // the output is created before anything is written, the writer is flushed before the
        // commit, and the text is read only after publishing.
        MemoryStorage storage;
        ASSERT_TRUE(storage.create_output("t.svg"));
        preview::SvgOut out{storage, {}};
        c.write(out);
        out.flush();
        ASSERT_TRUE(storage.commit_output());
        ASSERT_TRUE(storage.publish_outputs(nullptr));
        // Indexing adds an empty entry when the name is absent, so an output that was never
        // published shows up as a mismatch; no case expects empty text.
        EXPECT_EQ(storage.files["t.svg"], c.expected) << c.name;
    }
}

} // namespace
