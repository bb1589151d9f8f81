// What each format's encoder costs a record, alone: a file of 60,000
// records as a merge gives them (stitches of a few millimetres, a jump and
// a cut now and then, some jumps longer than a record holds, colour
// changes), encoded again and again, the best of several rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "writing/format_encoder.h"

namespace {

constexpr std::int32_t mm = pcs::units_per_mm;

// The seed is fixed, so each run encodes the same records. Positions are absolute: x and y carry
// over from one record to the next, while colour changes and trims are stored with 0, 0 and leave
// the running position alone.
std::vector<Record> made_records(std::size_t count) {
    std::mt19937 random(20260104);
    // Gives a whole number from -half to half, both included: with half 2, random() % 5 gives 0 to
    // 4, less 2 gives -2 to 2. The cast to signed comes before the subtraction, which would
    // otherwise wrap for the lower half.
    const auto within = [&random](std::int32_t half) {
        return static_cast<std::int32_t>(random() % static_cast<unsigned>(2 * half + 1)) - half;
    };
    std::vector<Record> r;
    std::int32_t x = 0, y = 0;
    std::uint16_t block = 0;
    // A trim adds two records in one turn, so the result can hold one more than count. Callers
    // must use the vector's size and not count.
    while (r.size() < count) {
        const unsigned what = random() % 1000;
        // Of the 1,000 values, 0 and 1 make a colour change, 2 to 9 a trim with its jump, and the
        // other 990 a stitch.
        if (what < 2) {
            r.push_back(Record{0, 0, RecordKind::colour_change, ++block, 0});
        } else if (what < 10) {
            r.push_back(Record{0, 0, RecordKind::trim, 0, 0});
            // Across the hoop, in several records' steps.
            x = within(60 * mm);
            y = within(60 * mm);
            r.push_back(Record{x, y, RecordKind::jump, 0, 0});
        } else {
            // The clamp keeps the walk inside the box that main gives the encoders as the extent,
            // so that box holds for every position made here.
            x = std::clamp(x + within(4 * mm), -60 * mm, 60 * mm);
            y = std::clamp(y + within(4 * mm), -60 * mm, 60 * mm);
            r.push_back(Record{x, y, RecordKind::stitch, 0, 0});
        }
    }
    return r;
}

} // namespace

int main() {
    const std::vector<Record> records = made_records(60000);
    EncodeFacts facts;
    facts.hoop = Hoop{130 * mm, 180 * mm};
    facts.extent = BoundingBox{-60 * mm, -60 * mm, 60 * mm, 60 * mm};
    facts.label = "bench";
    const std::size_t changes =
        static_cast<std::size_t>(std::count_if(records.begin(), records.end(), [](const Record &r) {
            return r.kind == RecordKind::colour_change;
        }));
    // One thread more than there are changes: block 0 is sewn before the first change, and the
    // last change carries the number `changes`, so the list must reach that index.
    for (std::size_t k = 0; k <= changes; ++k) {
        facts.blocks.push_back(EncodedThread{PaletteEntry{}, DesignThread{}});
    }
    const std::pair<const char *, OutputFormat> formats[] = {
        {"DST", OutputFormat::dst}, {"EXP", OutputFormat::exp}, {"JEF", OutputFormat::jef},
        {"PES", OutputFormat::pes}, {"PEC", OutputFormat::pec}, {"VP3", OutputFormat::vp3},
    };
    std::printf("Encoding %zu records, the best of 7 rounds of 20 files\n\n", records.size());
    std::printf("| format | ns a record | bytes |\n|---|---|---|\n");
    for (const auto &[name, format] : formats) {
        double best = 1e30;
        std::size_t bytes = 0;
        for (int round = 0; round < 7; ++round) {
            const auto start = std::chrono::steady_clock::now();
            for (int file = 0; file < 20; ++file) {
                // A new encoder for each file, so its creation, begin and finish are timed too and
                // spread over the records.
                const std::unique_ptr<FormatEncoder> encoder = encoder_for(format);
                encoder->begin(facts);
                for (const Record &r : records) {
                    encoder->record(r);
                }
                bytes = encoder->finish().size();
            }
            const double ns =
                std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                    .count();
            // A round of 12 ms over 20 files of 60,000 records is 12,000,000 ns / 1,200,000, or 10
            // ns a record. Taking the minimum drops rounds that other work on the machine slowed.
            best = std::min(best, ns / (20.0 * static_cast<double>(records.size())));
        }
        std::printf("| %s | %.1f | %zu |\n", name, best, bytes);
    }
    return 0;
}
