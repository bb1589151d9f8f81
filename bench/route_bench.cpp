// Short travel, measured: the route through one colour's pieces against the
// shortest there is on random small cases, the jumps of sorted merges of
// copies of the examples against their placement order, and the time of a
// sorted merge of 2,000 blocks.
//
//     route_bench [examples directory]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "design/memory_storage.h"
#include "merge/merge.h"
#include "plan/jumps.h"
#include "plan/route.h"
#include "tools/shortest_route.h"

namespace {

// A file that cannot be opened gives an empty string and no error.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The jumps to cut of a merge run in memory, in metres, and its time.
double merged_jumps(const std::map<std::string, std::string> &files,
                    const std::vector<std::string> &args, double *ms = nullptr) {
    MemoryStorage storage;
    // The run works on its own copy of the files, so the plain and sorted merges start from the
    // same input.
    storage.files = files;
    std::vector<const char *> argv{"route_bench"};
    for (const std::string &a : args) {
        argv.push_back(a.c_str());
    }
    std::string report;
    RunServices services(storage);
    services.console.capture = &report;
    // The time covers the whole command, from parsing the arguments to writing the output into
    // memory.
    const auto start = std::chrono::steady_clock::now();
    run_command_line(services, static_cast<int>(argv.size()), argv.data());
    if (ms != nullptr) {
        *ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
    }
    // Indexing creates an empty entry when the run wrote no m.pcs; the loop below then reads
    // nothing.
    const std::string &file = storage.files["m.pcs"];
    JumpTally t;
    // Stops ahead of the trailer. The trailer size is added to the offset and not taken from the
    // file size, which is unsigned and would wrap for a file shorter than the trailer.
    for (std::size_t at = pcs::merged_header_size; at + pcs::trailer_size < file.size();
         at += pcs::record_size) {
        t.record(decode_record(reinterpret_cast<const unsigned char *>(file.data()) + at));
    }
    return metres(t.length);
}

} // namespace

int main(int argc, char **argv) {
    const std::string dir = argc > 1 ? argv[1] : "examples";
    std::mt19937 random(20261225);
    // Past the exact route: 13 to 16 pieces, from a needle or from nowhere.
    double sum = 0, worst = 1;
    int cases = 0;
    for (int k = 0; k < 200; ++k) {
        std::vector<RouteLeg> legs(13 + random() % 4);
        for (RouteLeg &l : legs) {
            // Starts fall in a square of 200,000 units, and each end lies -30,000 to 29,999 units
            // from its start on either axis. The casts to signed come before the subtraction so
            // that it can go below zero.
            l.start = {static_cast<std::int64_t>(random() % 200000),
                       static_cast<std::int64_t>(random() % 200000)};
            l.end = {l.start.x + static_cast<std::int64_t>(random() % 60000) - 30000,
                     l.start.y + static_cast<std::int64_t>(random() % 60000) - 30000};
        }
        // Odd cases start from a needle in the middle of that square, even ones are free to begin
        // at any piece.
        const std::optional<RoutePoint> from =
            k % 2 ? std::optional<RoutePoint>{RoutePoint{100000, 100000}} : std::nullopt;
        const double best = shortest_by_subsets(from, legs);
        const double got = route_travel(from, legs, shortest_route(from, legs));
        // A best of zero would divide by zero, so such a case is left out of the mean and of the
        // count.
        if (best > 0) {
            // A mean of ratios, so short and long cases weigh the same: 1.10 and 1.00 give 1.05
            // whatever their lengths.
            sum += got / best;
            worst = std::max(worst, got / best);
            ++cases;
        }
    }
    std::printf("Route of 13 to 16 pieces against the shortest, %d cases: mean %.3f, worst "
                "%.3f\n\n",
                cases, sum / cases, worst);

    std::printf("| copies | hoop | jumps plain m | jumps sorted m |\n|---|---|---|---|\n");
    for (const char *name : {"star.pcs", "heart.pcs", "flower.pcs"}) {
        const std::map<std::string, std::string> files = {{name, read_file(dir + "/" + name)}};
        for (const char *hoop : {"130x180", "200x260"}) {
            const std::vector<std::string> plain = {
                "-o", "m.pcs", "-s", "3", std::string("--hoop=") + hoop, "--copies=9", name};
            // The sorted run differs from the plain one by this option alone, so the two jump
            // lengths compare directly.
            std::vector<std::string> sorted = plain;
            sorted.insert(sorted.begin(), "--color-sort");
            std::printf("| 9 x %s | %s | %.2f | %.2f |\n", name, hoop, merged_jumps(files, plain),
                        merged_jumps(files, sorted));
        }
    }

    // 1,000 copies of a two-colour patch: 2,000 blocks to plan.
    std::string patch = read_file(dir + "/star.pcs");
    const std::map<std::string, std::string> files = {{"p.pcs", patch}};
    double plain_ms = 0, sorted_ms = 0;
    // The returned metres are dropped, as only the time is wanted here.
    merged_jumps(files, {"-o", "m.pcs", "-s", "1", "-w", "5000", "--copies=1000", "p.pcs"},
                 &plain_ms);
    // The same arguments with --color-sort in front, so the gap between the two times is what
    // sorting adds. Each is timed once, not as the best of several runs.
    merged_jumps(files,
                 {"--color-sort", "-o", "m.pcs", "-s", "1", "-w", "5000", "--copies=1000", "p.pcs"},
                 &sorted_ms);
    // The copies and blocks in this text are fixed words, so they must be changed along with
    // --copies above.
    std::printf("\n1,000 copies of star.pcs (2,000 blocks): plain %.0f ms, sorted %.0f ms\n",
                plain_ms, sorted_ms);
    return 0;
}
