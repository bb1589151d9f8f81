// What each format's encoder costs per record, alone: the typical merge's
// hoop file (12 designs of 5,000 stitches in rows 2.6 mm apart, a colour
// change every 200 stitches, a cut and a jump into each design) given to
// every encoder in turn, and the nanoseconds a record takes, the best of
// several rounds. A checksum of the bytes shows that the output is the same
// from one build to the next.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "design/pcs_format.h"
#include "writing/format_encoder.h"

namespace {

struct Run {
    EncodeFacts facts;
    std::vector<Record> records;
};

Run typical_run() {
    Run run;
    constexpr std::int32_t tenth = pcs::units_per_mm / 10;
    constexpr int designs = 12, stitches = 5000, change_every = 200;
    std::uint16_t block = 0;
    BoundingBox extent{};
    bool first = true;
    for (int d = 0; d < designs; ++d) {
        // The designs side by side, 4 across, centred on the origin.
        const std::int32_t ox = (d % 4 - 2) * 1900 * tenth, oy = (d / 4 - 1) * 1500 * tenth;
        if (d > 0) {
            run.records.push_back(Record{0, 0, RecordKind::trim, 0, 0});
        }
        for (int i = 0; i < stitches; ++i) {
            const int column = i % 70, row = i / 70;
            const std::int32_t x = ox + (row % 2 == 0 ? column : 69 - column) * 26 * tenth;
            const std::int32_t y = oy + row * 26 * tenth;
            const RecordKind kind = i == 0 ? RecordKind::jump : RecordKind::stitch;
            if (first || (i > 0 && i % change_every == 0)) {
                if (!first) {
                    run.records.push_back(Record{0, 0, RecordKind::colour_change, ++block, 0});
                }
                EncodedThread t{};
                t.colour = PaletteEntry{{static_cast<unsigned char>(block * 37),
                                         static_cast<unsigned char>(block * 91),
                                         static_cast<unsigned char>(block * 13)}};
                run.facts.blocks.push_back(t);
            }
            run.records.push_back(Record{x, y, kind, 0, 0});
            const BoundingBox at{x, y, x, y};
            if (first) {
                extent = at;
            }
            take_in(extent, at);
            first = false;
        }
    }
    run.facts.extent = extent;
    run.facts.hoop = Hoop{200 * pcs::units_per_mm, 200 * pcs::units_per_mm};
    run.facts.label = "typical";
    return run;
}

std::uint64_t checksum(const std::string &s) {
    std::uint64_t h = 1469598103934665603ULL; // FNV-1a
    for (const char c : s) {
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return h;
}

} // namespace

int main() {
    const Run run = typical_run();
    const struct {
        const char *name;
        OutputFormat format;
    } formats[] = {{"DST", OutputFormat::dst}, {"EXP", OutputFormat::exp},
                   {"JEF", OutputFormat::jef}, {"PES", OutputFormat::pes},
                   {"PEC", OutputFormat::pec}, {"VP3", OutputFormat::vp3}};
    std::printf("%zu records, %zu colour blocks\n", run.records.size(), run.facts.blocks.size());
    std::printf("%-6s %10s %12s %18s\n", "format", "ns/record", "bytes", "checksum");
    for (const auto &f : formats) {
        double best = 1e30;
        std::string bytes;
        for (int round = 0; round < 50; ++round) {
            const auto encoder = encoder_for(f.format);
            const auto start = std::chrono::steady_clock::now();
            encoder->begin(run.facts);
            for (const Record &r : run.records) {
                encoder->record(r);
            }
            bytes = encoder->finish();
            const std::chrono::duration<double, std::nano> took =
                std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count());
        }
        std::printf("%-6s %10.2f %12zu %18llx\n", f.name,
                    best / static_cast<double>(run.records.size()), bytes.size(),
                    static_cast<unsigned long long>(checksum(bytes)));
    }
}
