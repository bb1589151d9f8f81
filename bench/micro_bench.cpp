// Micro-benchmarks of the hot paths: record decoding and encoding, the first
// pass over a block of records, and the colour mapping.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "design/memory_storage.h"
#include "merge/merge.h"
#include "merge/writer.h"

namespace {

// A block of records as the reader sees it: stitches with a colour change
// every `change_every` records.
std::vector<unsigned char> block_of_records(std::size_t count, std::size_t change_every) {
    std::vector<unsigned char> bytes(count * pcs::record_size);
    for (std::size_t i = 0; i < count; ++i) {
        const bool change = change_every != 0 && i % change_every == change_every - 1;
        StitchRecord r = change ? StitchRecord{static_cast<std::int32_t>(i % 2), 0, 3}
                                : StitchRecord{static_cast<std::int32_t>(i % 1000) * 7,
                                               static_cast<std::int32_t>(i / 1000) * 7, 0};
        encode_record(bytes.data() + i * pcs::record_size, r);
    }
    return bytes;
}

constexpr std::size_t block_records = io_block_size / pcs::record_size;

void BM_DecodeRecords(benchmark::State &state) {
    const auto bytes = block_of_records(block_records, 0);
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < block_records; ++i) {
            const StitchRecord r = decode_record(bytes.data() + i * pcs::record_size);
            sum += r.x + r.y + r.command;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * block_records);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeRecords);

void BM_EncodeRecords(benchmark::State &state) {
    std::vector<unsigned char> bytes(block_records * pcs::record_size);
    for (auto _ : state) {
        for (std::size_t i = 0; i < block_records; ++i) {
            encode_record(
                bytes.data() + i * pcs::record_size,
                StitchRecord{static_cast<std::int32_t>(i), -static_cast<std::int32_t>(i), 0});
        }
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block_records);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_EncodeRecords);

// The first pass over one block of a PCS design, read from memory; the
// argument is how often a colour change comes (0: never, 2: every other
// record).
void BM_FirstPassBlock(benchmark::State &state) {
    const auto bytes = block_of_records(block_records, static_cast<std::size_t>(state.range(0)));
    std::string file(pcs::merged_header_size, '\0');
    file[pcs::kind_offset] = static_cast<char>(pcs::kind_byte);
    file[pcs::hoop_offset] = static_cast<char>(pcs::hoop_large);
    file[pcs::palette_count_offset] = pcs::palette_size;
    file[pcs::merged_count_offset] = static_cast<char>(0xFF);
    file[pcs::merged_count_offset + 1] = static_cast<char>(0xFF);
    file.append(bytes.begin(), bytes.end());
    MemoryStorage storage;
    storage.files["a.pcs"] = file;
    std::vector<unsigned char> block(io_block_size);
    Report console{nullptr, true};
    int handle = -1;
    storage.open_input("a.pcs", &handle);
    DesignFile d{"a.pcs", &console, InputStream{&storage, handle, block.data()}};
    fill_to(d.in, design_head_size);
    const std::unique_ptr<DesignReader> reader = reader_for("a.pcs", d.in.buf, d.in.available());
    reader->read_header(d);
    for (auto _ : state) {
        reader->restart(d);
        const FirstPass scan = first_pass(d, *reader, Turn{});
        benchmark::DoNotOptimize(scan.box);
    }
    state.SetItemsProcessed(state.iterations() * block_records);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_FirstPassBlock)->Arg(0)->Arg(2)->Arg(200);

// An output that keeps nothing: the records' cost, not the storage's.
struct DiscardingStorage final : MemoryStorage {
    bool write_output(const unsigned char *, std::size_t) override { return true; }
};

// A writer with its file open, so that the loop counts the record writes and
// not the file's creation.
struct OpenWriter {
    DiscardingStorage storage;
    Report console;
    GuardedNames none;
    HoopWriter writer{storage, console, none, none};
    OpenWriter() { reopen(); }
    void reopen() {
        writer.begin_file(1, "bench.pcs");
        writer.offer("bench.pcs", 100 * pcs::units_per_mm, 100 * pcs::units_per_mm);
        writer.write_stitch(0, 0, pcs::command_stitch);
    }
};

// Mapping a design colour the first time: a search of the merged palette.
void BM_SelectColourSearch(benchmark::State &state) {
    OpenWriter out;
    for (unsigned char i = 0; i < pcs::palette_size; ++i) {
        out.writer.select_colour(PaletteEntry{{i, 1, 2, 0}});
    }
    unsigned char k = 0;
    for (auto _ : state) {
        out.writer.select_colour(PaletteEntry{{k, 1, 2, 0}});
        k = static_cast<unsigned char>((k + 7) % pcs::palette_size);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SelectColourSearch);

// Mapping a colour whose merged index is remembered: the copying pass's path.
void BM_UseRememberedColour(benchmark::State &state) {
    OpenWriter out;
    int k = 0;
    for (auto _ : state) {
        out.writer.use_colour_fast(k);
        k ^= 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UseRememberedColour);

// The copying pass's writing: a block of stitch records through the writer,
// with a colour change every `range(0)` records (0: never), as the merge
// hands them over one by one.
void BM_WriteRecords(benchmark::State &state) {
    OpenWriter out;
    const auto every = static_cast<std::size_t>(state.range(0));
    std::uint64_t blocks = 0;
    for (auto _ : state) {
        if (++blocks % 65536 == 0) {
            // A new file before the stitch count could pass what it holds.
            state.PauseTiming();
            out.reopen();
            state.ResumeTiming();
        }
        for (std::size_t i = 0; i < block_records; ++i) {
            if (every != 0 && i % every == every - 1) {
                out.writer.use_colour_fast(static_cast<int>(i / every % 2));
            } else {
                out.writer.write_stitch_fast(static_cast<std::int32_t>(i % 1000) * 7,
                                             static_cast<std::int32_t>(i / 1000) * 7,
                                             pcs::command_stitch);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * block_records);
    state.SetBytesProcessed(state.iterations() * block_records * pcs::record_size);
}
BENCHMARK(BM_WriteRecords)->Arg(0)->Arg(200);

} // namespace

BENCHMARK_MAIN();
