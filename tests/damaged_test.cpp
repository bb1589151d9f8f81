// Damaged and hostile design files, and faults while the output is written,
// run through the real binary: each with its exact report and output.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "binary_runner.h"
#include "pcs_fixture.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

const PaletteEntry red = rgb(200, 0, 0);
const PaletteEntry blue = rgb(0, 0, 200);
const PaletteEntry teal = rgb(0, 128, 128);

Design with_count(Design d, std::uint16_t count) {
    d.stitch_count = count;
    return d;
}

Design with_palette_count(Design d, std::int16_t count) {
    d.palette_count = count;
    return d;
}

// Every command byte once, record k at (k, -k); palette entry 3 is teal so
// that the one colour change (command 3, x = 3) selects it.
Design every_command() {
    Design d = design({red, blue, blue, teal}, {});
    for (int k = 0; k < 256; ++k) {
        d.records.push_back(stitch(k, -k, static_cast<unsigned char>(k)));
    }
    return d;
}

std::string every_command_report() {
    std::string pass;
    for (int k = 0; k < 256; ++k) {
        if (!pcs::is_stitch_command(static_cast<unsigned char>(k)) && k != 3) {
            pass += "Bad pcs command: " + std::to_string(k) + ", " + std::to_string(-k) + ", " +
                    std::to_string(static_cast<int>(static_cast<signed char>(k))) + "\n";
        }
    }
    return pass + pass;
}

struct DamagedCase {
    const char *name;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    std::string out;
    std::optional<std::string> output; // pcsout.pcs, or none at all
};

TEST(DamagedFiles, AreReportedAndMergedAsFarAsTheyGo) {
    const DamagedCase cases[] = {
        {"stitch count 65535 over 3 records",
         {{"d.pcs",
           with_count(design({red}, {color(0), stitch(0, 0), stitch(5, 5), stitch(9, 1)}), 65535)
               .bytes()}},
         {"d.pcs"},
         "Read file d.pcs\nhoop=3\nLarge hoop\nStitches=65535\nd.pcs ends after 3 of 65,535 "
         "stitches\n" +
             summary(),
         merged({red}, {stitch(0, 0), stitch(5, 5), stitch(9, 1)})},
        {"palette count 32767 in a 100-byte file",
         {{"d.pcs", header(3, 32767) + std::string(96, '\x11')}},
         {"d.pcs"},
         "Read file d.pcs\nhoop=3\nLarge hoop\nMust have 16 colors, not 32767\n"
         "d.pcs is not a valid .pcs file\n" +
             summary(),
         std::nullopt},
        {"palette count -1",
         {{"d.pcs",
           with_palette_count(design({red}, {stitch(0, 0)}), -1).bytes() + std::string(80, '\0')}},
         {"d.pcs"},
         "Read file d.pcs\nhoop=3\nLarge hoop\nMust have 16 colors, not -1\n" + summary(),
         std::nullopt},
        {"points near the low limit are kept, the others skipped",
         {{"lo.pcs",
           design({red}, {stitch(INT_MIN, INT_MIN), stitch(INT_MIN + 5, INT_MIN + 5)}).bytes()},
          {"hi.pcs",
           design({red}, {stitch(INT_MAX, INT_MAX), stitch(INT_MAX - 10, INT_MAX - 10)}).bytes()},
          {"full.pcs",
           design({red}, {stitch(INT_MIN, INT_MIN), stitch(INT_MAX, INT_MAX)}).bytes()}},
         {"lo.pcs", "hi.pcs", "full.pcs"},
         read_lines("lo.pcs", 2) + read_lines("hi.pcs", 2) +
             "hi.pcs skipped: coordinates out of range\n" + read_lines("full.pcs", 2) +
             "full.pcs skipped: coordinates out of range\n" + summary(),
         merged({red}, {stitch(0, 0), stitch(5, 5)})},
        {"points near the high limit keep the box's starting minimum",
         {{"hi.pcs",
           design({red}, {stitch(INT_MAX, INT_MAX), stitch(INT_MAX - 10, INT_MAX - 10)}).bytes()},
          {"lo.pcs",
           design({red}, {stitch(INT_MIN, INT_MIN), stitch(INT_MIN + 5, INT_MIN + 5)}).bytes()}},
         {"hi.pcs", "lo.pcs"},
         read_lines("hi.pcs", 2) + read_lines("lo.pcs", 2) +
             "lo.pcs skipped: coordinates out of range\n" + summary(),
         merged({red}, {stitch(INT_MAX - 1000000, INT_MAX - 1000000),
                        stitch(INT_MAX - 1000010, INT_MAX - 1000010)})},
        {"every command byte from 0 to 255",
         {{"d.pcs", every_command().bytes()}},
         {"d.pcs"},
         read_lines("d.pcs", 255) + every_command_report() + summary(),
         merged({red, teal}, {stitch(0, 4), stitch(2, 2, 2), color(1), stitch(4, 0, 4)})},
        {"a colour index in every byte of x",
         {{"d.pcs",
           with_palette_count(design({red, blue}, {stitch(0, 0),
                                                   {0x00000001, -1, 3},
                                                   stitch(1, 1),
                                                   {0x00000100, -1, 3},
                                                   stitch(2, 2),
                                                   {0x00010000, 0, 3},
                                                   stitch(3, 3),
                                                   {0x01000000, 0, 3},
                                                   {static_cast<std::int32_t>(0xFF000002u), 0, 3},
                                                   stitch(4, 4)}),
                              2)
               .bytes()}},
         {"d.pcs"},
         "Read file d.pcs\nhoop=3\nLarge hoop\nMust have 16 colors, not 2\nStitches=5\n"
         "Color index is out of range: 2\n" +
             summary(),
         // Only the low byte counts: indexes 1, 0, 0, 0, then 2 (out of range). A
         // change to the colour in force is a stop, and stays.
         merged({red, blue}, {stitch(0, 0), color(1), stitch(1, 1), color(0), stitch(2, 2),
                              color(0), stitch(3, 3), color(0), stitch(4, 4)})},
        {"a file of only a header",
         {{"d.pcs", header(3, 16) + std::string(64, '\x05') + u16(0)}},
         {"d.pcs"},
         read_lines("d.pcs", 0) + summary(),
         std::nullopt},
        {"a header promising records that are not there",
         {{"d.pcs", header(2, 16) + std::string(64, '\x05') + u16(5)}},
         {"d.pcs"},
         read_lines("d.pcs", 5, true) + "d.pcs ends after 0 of 5 stitches\n" + summary(),
         std::nullopt},
    };
    for (const DamagedCase &c : cases) {
        binary::ScratchDir dir;
        for (const auto &[name, bytes] : c.files) {
            dir.write(name, bytes);
        }
        binary::Result r = binary::run(dir.path, c.args);
        // A run that places nothing writes nothing and says so.
        EXPECT_EQ(r.status, c.output ? 0 : 1) << c.name;
        EXPECT_EQ(r.out, c.out + (c.output ? "" : nothing_placed)) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
        const auto files = dir.files();
        EXPECT_EQ(files.size(), c.files.size() + (c.output ? 1 : 0)) << c.name;
        if (c.output) {
            EXPECT_BYTES(dir.read("pcsout.pcs"), *c.output) << c.name;
        }
    }
}

// A design whose output is large: a colour change before every stitch, each
// one written.
std::string colour_heavy(int stitches) {
    Design d = design({red, blue}, {});
    for (int i = 0; i < stitches; ++i) {
        if (i > 0) {
            d.records.push_back(color(i % 2));
        }
        d.records.push_back(stitch(i % 100, 0));
    }
    return d.bytes();
}

bool has_temp_file(const std::string &dir, std::uintmax_t at_least) {
    for (auto &entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind(".hoopjoin-", 0) == 0) {
            std::error_code ec;
            if (fs::file_size(entry.path(), ec) >= at_least && !ec) {
                return true;
            }
        }
    }
    return false;
}

// A run held by its report: the report goes into a pipe the test stops
// reading, far more report than the pipe holds, so the run waits on it until
// it is stopped. `seen` is what it said up to the line awaited.
struct HeldRun {
    int pid = -1, report = -1;
    std::string seen;
};

// Reads the report until `line` is in it; false when the run ended first.
bool hold_run(const std::string &dir, const std::vector<std::string> &args, const std::string &line,
              HeldRun &held) {
    int report[2];
    if (pipe(report) != 0) {
        return false;
    }
    fcntl(report[1], F_SETPIPE_SZ, 4096);
    held.pid = binary::spawn(dir, args, report[1]);
    close(report[1]);
    held.report = report[0];
    char chunk[256];
    while (held.seen.find(line) == std::string::npos) {
        const ssize_t n = read(held.report, chunk, sizeof chunk);
        if (n <= 0) {
            return false;
        }
        held.seen.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

// Stops a held run by the signal; its exit status.
int stop_run(HeldRun &held, int sig) {
    kill(held.pid, sig);
    const int status = binary::wait_for(held.pid);
    close(held.report);
    return status;
}

TEST(OutputFaults, KilledOrTerminatedRunLeavesTheOldFileAsItWas) {
    for (int sig : {SIGKILL, SIGTERM, SIGINT, SIGHUP}) {
        binary::ScratchDir dir;
        dir.write("first.pcs", colour_heavy(65000));
        dir.write("small.pcs", design({red}, {stitch(0, 0)}).bytes());
        dir.write("out.pcs", "old design");
        std::vector<std::string> args{"-o", "out.pcs", "first.pcs"};
        args.insert(args.end(), 3000, "small.pcs");
        // Held with its output under way.
        HeldRun held;
        ASSERT_TRUE(hold_run(dir.path, args, "Read file small.pcs", held))
            << "the run ended before the first design was merged";
        ASSERT_TRUE(has_temp_file(dir.path, 0)) << "signal " << sig;
        const int status = stop_run(held, sig);
        EXPECT_EQ(status, 128 + sig);
        EXPECT_EQ(dir.read("out.pcs"), "old design") << "signal " << sig;
        // Only a kill that cannot be caught leaves the unfinished file behind.
        EXPECT_EQ(has_temp_file(dir.path, 0), sig == SIGKILL) << "signal " << sig;
    }
}

// A run's files change together: stopped after its first hoop file is
// complete, the run leaves every file of the earlier run as it was, and no
// file of its own; a sorting run leaves no scratch file even when killed.
TEST(OutputFaults, AStoppedRunLeavesTheEarlierSetOfFiles) {
    const std::int32_t mm = pcs::units_per_mm;
    const Design big = design({red}, {stitch(0, 0), stitch(90 * mm, 90 * mm)});
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        binary::ScratchDir dir;
        dir.write("big.pcs", big.bytes());
        dir.write("small.pcs", design({red}, {stitch(0, 0)}).bytes());
        dir.write("blue.pcs", design({rgb(0, 0, 200)}, {stitch(0, 0)}).bytes());
        dir.write("out.pcs", "old 1");
        dir.write("out-2.pcs", "old 2");
        std::vector<std::string> args{"--color-sort", "--hoop=100x100", "-o",
                                      "out.pcs",      "big.pcs",        "big.pcs"};
        // Colours that come back: the second hoop is staged for sorting.
        for (int k = 0; k < 1500; ++k) {
            args.insert(args.end(), {"small.pcs", "blue.pcs"});
        }
        // Held after the second hoop has begun, the first one complete.
        HeldRun held;
        ASSERT_TRUE(hold_run(dir.path, args, "Read file small.pcs", held))
            << "the run ended before the second hoop began";
        ASSERT_NE(held.seen.find("Hoop file 2: out-2.pcs begins with big.pcs"), std::string::npos)
            << held.seen;
        const int status = stop_run(held, sig);
        EXPECT_EQ(status, 128 + sig);
        EXPECT_EQ(dir.read("out.pcs"), "old 1") << "signal " << sig;
        EXPECT_EQ(dir.read("out-2.pcs"), "old 2") << "signal " << sig;
        // The complete first hoop waits under a name of the tool's own, which
        // only a kill that cannot be caught leaves behind; the scratch file
        // has no name at all.
        EXPECT_EQ(has_temp_file(dir.path, 1), sig == SIGKILL) << "signal " << sig;
        std::size_t temps = 0;
        for (auto &entry : fs::directory_iterator(dir.path)) {
            temps += entry.path().filename().string().rfind(".hoopjoin-", 0) == 0;
        }
        EXPECT_EQ(temps, sig == SIGKILL ? 1u : 0u) << "signal " << sig;
    }
}

// Every file of a run complete, one name can no longer take its file (a
// folder stands there now): the run says which and leaves every earlier
// file as it was, the ones already replaced put back, and no file of its
// own.
TEST(OutputFaults, ANameThatCannotTakeItsFileAtTheEndLeavesTheEarlierSet) {
    const std::int32_t mm = pcs::units_per_mm;
    const Design big = design({red}, {stitch(0, 0), stitch(90 * mm, 90 * mm)});
    for (const char *refused : {"out.pcs", "out-2.pcs"}) {
        binary::ScratchDir dir;
        dir.write("big.pcs", big.bytes());
        dir.write("small.pcs", design({red}, {stitch(0, 0)}).bytes());
        dir.write("out.pcs", "old 1");
        dir.write("out-2.pcs", "old 2");
        std::vector<std::string> args{"--hoop=100x100", "-o", "out.pcs", "big.pcs", "big.pcs"};
        args.insert(args.end(), 3000, "small.pcs");
        // Held with the first hoop complete and the second one's file open.
        HeldRun held;
        ASSERT_TRUE(hold_run(dir.path, args, "Read file small.pcs", held))
            << "the run ended before the second hoop began";
        std::size_t temps = 0;
        for (auto &entry : fs::directory_iterator(dir.path)) {
            temps += entry.path().filename().string().rfind(".hoopjoin-", 0) == 0;
        }
        ASSERT_EQ(temps, 2u) << "both hoop files under way";
        fs::remove(fs::path(dir.path) / refused);
        fs::create_directory(fs::path(dir.path) / refused);
        dir.write(std::string(refused) + "/inside", "x");
        // Let go: the rest of the report read to its end.
        char chunk[4096];
        for (ssize_t n; (n = read(held.report, chunk, sizeof chunk)) > 0;) {
            held.seen.append(chunk, static_cast<std::size_t>(n));
        }
        close(held.report);
        EXPECT_EQ(binary::wait_for(held.pid), 1) << refused;
        std::erase(held.seen, '\r'); // the line ends of the Windows console
        const std::string last = std::string("Cannot create file: ") + refused + "\n";
        ASSERT_GE(held.seen.size(), last.size());
        EXPECT_EQ(held.seen.substr(held.seen.size() - last.size()), last) << refused;
        std::map<std::string, std::string> expected = {{"out.pcs", "old 1"},
                                                       {"out-2.pcs", "old 2"}};
        expected.erase(refused);
        expected[std::string(refused) + "/inside"] = "x";
        for (const auto &[name, bytes] : expected) {
            EXPECT_EQ(dir.read(name), bytes) << refused << ": " << name;
        }
        EXPECT_FALSE(has_temp_file(dir.path, 0)) << refused;
    }
}

TEST(OutputFaults, WriteFailingUnderAFileSizeLimitIsReported) {
    struct Case {
        const char *name;
        std::string design;
        long limit;
        std::vector<std::string> options;
        std::string out;
    };
    const Design small = design({red}, {stitch(0, 0), stitch(3, 3)});
    const Case cases[] = {
        {"while copying",
         colour_heavy(20000),
         100000,
         {},
         read_lines("d.pcs", 20000) + "Cannot create file: out.pcs\n"},
        {"while finishing",
         small.bytes(),
         50,
         {},
         read_lines("d.pcs", 2) + summary("out.pcs") + "Cannot create file: out.pcs\n"},
        // Sorted, the records are staged in a scratch file first: its limit
        // is a write error too, never the signal that would end the run.
        {"while staging",
         colour_heavy(20000),
         100000,
         {"--color-sort"},
         read_lines("d.pcs", 20000) + "Cannot create file: out.pcs\n"},
    };
    for (const Case &c : cases) {
        binary::ScratchDir dir;
        dir.write("d.pcs", c.design);
        dir.write("out.pcs", "old design");
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-o", "out.pcs", "d.pcs"});
        binary::Result r = binary::run(dir.path, args, binary::Limits{c.limit, 022});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(dir.read("out.pcs"), "old design") << c.name;
        EXPECT_FALSE(has_temp_file(dir.path, 0)) << c.name;
    }
}

} // namespace

namespace {

// A signal at any moment a file of the run comes into being, is kept aside
// or takes its name: the run leaves no file of its own, and every final
// name holds its earlier file or, once all are in place, its new one, never
// a mix. The tool sends itself SIGTERM at the N-th such moment when told
// (HOOPJOIN_SIGNAL_AT); past the last moment the run ends as usual.
TEST(OutputFaults, ASignalAtAnyMomentOfMakingAFileLeavesNoFileOfTheRun) {
    const std::int32_t mm = pcs::units_per_mm;
    const Design big = design({red}, {stitch(0, 0), stitch(90 * mm, 90 * mm)});
    const std::vector<std::string> finals = {"out.pcs", "out-2.pcs", "p.svg", "p-2.svg"};
    bool ended_as_usual = false;
    for (int at = 1; at <= 60 && !ended_as_usual; ++at) {
        binary::ScratchDir dir;
        dir.write("big.pcs", big.bytes());
        for (const std::string &name : finals) {
            dir.write(name, "old " + name);
        }
        setenv("HOOPJOIN_SIGNAL_AT", std::to_string(at).c_str(), 1);
        const binary::Result r =
            binary::run(dir.path, {"--hoop=100x100", "--color-sort", "-o", "out.pcs",
                                   "--preview=p.svg", "big.pcs", "big.pcs"});
        unsetenv("HOOPJOIN_SIGNAL_AT");
        ended_as_usual = r.status == 0;
        ASSERT_TRUE(r.status == 0 || r.status == 128 + SIGTERM) << "at " << at << "\n" << r.out;
        std::size_t temps = 0;
        for (auto &entry : fs::directory_iterator(dir.path)) {
            temps += entry.path().filename().string().rfind(".hoopjoin-", 0) == 0;
        }
        EXPECT_EQ(temps, 0u) << "at " << at;
        std::size_t old = 0;
        for (const std::string &name : finals) {
            old += dir.read(name) == "old " + name;
        }
        // All old, or all new.
        EXPECT_TRUE(old == 0 || old == finals.size()) << "at " << at << ": " << old << " old";
    }
    EXPECT_TRUE(ended_as_usual) << "more moments than the test tries";
}

} // namespace
