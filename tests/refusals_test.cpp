// Each "Cannot open" and "Cannot create file" says why, after its fixed
// words, for the files held in memory.
#include <gtest/gtest.h>

#include <functional>

#include "pcs_fixture.h"
#include "run_fixture.h"

using namespace fixture;

namespace {

// Runs the whole tool once for each row of a table, against files held in memory, and looks for
// one exact refusal line in its output and for the exit status. A row gives the arguments and a
// function that changes the storage before the run. Rows are independent, as every run builds its
// own storage. This design, one red thread and two stitches, is the readable input the rows share.
const std::string a_design =
    design({rgb(200, 0, 0)}, {color(0), stitch(0, 0), stitch(10, 10)}).bytes();
const std::string chart = "brand,number,name,#rrggbb\nAcme,1,Red,#c80000\n";

struct RefusalCase {
    const char *name;
    std::vector<std::string> args;
    // Called once the shared files are in place and before the tool starts, so it can add files as
    // well as lock names.
    std::function<void(MemoryStorage &)> prepare;
    std::string line; // the whole line of the refusal
    // 0 where a design is refused, each time with a.pcs named beside it; 1 where a list, a chart
    // or an output is.
    int status;
};

TEST(Refusals, SayWhyAfterTheFixedWords) {
    // A row with nothing to prepare still needs a callable, since run_tool calls it without a
    // check and an empty std::function would throw.
    const auto nothing = [](MemoryStorage &) {};
    const RefusalCase cases[] = {
        {"a design that is not there",
         {"x.pcs", "a.pcs"},
         nothing,
         "Cannot open x.pcs: no such file",
         0},
        {"a design in a folder that is not there",
         {"a.pcs", "nodir/x.pcs"},
         nothing,
         "Cannot open nodir/x.pcs: no such folder",
         0},
        {"a design in a folder that is there",
         {"a.pcs", "dir/x.pcs"},
         nothing,
         "Cannot open dir/x.pcs: no such file",
         0},
        {"a folder named as a design", {"dir", "a.pcs"}, nothing, "Cannot open dir: a folder", 0},
        {"a design that may not be read",
         {"a.pcs", "secret.pcs"},
         [](MemoryStorage &s) { s.locked.insert("secret.pcs"); },
         "Cannot open secret.pcs: not allowed",
         0},
        {"a device named as a design",
         {"a.pcs", "dev"},
         [](MemoryStorage &s) { s.special.insert("dev"); },
         "Cannot open dev: not a regular file",
         0},
        {"a list that is not there",
         {"@list.txt", "a.pcs"},
         nothing,
         "Cannot open list.txt: no such file",
         1},
        {"a list in a folder that is not there",
         {"@nodir/list.txt"},
         nothing,
         "Cannot open nodir/list.txt: no such folder",
         1},
        {"a chart that is not there",
         {"--threads=chart.csv", "a.pcs"},
         nothing,
         "Cannot open chart.csv: no such file",
         1},
        {"a chart that may not be read",
         {"--threads=mine.csv", "a.pcs"},
         [](MemoryStorage &s) {
             s.files["mine.csv"] = chart;
             s.locked.insert("mine.csv");
         },
         "Cannot open mine.csv: not allowed",
         1},
        {"a hoop file that may not be written",
         {"-o", "out.pcs", "a.pcs"},
         [](MemoryStorage &s) { s.locked.insert("out.pcs"); },
         "Cannot create file: out.pcs: not allowed",
         1},
        {"a hoop file named as a folder",
         {"-o", "dir", "a.pcs"},
         nothing,
         "Cannot create file: dir: a folder",
         1},
        {"a hoop file of another format that may not be written",
         {"-o", "out.dst", "a.pcs"},
         [](MemoryStorage &s) { s.locked.insert("out.dst"); },
         "Cannot create file: out.dst: not allowed",
         1},
        {"a picture that may not be written",
         {"--preview=p.svg", "a.pcs"},
         [](MemoryStorage &s) { s.locked.insert("p.svg"); },
         "Cannot create file: p.svg: not allowed",
         1},
    };
    for (const RefusalCase &c : cases) {
        // The storage is given no folders as such: "dir" is one only because dir/b.pcs lies in it,
        // and "nodir" is none because no name begins with it.
        const RunResult r =
            run_tool({{"a.pcs", a_design}, {"dir/b.pcs", a_design}}, c.args, c.prepare);
        EXPECT_EQ(r.status, c.status) << c.name;
        // The added line end makes the reason the last thing on its line: "no such file" followed
        // by more words would not match.
        EXPECT_NE(r.out.find(c.line + "\n"), std::string::npos) << c.name << "\n" << r.out;
    }
}

} // namespace
