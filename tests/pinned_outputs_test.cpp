// What the real binary writes, pinned: for a table of runs over designs in
// every format the tool reads, the report, the status and every file the
// run leaves, each by its size and a 64-bit hash. A change of code that
// should write the same bytes is held to them; a change that means to write
// other bytes updates tests/pinned/outputs.txt on purpose:
//   HOOPJOIN_PIN=1 build/tests/cli_tests --gtest_filter='Pinned*'
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "binary_runner.h"
#include "tools/design_file.h"
#include "tools/format_writers.h"

using writers::Shape;
using writers::Step;

namespace {

std::uint64_t fnv1a(const std::string &bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

// A motif as designs are digitised: for each colour a jump to its start,
// rows of fill stitches across a disc no longer than 3 mm, then a satin
// ring of zigzags round it; `size` is the disc's diameter in 0.1 mm.
Shape motif(int size, int colours, bool trims) {
    Shape s;
    const int r = size / 2;
    for (int c = 0; c < colours; ++c) {
        const int rc = r - c * r / (colours + 1);
        const int row = 4 + c; // 0.4 mm and more between rows
        bool first = true;
        for (int y = -rc + row; y < rc; y += row) {
            const int half = static_cast<int>(std::sqrt(double(rc) * rc - double(y) * y));
            const bool left = ((y + rc) / row) % 2 == 0;
            const int from = left ? -half : half, to = left ? half : -half;
            if (first) {
                if (trims && c > 0) {
                    // A trim, as DST writes it: three jumps in place.
                    for (int k = 0; k < 3; ++k) {
                        s.steps.push_back({Step::jump, s.steps.back().x, s.steps.back().y});
                    }
                }
                s.steps.push_back({Step::jump, from, y});
                first = false;
            }
            const int n = std::max(1, std::abs(to - from) / 30 + 1);
            for (int k = 1; k <= n; ++k) {
                s.steps.push_back({Step::stitch, from + (to - from) * k / n, y});
            }
        }
        for (int a = 0; a <= 72; ++a) {
            const double t = a * 3.14159265358979 / 36;
            const int out = a % 2 == 0 ? rc : rc - 15;
            s.steps.push_back({Step::stitch, static_cast<int>(out * std::cos(t)),
                               static_cast<int>(out * std::sin(t))});
        }
        if (c + 1 < colours) {
            s.steps.push_back({Step::change});
        }
    }
    const writers::Thread chart[] = {{5, 33, 237, 23, 31, "1147", "Red", "Madeira"},
                                     {2, 61, 10, 85, 163, "1076", "Blue", "Madeira"},
                                     {20, 1, 0, 0, 0, "1000", "Black", "Madeira"},
                                     {13, 11, 250, 240, 50, "1023", "Yellow", "Madeira"}};
    for (int c = 0; c < colours; ++c) {
        s.threads.push_back(chart[c % 4]);
    }
    return s;
}

// A PCS design of `rows` rows of stitches across `width` units, in two
// colours: long enough to need a second file, or wide enough for parts.
std::string long_pcs(int rows, int width, int per_row) {
    std::vector<StitchRecord> records{{0, 0, pcs::command_colour_change}};
    for (int y = 0; y < rows; ++y) {
        if (y == rows / 2) {
            records.push_back({1, 0, pcs::command_colour_change});
        }
        for (int k = 0; k <= per_row; ++k) {
            const int x = (y % 2 == 0 ? k : per_row - k) * width / per_row;
            records.push_back({x, y * 600, pcs::command_stitch});
        }
    }
    return design_file_bytes(3, {{{20, 120, 200, 0}}, {{230, 200, 20, 0}}}, records);
}

std::string example(const char *name) {
    std::ifstream f(std::string(HOOPJOIN_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::map<std::string, std::string> designs() {
    std::map<std::string, std::string> files;
    for (const char *name :
         {"star.pcs", "heart.pcs", "frame.pcs", "flower.pcs", "moon.pcs", "leaf.dst", "sun.pes"}) {
        files[name] = example(name);
    }
    files["rose.dst"] = writers::dst(motif(420, 3, true), true);
    files["badge.exp"] = writers::exp(motif(300, 2, false));
    files["bloom.jef"] = writers::jef(motif(360, 4, false));
    files["daisy.pes"] = writers::pes6(motif(250, 3, false));
    files["dot.pec"] = writers::pec(motif(180, 2, false));
    files["tulip.vp3"] = writers::vp3(motif(330, 3, false));
    files["wide.dst"] = writers::dst(motif(1500, 3, true));
    files["long.pcs"] = long_pcs(70, 60000, 1100);
    files["banner.pcs"] = long_pcs(60, 250000, 400);
    files["chart.csv"] = "brand,number,name,colour\nIsacord,1902,Poppy,#e01a22\n"
                         "Isacord,3522,Cobalt,#1d4f9f\nIsacord,0020,Black,#000000\n"
                         "Isacord,0600,Citrus,#f4e22d\n";
    return files;
}

struct PinnedCase {
    const char *name;
    std::vector<std::string> args;
};

const std::vector<std::string> every_format = {"star.pcs",  "rose.dst", "badge.exp", "bloom.jef",
                                               "daisy.pes", "dot.pec",  "tulip.vp3", "heart.pcs",
                                               "leaf.dst",  "sun.pes"};

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const PinnedCase pinned_cases[] = {
    {"demo",
     {"-s", "5", "-o", "demo.pcs", "--preview=demo.svg", "star.pcs", "heart.pcs", "frame.pcs",
      "flower.pcs", "moon.pcs"}},
    {"every_format_rows", plus({"-o", "rows.pcs", "--preview=rows.svg"}, every_format)},
    {"hoops_80", plus({"--hoop=80x80", "-s", "3", "-o", "h.pcs", "--preview=h.svg"}, every_format)},
    {"sorted_120",
     plus({"--hoop=120x115", "--color-sort", "-o", "c.pcs", "--preview=c.svg"}, every_format)},
    {"turned_centred",
     plus({"--hoop=100x100", "--rotate=90", "--mirror", "--center", "-o", "t.pcs"}, every_format)},
    {"arranged",
     plus({"--hoop=100x100", "--arrange", "-o", "a.pcs", "--preview=a.svg"}, every_format)},
    {"arranged_sorted_no_turn",
     plus({"--hoop=120x115", "--arrange", "--no-turn", "--color-sort", "--center", "-o", "n.pcs"},
          every_format)},
    {"copies",
     {"--hoop=100x100", "--copies=3", "star.pcs", "--arrange", "--copies=4", "daisy.pes",
      "--copies=fill", "dot.pec", "-o", "k.pcs", "--preview=k.svg"}},
    {"threads", plus({"--threads=chart.csv", "--hoop=120x115", "-o", "th.pcs", "--preview=th.svg"},
                     every_format)},
    {"split",
     {"--hoop=80x80", "--split", "wide.dst", "banner.pcs", "star.pcs", "-o", "sp.pcs",
      "--preview=sp.svg"}},
    {"split_sorted_turned",
     {"--hoop=120x115", "--split", "--color-sort", "--rotate=90", "wide.dst", "long.pcs", "-o",
      "ss.pcs", "--preview=ss.svg"}},
    {"long_in_rows", {"--hoop=130x180", "long.pcs", "star.pcs", "long.pcs", "-o", "l.pcs"}},
    {"too_large", {"--hoop=80x80", "wide.dst", "banner.pcs", "moon.pcs", "-o", "tl.pcs"}},
    {"refusals", {"--hoop=80x80", "missing.pcs", "chart.csv", "star.pcs", "-o", "star.pcs"}},
    {"unknown_option", {"--bogus", "star.pcs"}},
    {"pes_hoops", plus({"--hoop=brother-4x4", "-o", "h.pes", "--preview=h.svg"}, every_format)},
    {"jef_arranged", plus({"--hoop=janome-a", "--arrange", "-o", "a.jef"}, every_format)},
    {"vp3_sorted", plus({"--hoop=viking-120x120", "--color-sort", "-o", "s.vp3"}, every_format)},
    {"dst_split", {"--hoop=80x80", "--split", "wide.dst", "star.pcs", "-o", "p.dst"}},
    {"exp_no_trims", plus({"--no-trims", "--hoop=130x180", "-o", "n.exp"}, every_format)},
    {"pec_copies", {"--hoop=100x100", "--arrange", "--copies=fill", "dot.pec", "-o", "c.pec"}},
    {"refused_extension", {"-o", "hoops.txt", "star.pcs"}},
};

// One line a file, after the report's: name, size, hash.
std::string outcome(const PinnedCase &c) {
    binary::ScratchDir dir;
    const std::map<std::string, std::string> before = designs();
    for (const auto &[name, bytes] : before) {
        dir.write(name, bytes);
    }
    const binary::Result r = binary::run(dir.path, c.args);
    std::ostringstream s;
    s << c.name << " status " << r.status << " report " << r.out.size() << " " << std::hex
      << fnv1a(r.out) << std::dec << "\n";
    for (const auto &[name, bytes] : dir.files()) {
        const auto was = before.find(name);
        if (was == before.end() || was->second != bytes) {
            s << c.name << " " << name << " " << bytes.size() << " " << std::hex << fnv1a(bytes)
              << std::dec << "\n";
        }
    }
    return s.str();
}

const std::string pinned_path = std::string(HOOPJOIN_SOURCE_DIR) + "/tests/pinned/outputs.txt";

TEST(Pinned, EveryRunWritesThePinnedBytes) {
    std::string now;
    for (const PinnedCase &c : pinned_cases) {
        now += outcome(c);
    }
    if (std::getenv("HOOPJOIN_PIN") != nullptr) {
        std::ofstream(pinned_path, std::ios::binary) << now;
        GTEST_SKIP() << "pinned anew: " << pinned_path;
    }
    std::ifstream f(pinned_path, std::ios::binary);
    ASSERT_TRUE(f) << pinned_path;
    std::ostringstream was;
    was << f.rdbuf();
    // Line by line, so that a failure names the run and the file.
    std::istringstream a(was.str()), b(now);
    std::string la, lb;
    for (;;) {
        // Both read each time, so that a line too many on either side shows.
        const bool more_was = static_cast<bool>(std::getline(a, la));
        const bool more_now = static_cast<bool>(std::getline(b, lb));
        if (!more_was && !more_now) {
            break;
        }
        EXPECT_EQ(la, lb);
        la.clear();
        lb.clear();
    }
}

// The table means something only where its runs reach what it pins: files
// in several hoops, parts, pictures, a refusal.
TEST(Pinned, TheRunsReachWhatTheyPin) {
    std::istringstream lines(outcome(pinned_cases[9]));
    std::string line;
    int files = 0;
    while (std::getline(lines, line)) {
        files += line.find(".pcs") != std::string::npos;
    }
    EXPECT_GE(files, 4) << "the split writes a file for each part";
}

} // namespace
