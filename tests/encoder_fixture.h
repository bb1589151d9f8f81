// Reading back what an encoder wrote, with the tool's own readers, for the
// round trips of every output format.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "design/design_reader.h"
#include "design/memory_storage.h"
#include "merge/design_walk.h"
#include "plan/turn.h"
#include "writing/format_encoder.h"

namespace encoded {

// What a reader finds in a file: its records in the tool's terms (a colour
// change's `colour` is the entry of its palette), the palette, and what the
// reader said of it.
struct ReadBack {
    bool read = false;
    std::vector<Record> records;
    std::vector<PaletteEntry> palette;
    std::vector<DesignThread> threads; // empty where the format names none
    std::string report;
};

inline ReadBack read_back(const std::string &name, const std::string &bytes) {
    ReadBack out;
    MemoryStorage storage;
    storage.files[name] = bytes;
    std::vector<unsigned char> block(io_block_size);
    Report console{&out.report};
    int handle = -1;
    if (!storage.open_input(name.c_str(), &handle)) {
        return out;
    }
    DesignFile d{name.c_str(), &console, InputStream{&storage, handle, block.data()}};
    fill_to(d.in, design_head_size);
    const std::unique_ptr<DesignReader> reader =
        reader_for(name.c_str(), d.in.buf, d.in.available());
    if (reader == nullptr || !reader->read_header(d)) {
        storage.close_input(handle);
        return out;
    }
    struct Collect {
        std::vector<Record> &records;
        bool more() const { return true; }
        void colour(int i) {
            records.push_back(
                Record{0, 0, RecordKind::colour_change, static_cast<std::uint16_t>(i), 0});
        }
        void trim(const Record &r) { records.push_back(r); }
        void out_of_range() {}
        bool needle(const Record &r) {
            records.push_back(r);
            return true;
        }
    } collect{out.records};
    const std::uint32_t counted = walk_records(d, *reader, Turn{}, -1, collect);
    const DesignColours colours = reader->report_first_pass(d, counted);
    out.palette.assign(colours.entries, colours.entries + colours.count);
    if (colours.threads != nullptr) {
        out.threads.assign(colours.threads, colours.threads + colours.count);
    }
    storage.close_input(handle);
    out.read = true;
    return out;
}

// Encodes `records` after `facts` with `encoder`.
inline std::string encode(FormatEncoder &encoder, const EncodeFacts &facts,
                          const std::vector<Record> &records) {
    encoder.begin(facts);
    for (const Record &r : records) {
        encoder.record(r);
    }
    return encoder.finish();
}

} // namespace encoded
