/*
 * Runs the whole tool on files held in memory and compares its report, exit status and written
 * files with what is expected. A test hands run_tool the input files and the arguments, then reads
 * the RunResult; nothing carries over between runs. The cases cover how long options are
 * recognised and refused, how "@FILE" arguments expand, and what the preview picture holds.
 * Because reports are compared as whole text, a change of wording in the tool shows up here.
 */
#include <gtest/gtest.h>

#include "pcs_fixture.h"
#include "run_fixture.h"

using namespace fixture;

namespace {

const PaletteEntry red = rgb(200, 0, 0);
// These constants are built in the order they stand, so red must come before the two that use it.
// The same two stitches serve as the design read and as the merged file expected from it.
const std::string a_design = design({red}, {color(0), stitch(0, 0), stitch(10, 10)}).bytes();
const std::string a_merged = merged({red}, {stitch(0, 0), stitch(10, 10)});
const std::string a_lines = read_lines("a.pcs", 2);

// The names in written are compared as a list, so they must stand in the order the storage gives
// them: by name, with p.svg before pcsout.pcs, and not in the order the run creates them.
struct LongCase {
    const char *name;
    std::vector<std::string> args;
    std::string out;
    int status;
    std::vector<std::string> written; // files the run leaves besides a.pcs
};

TEST(LongOptions, HaveTheirMeaningOnlyInThePlaceOfAnOption) {
    // The refused options expect the message and the usage text without any "Read file" line, even
    // where a.pcs comes first, because the arguments are checked before a design is opened. The
    // preview errors differ: they come after the summary, and pcsout.pcs is still written although
    // the status is 1. A design that is missing leaves the status at 0 as long as another one was
    // merged.
    const LongCase cases[] = {
        {"help does nothing else", {"a.pcs", "--help"}, help_text, 0, {}},
        {"help wins over version", {"--version", "--help"}, help_text, 0, {}},
        {"version", {"-w", "5", "--version", "a.pcs"}, "hoopjoin 1.0.0\n", 0, {}},
        {"a value taken from the next argument stays a value",
         {"-o", "--help", "a.pcs"},
         a_lines + summary("--help", 258048, 0),
         0,
         {"--help"}},
        {"an unknown long option ends the run before anything is read",
         {"a.pcs", "--helpful"},
         "Unknown option: --helpful (did you mean --help?)\n" + std::string(usage_text),
         1,
         {}},
        {"a misspelt one names the option meant",
         {"--centre", "a.pcs"},
         "Unknown option: --centre (did you mean --center?)\n" + std::string(usage_text),
         1,
         {}},
        {"colour spelt the British way",
         {"--colour-sort", "a.pcs"},
         "Unknown option: --colour-sort (did you mean --color-sort?)\n" + std::string(usage_text),
         1,
         {}},
        {"an underscore",
         {"--color_sort", "a.pcs"},
         "Unknown option: --color_sort (did you mean --color-sort?)\n" + std::string(usage_text),
         1,
         {}},
        {"a capital",
         {"--Center", "a.pcs"},
         "Unknown option: --Center (did you mean --center?)\n" + std::string(usage_text),
         1,
         {}},
        {"nothing near",
         {"--frobnicate", "a.pcs"},
         "Unknown option: --frobnicate\n" + std::string(usage_text),
         1,
         {}},
        {"a value after a space",
         {"--hoop", "100x100", "a.pcs"},
         "--hoop needs a value: --hoop=100x100\n" + std::string(usage_text),
         1,
         {}},
        {"a value missing",
         {"a.pcs", "--copies"},
         "--copies needs a value: --copies=N\n" + std::string(usage_text),
         1,
         {}},
        {"a value where none is taken",
         {"--center=yes", "a.pcs"},
         "--center takes no value: --center\n" + std::string(usage_text),
         1,
         {}},
        {"a picture without a name",
         {"--preview=", "a.pcs"},
         "--preview needs a file name: --preview=FILE\n" + std::string(usage_text),
         1,
         {}},
        {"after -- every argument is a design",
         {"--", "-a.pcs"},
         read_lines("-a.pcs", 2) + summary("pcsout.pcs", 258048, 0),
         0,
         {"pcsout.pcs"}},
        {"after -- no long option is looked at",
         {"a.pcs", "--", "--centre"},
         a_lines + "Read file --centre\nCannot open --centre: no such file\n" +
             summary("pcsout.pcs", 258048, 0),
         0,
         {"pcsout.pcs"}},
        {"preview after the designs",
         {"a.pcs", "--preview=p.svg"},
         a_lines + summary("pcsout.pcs", 258048, 0),
         0,
         {"p.svg", "pcsout.pcs"}},
        {"preview before the designs",
         {"--preview=p.svg", "-oout.pcs", "a.pcs"},
         a_lines + summary("out.pcs", 258048, 0),
         0,
         {"out.pcs", "p.svg"}},
        {"no merged output, no picture",
         {"--preview=p.svg", "missing.pcs"},
         "Read file missing.pcs\nCannot open missing.pcs: no such file\n" +
             summary("pcsout.pcs", 258048, 0) + usage_text,
         1,
         {}},
        {"picture named like the merged file",
         {"--preview=pcsout.pcs", "a.pcs"},
         a_lines + summary("pcsout.pcs", 258048, 0) +
             "Cannot create file: pcsout.pcs: it is the hoop file pcsout.pcs of this run\n",
         1,
         {}},
        {"picture named like a design of the run",
         {"--preview=a.pcs", "a.pcs"},
         a_lines + summary("pcsout.pcs", 258048, 0) +
             "Cannot create file: a.pcs: it is the design a.pcs named on the command line\n",
         1,
         {}},
        {"picture that cannot be written",
         {"--preview=locked.svg", "a.pcs"},
         a_lines + summary("pcsout.pcs", 258048, 0) +
             "Cannot create file: locked.svg: not allowed\n",
         1,
         {}},
    };
    for (const LongCase &c : cases) {
        // Both input names hold the same design, so the case with "-a.pcs" after "--" merges to
        // the same bytes. The callback marks locked.svg as not writable before the tool starts;
        // the other cases never name it.
        RunResult r = run_tool({{"a.pcs", a_design}, {"-a.pcs", a_design}}, c.args,
                               [](MemoryStorage &s) { s.locked.insert("locked.svg"); });
        EXPECT_EQ(r.status, c.status) << c.name;
        // A run with a preview adds closing lines to its report. They are taken off here so that
        // one expected text form serves runs with and without a picture.
        EXPECT_EQ(closing_removed(r.out), c.out) << c.name;
        std::vector<std::string> written;
        for (const auto &[name, bytes] : r.storage.files) {
            // The two inputs are in the storage from the start, so they would otherwise show up as
            // files written by the run.
            if (name != "a.pcs" && name != "-a.pcs") {
                written.push_back(name);
            }
        }
        EXPECT_EQ(written, c.written) << c.name;
        // Runs that merge under the default name have just the one design to sew, so one expected
        // content fits them. This also shows that a refused picture named pcsout.pcs did not
        // replace the merged file.
        if (r.has("pcsout.pcs")) {
            EXPECT_EQ(r.file("pcsout.pcs"), a_merged) << c.name;
        }
    }
}

TEST(Preview, LeavesTheReportAndTheMergedFileAsTheyAre) {
    const Design b = design({rgb(0, 0, 200)}, {stitch(0, 0), stitch(4, 9, 4), stitch(5, 5, 2)});
    const std::map<std::string, std::string> files = {{"a.pcs", a_design}, {"b.pcs", b.bytes()}};
    // The same designs and spacing are run twice, and only --preview differs. It stands between
    // two designs in the second run, so the order of the designs must not be disturbed by it.
    RunResult plain = run_tool(files, {"-s", "1", "a.pcs", "b.pcs", "a.pcs"});
    RunResult with = run_tool(files, {"-s", "1", "a.pcs", "--preview=p.svg", "b.pcs", "a.pcs"});
    // Only the closing summary is added: it says where the thread list is.
    EXPECT_EQ(closing_removed(with.out), plain.out);
    EXPECT_NE(with.out.find("\nThread list: the picture p.svg\n"), std::string::npos) << with.out;
    EXPECT_EQ(with.status, 0);
    EXPECT_BYTES(with.file("pcsout.pcs"), plain.file("pcsout.pcs"));
    const std::string svg = with.file("p.svg");
    // Three placed designs, each outlined and labelled; b (1 mm on) jumps
    // without a line before its last stitch.
    EXPECT_NE(svg.find("<text class=\"label\" x=\"0\""), std::string::npos) << svg;
    // The literal is split before b because b is a hex digit and would be read as part of the
    // escape \xA8. The design is only 5 by 9 units, which rounds to 0.0 mm both ways.
    EXPECT_NE(svg.find("<title>\xE2\x81\xA8"
                       "b.pcs\xE2\x81\xA9, 0.0 \xC3\x97 0.0 mm</title>"),
              std::string::npos);
    // Drawn with y up: the picture's y is the file's, negated.
    EXPECT_NE(svg.find(" M1550 -9 L1551 -5\""), std::string::npos) << svg;
    // The end tag as the very last text shows that the picture was written to its end.
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

} // namespace

namespace {

// "@FILE" gives the further arguments, one a line, in place of a long
// command line.
TEST(ArgumentFiles, StandForTheArgumentsInThem) {
    struct Case {
        const char *name;
        std::map<std::string, std::string> files;
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    // One line ends in a carriage return and line feed, one is empty and one has a space in it.
    // The report must name listed.pcs without the carriage return, skip the empty line and keep
    // "my design.pcs" as a single name.
    const std::string list = "-o\nlisted.pcs\r\n\na.pcs\nmy design.pcs\n";
    // An argument file that cannot be opened ends the run with only that message, before a.pcs is
    // read. After -o the next argument is taken as it stands, so "@out.pcs" becomes the output's
    // name and no list is looked for.
    const Case cases[] = {
        {"options and designs, an empty line and a name with spaces",
         {{"list.txt", list}},
         {"@list.txt"},
         a_lines + read_lines("my design.pcs", 2) + summary("listed.pcs", 258048, 0),
         0},
        {"beside other arguments",
         {{"list.txt", "a.pcs\n"}},
         {"-s", "1", "@list.txt", "a.pcs"},
         a_lines + a_lines + summary("pcsout.pcs", 258048, 1536),
         0},
        {"a file that is not there",
         {},
         {"@missing.txt", "a.pcs"},
         "Cannot open missing.txt: no such file\n",
         1},
        {"the value of -o is not one",
         {},
         {"-o", "@out.pcs", "a.pcs"},
         a_lines + summary("@out.pcs", 258048, 0),
         0},
    };
    for (const Case &c : cases) {
        // Works on a copy because the cases are const. Both designs are added to every run, so a
        // case lists only its argument file.
        std::map<std::string, std::string> files = c.files;
        files["a.pcs"] = a_design;
        files["my design.pcs"] = a_design;
        RunResult r = run_tool(files, c.args);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

} // namespace

namespace {

// However narrow its box, a design sewn turned or mirrored says so in its
// label: the name is shortened first.
TEST(Preview, ATurnedOrMirroredDesignAlwaysSaysSo) {
    const std::int32_t mm = pcs::units_per_mm;
    // 8 mm across once turned: room for a few characters only.
    const Design tall = design({red}, {stitch(0, 0), stitch(40 * mm, 8 * mm)});
    const std::string name = "a-design-with-a-long-name.pcs";
    struct Case {
        const char *name;
        std::vector<std::string> options;
        std::string said;
    };
    // The expected text runs up to the closing tag, so the words must end the label whole; a label
    // cut off at its end would fail. With both options, mirrored comes before turned.
    const Case cases[] = {
        {"turned", {"--rotate=90"}, ", turned</text>"},
        {"mirrored", {"--mirror"}, ", mirrored</text>"},
        {"both", {"--mirror", "--rotate=270"}, ", mirrored, turned</text>"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--preview=p.svg", name});
        RunResult r = run_tool({{name, tall.bytes()}}, args);
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.out;
        const std::string svg = r.file("p.svg");
        const std::size_t label = svg.find("<text class=\"label\"");
        ASSERT_NE(label, std::string::npos) << c.name;
        // Cuts out the label's own line, newline included, so that the words cannot be found
        // elsewhere in the picture.
        const std::string line = svg.substr(label, svg.find('\n', label) - label + 1);
        EXPECT_NE(line.find(c.said), std::string::npos) << c.name << ": " << line;
    }
}

} // namespace
