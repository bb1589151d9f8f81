// End-to-end runs of the real binary: each case is the files in a scratch
// directory, an argument list, and the expected report, status and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "binary_runner.h"
#include "pcs_fixture.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// These constants are initialised in the order they stand, so the colours must stay above the
// designs, and the designs above the merged file and the maps built from them.
const PaletteEntry red = rgb(200, 0, 0);
const PaletteEntry blue = rgb(0, 0, 200);

// The first record selects thread 0 and sews nothing, so the report counts 2 stitches for this
// design, and the merged files expected below do not hold that record.
const std::string a_design = design({red}, {color(0), stitch(0, 0), stitch(10, 10)}).bytes();
// This design has no colour record at all; its one thread still has to become a colour change once
// it follows another design.
const std::string b_design = design({blue}, {stitch(0, 0), stitch(5, 5)}).bytes();
// The second design starts where the first one's width ends: with a from x 0 to 10 and no spacing,
// b's stitches (0, 0) and (5, 5) land at (10, 0) and (15, 5). Its palette entry 0 becomes entry 1,
// hence color(1). The extra record at (10, 0) carries the needle from a's last point to b's first
// one.
const std::string ab_merged = merged({red, blue}, {stitch(0, 0), stitch(10, 10), color(1),
                                                   stitch(10, 0, 4), stitch(10, 0), stitch(15, 5)});
// The report's lines for a design that was read without trouble; the number is its stitch count.
// Most expected reports are sums of these and a summary, so their order shows the order in which
// the run did things.
const std::string a_lines = read_lines("a.pcs", 2);
const std::string b_lines = read_lines("b.pcs", 2);

// One run: what lies in the folder, what is typed, and what must come out. The report is compared
// whole, so a line too many fails as much as a missing one.
struct CliCase {
    const char *name;
    std::map<std::string, std::string> files; // before the run
    std::vector<std::string> args;
    std::string out;
    int status;
    std::map<std::string, std::string> after; // every file after the run
};

// The starting folder of most cases. A design that lies here but is not named in the arguments
// must take no part in the run.
const std::map<std::string, std::string> ab = {{"a.pcs", a_design}, {"b.pcs", b_design}};

// Takes the map by value and returns the altered copy, so the shared `ab` never changes. A name
// already present gets the new bytes; calls are nested to add several files.
std::map<std::string, std::string> with(std::map<std::string, std::string> files,
                                        const std::string &name, const std::string &bytes) {
    files[name] = bytes;
    return files;
}

// Runs a case in a scratch directory of its own and checks all it says.
void expect_run(const CliCase &c) {
    // Each case gets a fresh directory, so no file of one case can be met by the next, and the
    // cases can stand in any order.
    binary::ScratchDir dir;
    for (const auto &[name, bytes] : c.files) {
        dir.write(name, bytes);
    }
    binary::Result r = binary::run(dir.path, c.args);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    // Refusals and usage faults are expected in `out`, so standard error must stay empty for
    // failing runs as well.
    EXPECT_EQ(r.err, "") << c.name;
    const auto after = dir.files();
    // Equal counts, together with every expected name being found below, mean that the two sets of
    // names are the same. A temporary file left behind by the run would show up here.
    EXPECT_EQ(after.size(), c.after.size()) << c.name << ": a file too many or too few";
    for (const auto &[name, bytes] : c.after) {
        auto it = after.find(name);
        // Guards the use of `it` on the next line. A failure returns from this function alone, so
        // the caller's loop still goes on to its other cases.
        ASSERT_NE(it, after.end()) << c.name << ": " << name << " missing";
        EXPECT_BYTES(it->second, bytes) << c.name << ": " << name;
    }
}

TEST(Cli, RunsFromArgumentsToFiles) {
    // Arguments take effect from left to right, and the output is tried after the first design is
    // read but before the second. That is why the refused outputs expect a_lines without b_lines,
    // while the fault of a trailing -w comes after both. The status is 0 as soon as one design is
    // merged, even if another argument could not be opened, and 1 when nothing was placed. A run
    // that fails leaves an earlier output with its old bytes.
    const CliCase cases[] = {
        {"two designs",
         ab,
         {"a.pcs", "b.pcs"},
         a_lines + b_lines + summary("pcsout.pcs"),
         0,
         with(ab, "pcsout.pcs", ab_merged)},
        {"no argument", ab, {}, usage_text, 1, ab},
        {"nothing opens",
         {},
         {"x.pcs"},
         "Read file x.pcs\nCannot open x.pcs: no such file\n" + summary("pcsout.pcs") + usage_text,
         1,
         {}},
        {"a directory is no design",
         with(ab, "dir/a.pcs", a_design),
         {"dir", "a.pcs"},
         "Read file dir\nCannot open dir: a folder\n" + a_lines + summary("pcsout.pcs"),
         0,
         with(with(ab, "dir/a.pcs", a_design), "pcsout.pcs",
              merged({red}, {stitch(0, 0), stitch(10, 10)}))},
        {"format letter alone prints NUL",
         ab,
         {"a.pcs", "-f"},
         a_lines + summary("pcsout.pcs", 258048, 0, '\0'),
         0,
         with(ab, "pcsout.pcs", merged({red}, {stitch(0, 0), stitch(10, 10)}))},
        {"output in a missing directory",
         ab,
         {"-o", "nodir/out.pcs", "a.pcs", "b.pcs"},
         a_lines + "Cannot create file: nodir/out.pcs: no such folder\n",
         1,
         ab},
        {"output replaces an existing file",
         with(ab, "out.pcs", "old"),
         {"-oout.pcs", "a.pcs", "b.pcs"},
         a_lines + b_lines + summary("out.pcs"),
         0,
         with(ab, "out.pcs", ab_merged)},
        {"output named like a design is refused and the design kept",
         ab,
         {"-o", "a.pcs", "a.pcs", "b.pcs"},
         a_lines + "Cannot create file: a.pcs: it is the design a.pcs named on the command line\n",
         1,
         ab},
        {"output named like a later design is refused before it is read",
         ab,
         {"-o", "./b.pcs", "a.pcs", "b.pcs"},
         a_lines +
             "Cannot create file: ./b.pcs: it is the design b.pcs named on the command line\n",
         1,
         ab},
        {"output and picture named like the one design",
         ab,
         {"-o", "a.pcs", "a.pcs", "--preview=a.pcs"},
         a_lines + "Cannot create file: a.pcs: it is the design a.pcs named on the command line\n",
         1,
         ab},
        {"usage fault keeps the old output",
         with(ab, "pcsout.pcs", "old"),
         {"a.pcs", "b.pcs", "-w"},
         a_lines + b_lines + "Missing value for -w\n" + usage_text,
         1,
         with(ab, "pcsout.pcs", "old")},
        {"no stitches keeps the old output",
         {{"c.pcs", design({red, blue}, {color(1)}).bytes()}, {"pcsout.pcs", "old"}},
         {"c.pcs"},
         read_lines("c.pcs", 0) + summary("pcsout.pcs") + nothing_placed,
         1,
         {{"c.pcs", design({red, blue}, {color(1)}).bytes()}, {"pcsout.pcs", "old"}}},
        {"only invalid files: status 1, no output",
         {{"bad.pcs", "junk"}},
         {"bad.pcs"},
         "Read file bad.pcs\nbad.pcs is not a valid .pcs file\n" + summary("pcsout.pcs") +
             nothing_placed,
         1,
         {{"bad.pcs", "junk"}}},
    };
    for (const CliCase &c : cases) {
        expect_run(c);
    }
}

// A run killed while its files took their names leaves earlier files under
// names of the tool's own: a later run that writes into their folder names
// each one and what to do, and touches none.
TEST(Cli, OldCopiesLeftAsideAreNamedWhereTheRunWrites) {
    // The name that the old copy had stands between the prefix .hoopjoin-old- and the last hyphen.
    // The name itself may hold hyphens: .hoopjoin-old-out-2.pcs-Ab12Cd gives out-2.pcs, not out.
    const std::string copy = ".hoopjoin-old-pcsout.pcs-Ab12Cd";
    const std::string in_sub = "sub/.hoopjoin-old-out-2.pcs-Ab12Cd";
    // Here the ending follows the prefix directly, so there is no name to give back, and the
    // report must word its advice without one.
    const std::string nameless = ".hoopjoin-old-Ab12Cd";
    // Builds the expected notice. Both paths carry the folder as it was typed for the output, so a
    // copy in sub is said to hold sub/out-2.pcs and the advice works from where the run was
    // started.
    const auto line = [](const std::string &path, const std::string &was) {
        return "Left by a killed run: " + path + " holds " + was +
               " as it was before that run; rename it to that name to have it back, or "
               "delete it\n";
    };
    // Every case ends with status 0 and the old copy still holding its bytes: the notice is only a
    // notice. It follows the summary, and depends on the folder written to, not on the name
    // written: out-2.pcs is named although this run makes only out.pcs. Without "old-" after the
    // prefix, a file is not reported.
    const CliCase cases[] = {
        {"an old copy where the run writes",
         with(ab, copy, "older"),
         {"a.pcs", "b.pcs"},
         a_lines + b_lines + summary("pcsout.pcs") + line(copy, "pcsout.pcs"),
         0,
         with(with(ab, copy, "older"), "pcsout.pcs", ab_merged)},
        {"one of another hoop's name in the folder of the output",
         with(ab, in_sub, "older"),
         {"-o", "sub/out.pcs", "a.pcs", "b.pcs"},
         a_lines + b_lines + summary("sub/out.pcs") + line(in_sub, "sub/out-2.pcs"),
         0,
         with(with(ab, in_sub, "older"), "sub/out.pcs", ab_merged)},
        {"one whose name had no room for the name it stood under",
         with(ab, nameless, "older"),
         {"a.pcs", "b.pcs"},
         a_lines + b_lines + summary("pcsout.pcs") + "Left by a killed run: " + nameless +
             " holds an earlier file of its folder, whose name it had no room for; delete it "
             "once it is not needed\n",
         0,
         with(with(ab, nameless, "older"), "pcsout.pcs", ab_merged)},
        {"one in a folder the run does not write to",
         with(ab, "sub/" + copy, "older"),
         {"a.pcs", "b.pcs"},
         a_lines + b_lines + summary("pcsout.pcs"),
         0,
         with(with(ab, "sub/" + copy, "older"), "pcsout.pcs", ab_merged)},
        {"an unfinished file is no old copy",
         with(ab, ".hoopjoin-Ab12Cd", "part"),
         {"a.pcs", "b.pcs"},
         a_lines + b_lines + summary("pcsout.pcs"),
         0,
         with(with(ab, ".hoopjoin-Ab12Cd", "part"), "pcsout.pcs", ab_merged)},
    };
    for (const CliCase &c : cases) {
        expect_run(c);
    }
}

// Runs the same arguments twice, with and without a picture, and uses the plain run as the measure
// for the other, so the expected bytes need not be spelled out.
TEST(Cli, PreviewLeavesReportAndMergedFileAsTheyAre) {
    // The variable `with` hides the helper function of that name for the rest of this test.
    binary::ScratchDir plain, with;
    for (const binary::ScratchDir *dir : {&plain, &with}) {
        dir->write("a.pcs", a_design);
        dir->write("b.pcs", b_design);
    }
    binary::Result p = binary::run(plain.path, {"-w", "1", "a.pcs", "b.pcs"});
    binary::Result w = binary::run(with.path, {"-w", "1", "--preview=pic.svg", "a.pcs", "b.pcs"});
    EXPECT_EQ(w.status, p.status);
    // The picture run adds a closing part to its report. With that part removed the two reports
    // must be equal; the next check makes sure that the part was there.
    EXPECT_EQ(closing_removed(w.out), p.out);
    EXPECT_NE(w.out.find("\nThread list: the picture "), std::string::npos) << w.out;
    EXPECT_BYTES(with.read("pcsout.pcs"), plain.read("pcsout.pcs"));
    const std::string svg = with.read("pic.svg");
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the XML declaration.
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    // The closing tag and its newline are 7 characters. A picture shorter than that makes the
    // start position wrap round, and substr then throws, which fails the test.
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    // The two designs, the merged file and the picture, and no temporary file beside them.
    EXPECT_EQ(with.files().size(), 4u);
}

// The picture shows each merged file as it was written, its palette filled
// in last included, whether the file is small or many blocks long: every
// stitch of the file, in order, in the colour of its thread.
TEST(Cli, EachPictureShowsItsMergedFileAsWritten) {
    // A zigzag in which no two stitches share a point: x swaps between 0 and 9000 while y climbs
    // by 7, up to (9000, 20993) for k = 2999. A stitch lost, doubled or out of order anywhere
    // changes the path text.
    std::vector<StitchRecord> many{color(0)};
    for (std::int32_t k = 0; k < 3000; ++k) {
        many.push_back(stitch(k % 2 ? 9000 : 0, 7 * k));
    }
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"a file of one block",
         design({rgb(200, 30, 40)}, {color(0), stitch(0, 0), stitch(90, 60), stitch(-40, 120)})
             .bytes()},
        {"a file of many blocks", design({rgb(200, 30, 40)}, many).bytes()},
    };
    for (const auto &c : cases) {
        binary::ScratchDir dir;
        dir.write("d.pcs", c.bytes);
        const binary::Result r =
            binary::run(dir.path, {"--hoop=100x100", "--preview=p.svg", "-o", "m.pcs", "d.pcs"});
        // Must stop the test on failure, since the files read next exist only after a run that
        // succeeded.
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.out << r.err;
        // What the picture should show is worked out from the merged file and not from the design,
        // because merging may move the stitches.
        const std::string merged = dir.read("m.pcs"), svg = dir.read("p.svg");
        std::string expected;
        // Walks the records between the header and the trailer. The trailer's size is added on the
        // left, not taken from the file's size, so a file that is too short ends the loop at once
        // instead of wrapping to a huge bound.
        for (std::size_t at = pcs::merged_header_size; at + pcs::trailer_size < merged.size();
             at += pcs::record_size) {
            const StitchRecord rec =
                decode_record(reinterpret_cast<const unsigned char *>(merged.data()) + at);
            // Colour changes and other commands draw nothing. The first stitch opens the path with
            // M and later ones add L, so a record at (90, 60) adds " L90 -60". The y is negated
            // because SVG counts it downwards, and widened first so that the lowest 32-bit value
            // can be negated too.
            if (rec.command == pcs::command_stitch) {
                expected += (expected.empty() ? "M" : " L") + std::to_string(rec.x) + " " +
                            std::to_string(-std::int64_t{rec.y});
            }
        }
        // The thread rgb(200, 30, 40) is c8, 1e, 28 in hex. Both designs use this one thread, so a
        // single path has to hold all of their stitches.
        const std::size_t path = svg.find("<path stroke=\"#c81e28\" d=\"");
        ASSERT_NE(path, std::string::npos) << c.name;
        // Looks for the d attribute from the start of this path, then takes what stands between
        // its two quotes. Starting at the path and asking for " d=" steps over the quotes of the
        // stroke attribute.
        const std::size_t from = svg.find('"', svg.find(" d=", path)) + 1;
        EXPECT_EQ(svg.substr(from, svg.find('"', from) - from), expected) << c.name;
    }
}

TEST(Cli, PictureNeverReplacesTheMergedFileOrADesignOfTheRun) {
    // The run fails, and no file of it takes its place, the merged file neither.
    const struct {
        const char *name;
        // The output must stay the first option, as "-o" and its value: the check below takes
        // args[1] as the name in the summary.
        std::vector<std::string> args;
        // The picture's name exactly as typed. The refusal repeats it in that form, while `why`
        // names the other file as it was given.
        const char *picture;
        const char *why;
        std::map<std::string, std::string> after;
    } cases[] = {
        {"the merged file",
         {"-o", "out.pcs", "a.pcs", "--preview=./out.pcs"},
         "./out.pcs",
         "it is the hoop file out.pcs of this run",
         {{"a.pcs", a_design}}},
        {"a design by its name",
         {"-o", "out.pcs", "--preview=a.pcs", "a.pcs"},
         "a.pcs",
         "it is the design a.pcs named on the command line",
         {{"a.pcs", a_design}}},
        {"a design by another name",
         {"-o", "out.pcs", "a.pcs", "--preview=sub/../a.pcs"},
         "sub/../a.pcs",
         "it is the design a.pcs named on the command line",
         {{"a.pcs", a_design}}},
    };
    for (const auto &c : cases) {
        binary::ScratchDir dir;
        dir.write("a.pcs", a_design);
        // The path sub/../a.pcs leads to the design only if sub exists. The folder stays empty, so
        // it does not appear among the files compared at the end.
        fs::create_directory(fs::path(dir.path) / "sub");
        binary::Result r = binary::run(dir.path, c.args);
        EXPECT_EQ(r.status, 1) << c.name;
        // A picture is refused later than a hoop file is: the summary has been printed by then.
        // The merged file is still missing from `after`, since the files of a run take their names
        // together or not at all.
        EXPECT_EQ(closing_removed(r.out), a_lines + summary(c.args[1]) + "Cannot create file: " +
                                              c.picture + ": " + c.why + "\n")
            << c.name;
        EXPECT_EQ(dir.files(), c.after) << c.name;
    }
}

TEST(Cli, PictureNeverReplacesADesignThroughALink) {
    binary::ScratchDir dir;
    dir.write("a.pcs", a_design);
    // The target is relative to the folder of the link, so it names the a.pcs beside it.
    fs::create_symlink("a.pcs", fs::path(dir.path) / "link.svg");
    // A hard link is a second name for the same file, with no link to follow. Comparing resolved
    // paths would not tell that it is the design; the identity of the file on the disk does.
    ASSERT_EQ(link((dir.path + "/a.pcs").c_str(), (dir.path + "/hard.svg").c_str()), 0);
    // Both runs share one directory. This works because each must be refused and leave everything
    // as it was.
    for (const char *picture : {"link.svg", "hard.svg"}) {
        binary::Result r =
            binary::run(dir.path, {"-o", "out.pcs", "a.pcs", std::string("--preview=") + picture});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(closing_removed(r.out),
                  a_lines + summary("out.pcs") + "Cannot create file: " + picture +
                      ": it is the design a.pcs named on the command line\n");
        // Through either link, a write in place would show in these bytes.
        EXPECT_EQ(dir.read("a.pcs"), a_design) << picture;
        EXPECT_TRUE(fs::is_symlink(fs::path(dir.path) / "link.svg"));
    }
}

// No file the user gave, nor a file the run made, is written over under
// another name: the list of arguments, a list that names itself as the
// output, and two hoop files or two pictures that one link makes one file.
// The run fails before any file takes its name, and every file is as it was.
TEST(Cli, NoFileTheUserGaveOrTheRunMadeIsWrittenOverThroughALinkOrAnotherName) {
    constexpr std::int32_t mm = pcs::units_per_mm;
    // 60 mm square: one a hoop of 80 x 80 mm.
    const std::string big =
        design({red}, {color(0), stitch(0, 0), stitch(60 * mm, 60 * mm)}).bytes();
    const struct {
        const char *name;
        std::map<std::string, std::string> files;
        // Links are made before the run, when their targets do not exist yet. Thus o-2.pcs and
        // o.pcs become one file only through what the run itself writes.
        std::vector<std::pair<std::string, std::string>> links; // name, what it points to
        // A list holds one argument a line, so a list can bring in the -o that names the list
        // itself. In the cases with two designs of 60 mm, both side by side would need 120 mm of
        // an 80 mm hoop, so the second goes to a further file, whose name gets -2 before its
        // ending.
        std::vector<std::string> args;
        // The end of the report, from its last refusal on, so that nothing may follow it. What
        // comes before differs from case to case and is not compared.
        std::string refusal;
    } cases[] = {
        {"the list as the hoop file",
         {{"a.pcs", a_design}, {"list.pcs", "a.pcs\n"}},
         {},
         {"-o", "list.pcs", "@list.pcs"},
         "Cannot create file: list.pcs: it is the list of arguments list.pcs named on the command "
         "line\n"},
        {"the list as the picture",
         {{"a.pcs", a_design}, {"list.txt", "a.pcs\n"}},
         {},
         {"-o", "out.pcs", "--preview=list.txt", "@list.txt"},
         "Cannot create file: list.txt: it is the list of arguments list.txt named on the command "
         "line\n"},
        {"a list that names itself as the hoop file",
         {{"a.pcs", a_design}, {"list.pcs", "-o\n./list.pcs\na.pcs\n"}},
         {},
         {"@list.pcs"},
         "Cannot create file: ./list.pcs: it is the list of arguments list.pcs named on the "
         "command line\n"},
        {"the chart as the picture",
         {{"a.pcs", a_design}, {"threads.csv", "brand,number,name,color\nAcme,1,Red,#c80000\n"}},
         {},
         {"-o", "out.pcs", "--threads=threads.csv", "--preview=./threads.csv", "a.pcs"},
         "Cannot create file: ./threads.csv: it is the thread chart threads.csv named on the "
         "command line\n"},
        {"two hoop files one through a link",
         {{"a.pcs", big}, {"b.pcs", big}},
         {{"o-2.pcs", "o.pcs"}},
         {"--hoop=80x80", "-o", "o.pcs", "a.pcs", "b.pcs"},
         "Cannot create file: o-2.pcs: it is the hoop file o.pcs of this run\n"},
        {"two pictures one through a link",
         {{"a.pcs", big}, {"b.pcs", big}},
         {{"p-2.svg", "p.svg"}},
         {"--hoop=80x80", "-o", "o.pcs", "--preview=p.svg", "a.pcs", "b.pcs"},
         "Cannot create file: p-2.svg: it is the picture p.svg of this run\n"},
        {"two PES hoop files one through a link",
         {{"a.pcs", big}, {"b.pcs", big}},
         {{"o-2.pes", "o.pes"}},
         {"--hoop=80x80", "-o", "o.pes", "a.pcs", "b.pcs"},
         "Cannot create file: o-2.pes: it is the hoop file o.pes of this run\n"},
    };
    for (const auto &c : cases) {
        binary::ScratchDir dir;
        for (const auto &[name, bytes] : c.files) {
            dir.write(name, bytes);
        }
        for (const auto &[name, target] : c.links) {
            fs::create_symlink(target, fs::path(dir.path) / name);
        }
        const binary::Result r = binary::run(dir.path, c.args);
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
        // If there is no refusal, the whole report is compared instead, so the failure message
        // shows what the run did say.
        const std::size_t at = r.out.rfind("Cannot create file: ");
        EXPECT_EQ(at == std::string::npos ? r.out : r.out.substr(at), c.refusal) << c.name;
        // Comparing with the files given at the start covers both halves of the rule: none was
        // altered, and no hoop file or picture was added.
        EXPECT_EQ(dir.files(), c.files) << c.name;
        for (const auto &[name, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(fs::path(dir.path) / name)) << c.name;
        }
    }
}

// Designs that cannot be opened are passed over, and the run goes on with the rest: a.pcs is still
// merged and the status is 0.
TEST(Cli, DesignPathsThatAreNoRegularFileCannotBeOpened) {
    binary::ScratchDir dir;
    dir.write("a.pcs", a_design);
    ASSERT_EQ(mkfifo((dir.path + "/fifo.pcs").c_str(), 0600), 0);
    // Nothing ever writes to the FIFO: opening it for reading must not wait.
    binary::Result r = binary::run(dir.path, {"fifo.pcs", "/dev/null", "a.pcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Read file fifo.pcs\nCannot open fifo.pcs: not a regular file\n"
                     "Read file /dev/null\nCannot open /dev/null: not a regular file\n" +
                         a_lines + summary("pcsout.pcs"));
}

TEST(Cli, OutputThatIsADirectoryIsRefusedAtCreation) {
    binary::ScratchDir dir;
    dir.write("a.pcs", a_design);
    fs::create_directory(fs::path(dir.path) / "out.pcs");
    binary::Result r = binary::run(dir.path, {"-o", "out.pcs", "a.pcs"});
    EXPECT_EQ(r.status, 1);
    // The report ends with the refusal and has no summary, since the output is checked before the
    // merge is finished.
    EXPECT_EQ(r.out, a_lines + "Cannot create file: out.pcs: not a regular file\n");
    EXPECT_TRUE(fs::is_directory(fs::path(dir.path) / "out.pcs"));
    // Only a.pcs is counted, as a directory is not a regular file. A temporary file left by the
    // refused run would make it two.
    EXPECT_EQ(dir.files().size(), 1u);
}

// A FIFO, a device or a link to one is never turned into a regular file:
// neither by the merged file, nor by a hoop file, nor by the picture.
TEST(Cli, NothingButARegularFileIsReplaced) {
    const std::int32_t ninety = 90 * pcs::units_per_mm;
    // Two designs of 90 mm cannot share a hoop of 100 x 100 mm, so naming this one twice makes the
    // run need x-2.pcs, which is a link to the FIFO.
    const Design big = design({red}, {stitch(0, 0), stitch(ninety, ninety)});
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string refused; // the name refused, after the lines of the designs
        bool after_summary;
    };
    const Case cases[] = {
        {"a FIFO as the merged file", {"-o", "fifo", "a.pcs"}, "fifo", false},
        {"a link to a FIFO as the merged file", {"-o", "link", "a.pcs"}, "link", false},
        {"a link to a FIFO as a further hoop file",
         {"--hoop=100x100", "-o", "x.pcs", "big.pcs", "big.pcs"},
         "x-2.pcs",
         false},
        {"a FIFO as the picture", {"a.pcs", "--preview=fifo"}, "fifo", true},
    };
    for (const Case &c : cases) {
        binary::ScratchDir dir;
        dir.write("a.pcs", a_design);
        dir.write("big.pcs", big.bytes());
        ASSERT_EQ(mkfifo((dir.path + "/fifo").c_str(), 0600), 0);
        // Links to a FIFO of the test's own: a fault here never reaches the
        // machine's devices.
        fs::create_symlink("fifo", fs::path(dir.path) / "link");
        // The link stands there in every case, though only the run with two hoops comes to that
        // name; the others must leave it alone as well.
        fs::create_symlink("fifo", fs::path(dir.path) / "x-2.pcs");
        binary::Result r = binary::run(dir.path, c.args);
        EXPECT_EQ(r.status, 1) << c.name;
        const std::string line = "Cannot create file: " + c.refused + ": not a regular file\n";
        // Looks for the one line rather than comparing the report, since the lines before it
        // depend on the case.
        EXPECT_NE(r.out.find(line), std::string::npos) << c.name << "\n" << r.out;
        // The FIFO must still be one, and the links must still be links: a file renamed over any
        // of these names would have replaced it.
        EXPECT_EQ(fs::status(fs::path(dir.path) / "fifo").type(), fs::file_type::fifo) << c.name;
        EXPECT_TRUE(fs::is_symlink(fs::path(dir.path) / "link")) << c.name;
        EXPECT_TRUE(fs::is_symlink(fs::path(dir.path) / "x-2.pcs")) << c.name;
    }
}

// On a folder that keeps case, S2.PCS is another file than the design s2.pcs,
// whether or not it exists yet.
TEST(Cli, ANameThatDiffersInCaseIsAnotherFileWhereTheFolderKeepsCase) {
    // This needs a temporary directory that keeps case. On one that does not, both names below
    // would reach a single file, which cannot hold two contents.
    binary::ScratchDir dir;
    dir.write("s2.pcs", a_design);
    binary::Result r = binary::run(dir.path, {"-o", "S2.PCS", "s2.pcs"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.read("s2.pcs"), a_design);
    EXPECT_EQ(dir.read("S2.PCS"), merged({red}, {stitch(0, 0), stitch(10, 10)}));
}

// What the disk says of a name that cannot be read, after "Cannot open".
TEST(Cli, OpenRefusalsSayWhatTheDiskSays) {
    binary::ScratchDir dir;
    dir.write("a.pcs", a_design);
    fs::create_directory(fs::path(dir.path) / "sub");
    // The cases tell a missing file from a missing folder on the way to it. In a.pcs/x.pcs the
    // folder's place is taken by a regular file, which is reported as no folder too. Lists of
    // arguments and thread charts are refused in the same words as designs.
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"a.pcs", "nodir/x.pcs"}, "Cannot open nodir/x.pcs: no such folder\n"},
        {{"a.pcs", "sub/x.pcs"}, "Cannot open sub/x.pcs: no such file\n"},
        {{"a.pcs", "sub"}, "Cannot open sub: a folder\n"},
        {{"a.pcs", "a.pcs/x.pcs"}, "Cannot open a.pcs/x.pcs: no such folder\n"},
        {{"@nodir/list.txt"}, "Cannot open nodir/list.txt: no such folder\n"},
        {{"--threads=nodir/c.csv", "a.pcs"}, "Cannot open nodir/c.csv: no such folder\n"},
    };
    for (const auto &c : cases) {
        // The directory is shared by all cases, so an output of an earlier case may lie in it.
        // Only the refusal is looked for, not the status, which differs between cases that have a
        // design to merge and the one that has none.
        const binary::Result r = binary::run(dir.path, c.args);
        EXPECT_NE(r.out.find(c.line), std::string::npos) << c.line << r.out;
    }
}

TEST(Cli, ReadOnlyFileIsNotAllowedToBeRead) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "running as root, where file permissions do not bind";
    }
    binary::ScratchDir dir;
    dir.write("a.pcs", a_design);
    dir.write("locked.pcs", a_design);
    // No permission bit is left, so the owner cannot open the file for reading either. The other
    // design is merged all the same.
    fs::permissions(fs::path(dir.path) / "locked.pcs", fs::perms::none);
    const binary::Result r = binary::run(dir.path, {"a.pcs", "locked.pcs"});
    fs::permissions(fs::path(dir.path) / "locked.pcs", fs::perms::owner_all);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, a_lines + "Read file locked.pcs\nCannot open locked.pcs: not allowed\n" +
                         summary("pcsout.pcs"));
}

TEST(Cli, ReadOnlyDirectoryRefusesTheOutput) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "running as root, where directory permissions do not bind";
    }
    binary::ScratchDir dir;
    dir.write("a.pcs", a_design);
    fs::create_directory(fs::path(dir.path) / "ro");
    dir.write("ro/out.pcs", "old");
    // With read and execute alone, the folder can be listed and entered, but no name in it can be
    // made, replaced or removed. The refusal therefore comes from the folder, and the old output
    // inside keeps its bytes.
    fs::permissions(fs::path(dir.path) / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    binary::Result r = binary::run(dir.path, {"-o", "ro/out.pcs", "a.pcs"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, a_lines + "Cannot create file: ro/out.pcs: not allowed\n");
    EXPECT_EQ(dir.read("ro/out.pcs"), "old");
}

TEST(Cli, NewOutputGetsThePermissionsOfAPlainCreate) {
    // A plain create asks for 0666 and the mask takes bits away: 022 gives 0644, 077 gives 0600
    // and 0 gives 0666. A file left at 0600 would pass under 077 alone.
    for (int mask : {022, 077, 0}) {
        binary::ScratchDir dir;
        dir.write("a.pcs", a_design);
        // The -1 sets no limit on the file size; only the mask matters here.
        binary::Result r = binary::run(dir.path, {"a.pcs"}, binary::Limits{-1, mask});
        ASSERT_EQ(r.status, 0);
        struct stat st;
        ASSERT_EQ(stat((dir.path + "/pcsout.pcs").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, static_cast<unsigned>(0666 & ~mask)) << "umask " << mask;
    }
}

TEST(Cli, ReplacedOutputKeepsItsPermissions) {
    const struct {
        mode_t before;
        int mask;
    } cases[] = {{0600, 022}, {0640, 077}, {0664, 022}};
    for (const auto &c : cases) {
        binary::ScratchDir dir;
        dir.write("a.pcs", a_design);
        dir.write("pcsout.pcs", "old");
        // Set by chmod, which the test's own mask does not touch, so the mode before the run is
        // exact.
        ASSERT_EQ(chmod((dir.path + "/pcsout.pcs").c_str(), c.before), 0);
        binary::Result r = binary::run(dir.path, {"a.pcs"}, binary::Limits{-1, c.mask});
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(dir.read("pcsout.pcs"), merged({red}, {stitch(0, 0), stitch(10, 10)}));
        struct stat st;
        ASSERT_EQ(stat((dir.path + "/pcsout.pcs").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.before) << std::oct << c.before;
    }
}

TEST(Cli, OutputThroughALinkIsWrittenWhereTheLinkPoints) {
    binary::ScratchDir dir;
    dir.write("a.pcs", a_design);
    dir.write("real/target.pcs", "old");
    // The target is relative to the link's folder. The run has to follow the link and replace
    // target.pcs; replacing the name it was given would turn the link into a regular file and
    // leave the old bytes in place.
    fs::create_symlink("real/target.pcs", fs::path(dir.path) / "link.pcs");
    binary::Result r = binary::run(dir.path, {"-o", "link.pcs", "a.pcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::is_symlink(fs::path(dir.path) / "link.pcs"));
    EXPECT_EQ(dir.read("real/target.pcs"), merged({red}, {stitch(0, 0), stitch(10, 10)}));
}

TEST(Cli, ExampleDesignsMergeIntoTwoRows) {
    binary::ScratchDir dir;
    // The macro must be a string literal supplied by the build, as it is joined to the next
    // literal at compile time. The run starts in the scratch directory, so the examples are named
    // by this path in front.
    const std::string examples = HOOPJOIN_SOURCE_DIR "/examples/";
    std::vector<std::string> args{"-s", "5", "-o", "demo.pcs"};
    for (const char *name : {"star", "heart", "frame", "flower", "moon"}) {
        args.push_back(examples + name + ".pcs");
    }
    binary::Result r = binary::run(dir.path, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("skipped"), std::string::npos);
    // The spacing given as 5 appears in the file's own units: 5 x 1536 = 7680.
    EXPECT_NE(r.out.find("o=demo.pcs, w=258048, s=7680 f=t\n"), std::string::npos);
    const std::string out = dir.read("demo.pcs");
    // The loop below reads the palette through a raw pointer, so a file without a full header must
    // stop the test here.
    ASSERT_GT(out.size(), pcs::merged_header_size);
    // The merged palette: star red and yellow, heart pink (its red is shared),
    // frame blue and green, flower orange (its green is shared), moon silver.
    int used = 0;
    for (int i = 0; i < pcs::palette_size; ++i) {
        const unsigned char *e =
            reinterpret_cast<const unsigned char *>(out.data()) + pcs::palette_offset + 4 * i;
        // An entry is four bytes, of which the first three are the colour. Entries not in use are
        // zero there, so a pure black thread would not be counted; none of the examples may bring
        // one in without changing this test.
        used += (e[0] | e[1] | e[2]) != 0;
    }
    // Two from the star, one from the heart, two from the frame and one each from the flower and
    // the moon. A shared colour that was stored twice would raise the count.
    EXPECT_EQ(used, 7);
}

TEST(Cli, MergesDesignsOfMixedFormats) {
    binary::ScratchDir dir;
    const std::string examples = HOOPJOIN_SOURCE_DIR "/examples/";
    // A JEF file begins with the offset of its stitches, low byte first: 0x74 is 116, the 4 bytes
    // here and the 0x70 zeros after them. One stitch follows and then the file stops without an
    // end mark, so the stitch is kept and the report says that it ends early. The length 4 is
    // given because the literal holds NUL bytes.
    dir.write("cut.jef", std::string("\x74\0\0\0", 4) + std::string(0x70, '\0') + "\x01\x01");
    // The format is taken from the ending of the name, whatever its case, so this text is read as
    // VP3 and refused as such without failing the run.
    dir.write("bad.VP3", "not a vp3 file");
    binary::Result r =
        binary::run(dir.path, {"-s", "5", "-o", "hoop.pcs", examples + "leaf.dst", "cut.jef",
                               "bad.VP3", examples + "sun.pes", examples + "heart.pcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Read file " + examples + "leaf.dst\nDST design\nStitches=68\n" +
                         "Read file cut.jef\nJEF design\nStitches=1\n" +
                         "cut.jef ends early, after 1 stitch\n" +
                         "Read file bad.VP3\nVP3 design\nbad.VP3 is not a valid .vp3 file\n" +
                         "Read file " + examples + "sun.pes\nPES design\nStitches=89\n" +
                         read_lines(examples + "heart.pcs", 132) +
                         summary("hoop.pcs", 258048, 7680));
    const std::string out = dir.read("hoop.pcs");
    ASSERT_GT(out.size(), pcs::merged_header_size);
    // The count expected next is 68 + 1 + 89 + 1 + 132 = 291: the stitches of the four designs and
    // the one added jump. Colour changes are not part of it.
    const auto *p = reinterpret_cast<const unsigned char *>(out.data());
    // One jump more: the heart starts with a stitch away from the sun's last.
    EXPECT_EQ(read_u16le(p + pcs::merged_count_offset), 68 + 1 + 89 + 1 + 132);
    // The leaf's two made-up threads, the JEF's own made-up one after them
    // (its table being empty; another file, so another thread), the sun's PEC
    // yellow and orange, and the heart's red, which it starts with, and pink.
    const char *expected[] = {"e6194b", "3cb44b", "4363d8", "ffff00", "feba35", "c81e28", "ffaabe"};
    std::vector<std::string> palette;
    for (int i = 0; i < 7; ++i) {
        // Six hex digits and the closing NUL need 7 bytes, so the text is never cut.
        char hex[8];
        const unsigned char *e = p + pcs::palette_offset + 4 * i;
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", e[0], e[1], e[2]);
        palette.push_back(hex);
    }
    // Compares the order as well as the colours: designs add their threads in the order they are
    // merged.
    EXPECT_EQ(palette, std::vector<std::string>(std::begin(expected), std::end(expected)));
    // The merged file is a PCS design like any other.
    binary::Result again = binary::run(dir.path, {"-o", "again.pcs", "hoop.pcs"});
    // The count read back is the 291 of the header, so the added jump is now reported among the
    // stitches.
    EXPECT_EQ(again.out, read_lines("hoop.pcs", 291) + summary("again.pcs"));
}

} // namespace
