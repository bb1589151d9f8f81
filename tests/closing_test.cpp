// The end of a run with long options: the files to sew in order, what was
// left out and why, where the thread list is; the sheet; and the options
// that no design used.
#include <gtest/gtest.h>

#include "pcs_fixture.h"
#include "run_fixture.h"

using namespace fixture;

namespace {

// Design coordinates are in pcs units, so each length here is written as millimetres times this
// factor. It keeps them comparable with the hoop sizes of the options, which are in millimetres.
constexpr std::int32_t mm = pcs::units_per_mm;
// Red comes out as #c80000 and blue as #0000c8, since 200 is c8 in hex. The charts below and the
// sheet's expected text use these codes, so a change of colour here must be made there too.
const PaletteEntry red = rgb(200, 0, 0);
const PaletteEntry blue = rgb(0, 0, 200);

// 10 x 10 mm in red, then a change to blue: one thread change.
const std::string small = design({red, blue}, {color(0), stitch(0, 0), stitch(10 * mm, 10 * mm),
                                               color(1), stitch(10 * mm, 0), stitch(0, 10 * mm)})
                              .bytes();
// 150 mm wide, in one colour.
const std::string wide =
    design({red}, {stitch(0, 0), stitch(75 * mm, 5 * mm), stitch(150 * mm, 10 * mm)}).bytes();
// The keys are the paths that the runs can open. No case sews dir/c.pcs: it is there so that dir
// exists as a folder, which lets "a folder" be told apart from "no such folder" for nodir/x.pcs.
// a.pcs and b.pcs hold the same bytes.
const std::map<std::string, std::string> files = {
    {"a.pcs", small}, {"b.pcs", small}, {"wide.pcs", wide}, {"dir/c.pcs", small}};

// The report from its closing summary on, without the summary line.
std::string closing_of(const std::string &out) {
    // A run may print either heading, both or neither. A search that fails gives npos, the largest
    // size_t, so the minimum below picks the earliest heading present and is npos only when both
    // are absent; the result is then empty.
    const std::size_t at = out.find("Files to sew");
    const std::size_t left = out.find("Left out: ");
    const std::size_t from = std::min(at, left);
    std::string tail = from == std::string::npos ? std::string() : out.substr(from);
    const std::size_t summary_at = tail.find("\no=");
    // The search starts with the newline before "o=" so that only the start of a line matches.
    // That newline stays, because it ends the line before the summary.
    if (summary_at != std::string::npos) {
        const std::size_t end = tail.find('\n', summary_at + 1);
        // The length takes in the summary's own newline: in "x\no=1\ny" the match is at 1 and the
        // end at 5, so four characters go from index 2 and "x\ny" is left.
        tail.erase(summary_at + 1, end - summary_at);
    }
    return tail;
}

// One run and what it must print at its end. An empty closing means that neither heading may
// appear, as in a run of short options alone.
struct ClosingCase {
    const char *name;
    std::vector<std::string> args;
    std::string closing; // from "Files to sew" or "Left out" to the end
    int status;
};

// Each design goes red to blue, so two in one file sew red, blue, red, blue: three changes. In the
// partial run --copies=2 holds for wide.pcs alone, the next design, which makes seven designs:
// a.pcs, missing.pcs, nodir/x.pcs, wide.pcs twice, dir and b.pcs. All but a.pcs and b.pcs are left
// out, hence 5 of 7. Designs left out do not alter the status while at least one is placed; it is
// 1 when none is.
TEST(Closing, SaysWhatToTakeToTheMachine) {
    const ClosingCase cases[] = {
        {"a whole run",
         {"--hoop=100x100", "a.pcs", "b.pcs"},
         "Files to sew, in this order:\n"
         "  1. pcsout.pcs: a.pcs, b.pcs; 3 thread changes; about 3 minutes\n",
         0},
        {"copies over two hoopings, with their pictures",
         {"--hoop=15x25", "--copies=3", "a.pcs", "--preview=p.svg"},
         "Files to sew, in this order:\n"
         "  1. pcsout.pcs: a.pcs (1), a.pcs (2); 3 thread changes; about 3 minutes\n"
         "  2. pcsout-2.pcs: a.pcs (3); 1 thread change; about 1 minute\n"
         "Thread list: the pictures p.svg and p-2.svg\n",
         0},
        {"a partial run",
         {"--hoop=100x100", "a.pcs", "missing.pcs", "nodir/x.pcs", "--copies=2", "wide.pcs", "dir",
          "b.pcs"},
         "Files to sew, in this order:\n"
         "  1. pcsout.pcs: a.pcs, b.pcs; 3 thread changes; about 3 minutes\n"
         "Left out: 5 of 7 designs\n"
         "  no such file: 1 (missing.pcs)\n"
         "  no such folder: 1 (nodir/x.pcs)\n"
         "  larger than the hoop: 2 (wide.pcs (2 copies))\n"
         "  a folder: 1 (dir)\n"
         "Not every design was merged: 5 of 7 left out, as said above\n",
         0},
        {"nothing placed",
         {"--hoop=100x100", "wide.pcs"},
         "Left out: 1 of 1 design\n"
         "  larger than the hoop: 1 (wide.pcs)\n"
         "No design was placed: no file written\n",
         1},
        {"a split run",
         {"--hoop=100x100", "--split", "wide.pcs", "a.pcs", "--sheet=s.txt"},
         "Files to sew, in this order:\n"
         "  1. pcsout.pcs: wide.pcs part 1 of 2; 1 thread change; about 1 minute\n"
         // A part that lines up with one before stops once more, over its first cross.
         "  2. pcsout-2.pcs: wide.pcs part 2 of 2; 2 thread changes; about 2 minutes\n"
         "  3. pcsout-3.pcs: a.pcs; 1 thread change; about 1 minute\n"
         "Thread list: the sheet s.txt\n",
         0},
        {"a chart and no list written",
         {"--threads=t.csv", "a.pcs"},
         "Files to sew, in this order:\n"
         "  1. pcsout.pcs: a.pcs; 1 thread change; about 1 minute\n"
         "Thread list: none written; --sheet=FILE writes it as text, --preview=FILE on each "
         "picture\n",
         0},
        // Scripts read a run of the short options as it always was.
        {"only short options", {"-w", "100", "-s", "1", "missing.pcs", "a.pcs"}, "", 0},
        {"only a list", {"@list.txt"}, "", 0},
    };
    // A copy, as the shared map is const. The chart and the list are added for every case, though
    // only the cases that name them read them.
    std::map<std::string, std::string> given = files;
    given["t.csv"] = "brand,number,name,#rrggbb\nAcme,1,Red,#c80000\n";
    given["list.txt"] = "a.pcs\nmissing.pcs\n";
    for (const ClosingCase &c : cases) {
        const RunResult r = run_tool(given, c.args);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(closing_of(r.out), c.closing) << c.name << "\n" << r.out;
    }
}

// The whole output is compared, not just its end, so one extra line in a run of short options
// fails here. The missing file is reported and the run goes on to a.pcs.
TEST(Closing, ThePlainRunReportsAsItAlwaysDid) {
    const RunResult r = run_tool(files, {"-o", "o.pcs", "-w", "100", "missing.pcs", "a.pcs"});
    EXPECT_EQ(r.out, "Read file missing.pcs\nCannot open missing.pcs: no such file\n" +
                         read_lines("a.pcs", 4) + summary("o.pcs", 100 * mm));
}

// wide.pcs takes two hoopings and a.pcs the third, so red is needed in all three, the marks in the
// two parts and blue in the last alone.
TEST(Sheet, SaysThreadsHoopingsAndWordsAsText) {
    const RunResult r = run_tool(
        files, {"--hoop=100x100", "--split", "wide.pcs", "a.pcs", "--sheet=s.txt", "-o", "o.pes"});
    // A failed run stops the test here with its output shown, as the checks below need the sheet.
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string sheet = r.file("s.txt");
    // Its head and the spools, each with its hoopings.
    EXPECT_EQ(sheet.substr(0, sheet.find("\nHooping 1")),
              "Stitching sheet: 3 hoopings, 2 designs\n\nSpools to take out:\n"
              "  #c80000, no thread named (hoop files 1, 2, 3)\n"
              "  alignment marks: any contrasting thread, pulled out afterwards (hoop files 1, 2)\n"
              "  #0000c8, no thread named (hoop file 3)\n");
    // Each hooping: its counts, its jumps, the words for lining it up, its stops.
    for (const char *line :
         {"\nHooping 1 of 3: o.pes\n", "\nHooping 2 of 3: o-2.pes\n", "\nHooping 3 of 3: o-3.pes\n",
          "  Part 1 of 2 of wide.pcs.\n  The lines of the parts cut runs of the design's "
          "stitches: 1 at its right edge. Line those edges up with care",
          "  Next, hoop file 2 (o-2.pes): hoop the right edge next; "
          "the fabric moves 72.5 mm to the left in the hoop. Leave this part's last crosses in "
          "until part 2 (hoop file 2, o-2.pes) has lined up with them.\n",
          "  Part 2 of 2 of wide.pcs. It lines up with part 1 (hoop file 1, o.pes): hoop the "
          "fabric so that the crosses this file sews first fall on the crosses that part sewed.",
          "  Once this part has lined up, pull out the crosses of part 1 (hoop file 1, o.pes): no "
          "part after it needs them.\n",
          "(moves over 3 mm: not trimmed, so each is cut by hand)\n",
          "    1. #c80000, no thread named, a.pcs: 2 stitches\n"
          "       the machine shows Brother Red\n"
          "    2. #0000c8, no thread named, a.pcs: 2 stitches\n"}) {
        // Each piece is looked for anywhere in the sheet, so this loop does not check their order.
        EXPECT_NE(sheet.find(line), std::string::npos) << line << "\n" << sheet;
    }
    // The hoop files are the same with it as without.
    const RunResult without =
        run_tool(files, {"--hoop=100x100", "--split", "wide.pcs", "a.pcs", "-o", "o.pes"});
    // The second file is the one compared: it holds part 2 of wide.pcs, with the crosses that line
    // it up.
    EXPECT_EQ(r.file("o-2.pes"), without.file("o-2.pes"));
}

TEST(Sheet, IsGuardedLikeAPicture) {
    const struct {
        const char *name;
        std::vector<std::string> args;
        std::string refusal;
    } cases[] = {
        {"a design",
         {"a.pcs", "--sheet=a.pcs"},
         "a.pcs: it is the design a.pcs named on the command line"},
        {"a design read later",
         {"--sheet=b.pcs", "a.pcs", "b.pcs"},
         "b.pcs: it is the design b.pcs named on the command line"},
        {"the list",
         {"@list.txt", "--sheet=list.txt"},
         "list.txt: it is the list of arguments list.txt named on the command line"},
        {"the chart",
         {"--threads=t.csv", "a.pcs", "--sheet=t.csv"},
         "t.csv: it is the thread chart t.csv named on the command line"},
        {"a hoop file",
         {"-o", "o.pcs", "a.pcs", "--sheet=o.pcs"},
         "o.pcs: it is the hoop file o.pcs of this run"},
        {"a further hoop file",
         {"--hoop=15x25", "--copies=3", "a.pcs", "--sheet=pcsout-2.pcs"},
         "pcsout-2.pcs: it is the hoop file pcsout-2.pcs of this run"},
        {"a picture",
         {"a.pcs", "--preview=p.svg", "--sheet=./p.svg"},
         "./p.svg: it is the picture p.svg of this run"},
        {"a device", {"a.pcs", "--sheet=dev"}, "dev: not a regular file"},
        {"a locked file", {"a.pcs", "--sheet=locked.txt"}, "locked.txt: not allowed"},
    };
    std::map<std::string, std::string> given = files;
    given["t.csv"] = "brand,number,name,#rrggbb\nAcme,1,Red,#c80000\n";
    given["list.txt"] = "a.pcs\n";
    // The file has content of its own so that the comparison of the storage shows it was left as
    // it was.
    given["locked.txt"] = "mine";
    for (const auto &c : cases) {
        // The storage is prepared the same way for each case; only the last two name these paths.
        const RunResult r = run_tool(given, c.args, [](MemoryStorage &s) {
            s.special.insert("dev");
            s.locked.insert("locked.txt");
        });
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.out.find("Cannot create file: " + c.refusal + "\n"), std::string::npos)
            << c.name << "\n"
            << r.out;
        // Nothing of the run is put in place, and what was there stays.
        EXPECT_EQ(r.storage.files, given) << c.name;
    }
    // An empty name is refused before any design is read: the message and the usage text are the
    // whole output.
    const RunResult empty = run_tool(files, {"--sheet=", "a.pcs"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.out, "--sheet needs a file name: --sheet=FILE\n" + usage_text);
}

// An option for designs counts as used once a design after it takes it up. So --hoop=80x80 is not
// reported when a.pcs stands between it and --hoop=100x100, while --rotate=90 is when --rotate=180
// follows directly. Giving --split twice replaces nothing and is not reported.
TEST(UnusedOptions, AreSaidWithWhereTheyShouldStand) {
    const std::string after = " after the last design changes nothing: put it before the "
                              "designs it is for\n";
    const struct {
        std::vector<std::string> args;
        std::string lines; // every line of options no design used
        // It is 1 in the --split case alone: wide.pcs, 150 mm wide, stands before --split, so it
        // is not cut for the 100 mm hoop and nothing is placed.
        int status;
    } cases[] = {
        {{"a.pcs", "b.pcs", "--hoop=80x80"}, "--hoop=80x80" + after, 0},
        {{"a.pcs", "--copies=3"}, "--copies=3" + after, 0},
        {{"a.pcs", "--rotate=90"}, "--rotate=90" + after, 0},
        {{"--hoop=100x100", "a.pcs", "--arrange"}, "--arrange" + after, 0},
        {{"--hoop=100x100", "wide.pcs", "--split"}, "--split" + after, 1},
        {{"a.pcs", "--mirror"}, "--mirror" + after, 0},
        {{"a.pcs", "--no-split"}, "--no-split" + after, 0},
        {{"--no-turn", "a.pcs"},
         "--no-turn changes nothing: no design after it is arranged; put it with --arrange "
         "before the designs it is for\n",
         0},
        {{"--rotate=90", "--rotate=180", "a.pcs"},
         "--rotate=90 changes nothing: --rotate=180 follows it before the next design; put it "
         "before the designs it is for\n",
         0},
        {{"--hoop=80x80", "a.pcs", "--hoop=100x100", "--mirror", "--no-mirror", "b.pcs",
          "--copies=2"},
         "--mirror changes nothing: --no-mirror follows it before the next design; put it "
         "before the designs it is for\n--copies=2" +
             after,
         0},
        // Used by a design after it: nothing said.
        {{"--no-turn", "a.pcs", "--hoop=100x100", "--arrange", "b.pcs"}, "", 0},
        {{"--split", "--split", "a.pcs"}, "", 0},
        {{"--hoop=100x100", "a.pcs", "--", "--copies=2"}, "", 0},
        // The options of the whole run hold wherever they stand.
        {{"a.pcs", "--threads=t.csv", "--center", "--color-sort", "--no-trims", "--preview=p.svg",
          "--sheet=s.txt"},
         "",
         0},
    };
    std::map<std::string, std::string> given = files;
    given["t.csv"] = "brand,number,name,#rrggbb\nAcme,1,Red,#c80000\n";
    // After "--" this is a file name and not an option, so a design has to exist under it.
    given["--copies=2"] = small;
    for (const auto &c : cases) {
        const RunResult r = run_tool(given, c.args);
        // These cases have no name, so their last argument tells them apart in a failure.
        EXPECT_EQ(r.status, c.status) << c.args.back();
        std::string lines;
        for (std::size_t at = 0; at < r.out.size();) {
            // The one added keeps the newline in the line, so that the lines joined below match
            // the expected text exactly.
            const std::size_t end = r.out.find('\n', at) + 1;
            const std::string line = r.out.substr(at, end - at);
            // With position 0, rfind can match only at the start, so this leaves out lines that
            // begin with --no-trims. That option is for the whole run, and its own message is not
            // about where it stands.
            if (line.find("changes nothing") != std::string::npos &&
                line.rfind("--no-trims", 0) != 0) {
                lines += line;
            }
            at = end;
        }
        EXPECT_EQ(lines, c.lines) << c.args.back() << "\n" << r.out;
        // Said before the closing summary, and the run goes on to its end.
        if (!c.lines.empty()) {
            // Lines expected together are searched for as one block, so they must be printed one
            // right after the other. Cases that expect none are skipped, as an empty text is found
            // at 0 in any output.
            EXPECT_LT(r.out.find(c.lines), r.out.find("\no=")) << r.out;
        }
    }
}

} // namespace
