// Design files and expected merged outputs built from bytes, for the tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "design/pcs_format.h"

namespace fixture {

inline StitchRecord stitch(std::int32_t x, std::int32_t y, unsigned char command = 0) {
    return StitchRecord{x, y, command};
}
inline StitchRecord color(std::int32_t index) {
    return StitchRecord{index, 0, pcs::command_colour_change};
}

inline PaletteEntry rgb(unsigned char r, unsigned char g, unsigned char b,
                        unsigned char extra = 0) {
    return PaletteEntry{{r, g, b, extra}};
}

inline std::string u16(std::uint16_t v) {
    unsigned char b[2];
    write_u16le(b, v);
    return std::string(reinterpret_cast<char *>(b), 2);
}

inline std::string record_bytes(const StitchRecord &r) {
    unsigned char b[pcs::record_size];
    encode_record(b, r);
    return std::string(reinterpret_cast<char *>(b), sizeof b);
}

inline std::string entry_bytes(const PaletteEntry &e) {
    return std::string(reinterpret_cast<const char *>(e.bytes), pcs::palette_entry_size);
}

inline std::uint16_t counted_records(const std::vector<StitchRecord> &records) {
    std::uint16_t n = 0;
    for (const StitchRecord &r : records) {
        n += r.command != pcs::command_colour_change;
    }
    return n;
}

// One input design. The palette is padded with zero entries to the count in
// the header; the stitch count is that of the records unless set.
struct Design {
    std::vector<PaletteEntry> palette;
    std::vector<StitchRecord> records;
    unsigned char hoop = pcs::hoop_large;
    std::int16_t palette_count = pcs::palette_size;
    std::optional<std::uint16_t> stitch_count;

    std::string bytes() const {
        std::string s;
        s += static_cast<char>(pcs::kind_byte);
        s += static_cast<char>(hoop);
        s += u16(static_cast<std::uint16_t>(palette_count));
        for (int i = 0; i < palette_count; ++i) {
            s += entry_bytes(i < static_cast<int>(palette.size()) ? palette[i] : PaletteEntry{});
        }
        s += u16(stitch_count ? *stitch_count : counted_records(records));
        for (const StitchRecord &r : records) {
            s += record_bytes(r);
        }
        return s;
    }
};

inline Design design(std::vector<PaletteEntry> palette, std::vector<StitchRecord> records) {
    Design d;
    d.palette = std::move(palette);
    d.records = std::move(records);
    return d;
}

// The merged output the tool must write for this palette and these records.
inline std::string merged(const std::vector<PaletteEntry> &palette,
                          const std::vector<StitchRecord> &records,
                          unsigned char hoop = pcs::hoop_large) {
    std::string s;
    s += static_cast<char>(pcs::kind_byte);
    s += static_cast<char>(hoop);
    s += u16(pcs::palette_size);
    for (int i = 0; i < pcs::palette_size; ++i) {
        s += entry_bytes(i < static_cast<int>(palette.size()) ? palette[i] : PaletteEntry{});
    }
    s += u16(counted_records(records));
    for (const StitchRecord &r : records) {
        s += record_bytes(r);
    }
    s += std::string("unknown.bmp\0\0unknown.bmp\0\0", 26);
    return s;
}

// Compares two byte strings and, when they differ, says where: outputs are
// too large to print whole.
inline std::string first_difference(const std::string &actual, const std::string &expected) {
    if (actual == expected) {
        return "";
    }
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) {
        ++i;
    }
    std::string why = "sizes " + std::to_string(actual.size()) + " and " +
                      std::to_string(expected.size()) + ", first difference at byte " +
                      std::to_string(i);
    if (i >= pcs::merged_header_size) {
        why += " (record " + std::to_string((i - pcs::merged_header_size) / pcs::record_size) + ")";
    }
    return why;
}

#define EXPECT_BYTES(actual, expected) EXPECT_EQ(fixture::first_difference(actual, expected), "")

// The first four bytes of a design: kind, hoop and palette entry count.
inline std::string header(unsigned char hoop, std::int16_t colors) {
    return std::string{static_cast<char>(pcs::kind_byte), static_cast<char>(hoop)} +
           u16(static_cast<std::uint16_t>(colors));
}

// The summary line after the last argument.
inline std::string summary(const std::string &o = "pcsout.pcs", long w = 258048, long s = 0,
                           char f = 't') {
    return "o=" + o + ", w=" + std::to_string(w) + ", s=" + std::to_string(s) +
           " f=" + std::string(1, f) + "\n";
}

// The report without the closing summary of a run with long options (its
// files, what was left out, where the thread list is, and its last line),
// for the tests of other lines; the closing summary has tests of its own.
inline std::string closing_removed(const std::string &out) {
    std::string kept;
    bool in_block = false;
    for (std::size_t at = 0; at < out.size();) {
        std::size_t end = out.find('\n', at);
        end = end == std::string::npos ? out.size() : end + 1;
        const std::string line = out.substr(at, end - at);
        at = end;
        const auto starts = [&line](const char *words) { return line.rfind(words, 0) == 0; };
        if (starts("Files to sew, in this order:") || starts("Left out: ")) {
            in_block = true;
            continue;
        }
        if (in_block && starts("  ")) {
            continue;
        }
        in_block = false;
        if (!starts("Thread list: ") && !starts("Not every design was merged: ")) {
            kept += line;
        }
    }
    return kept;
}

// The report lines of one valid design as the reader prints them.
inline std::string read_lines(const std::string &path, int stitches, bool small_hoop = false) {
    return "Read file " + path + "\nhoop=" + (small_hoop ? "2\nSmall" : "3\nLarge") +
           " hoop\nStitches=" + std::to_string(stitches) + "\n";
}

// The line that ends a run in which no design was placed.
inline const std::string nothing_placed = "No design was placed: no file written\n";

// The text of --help, pinned once: tests/pinned/help.txt. The usage that
// follows a fault on the command line is its part before the long options.
inline std::string pinned_help() {
    const std::string path = std::string(HOOPJOIN_SOURCE_DIR) + "/tests/pinned/help.txt";
    std::ifstream f(path, std::ios::binary);
    std::ostringstream text;
    text << f.rdbuf();
    if (!f || text.str().find("Long options:\n") == std::string::npos) {
        std::fprintf(stderr, "%s is missing or holds no long options\n", path.c_str());
        std::abort();
    }
    return text.str();
}
inline const std::string help_text = pinned_help();
inline const std::string usage_text = help_text.substr(0, help_text.find("Long options:\n"));

// The stitch and jump records of a merged PCS file, as many as its header
// counts, colour changes left out.
inline std::vector<StitchRecord> needle_records(const std::string &bytes) {
    std::vector<StitchRecord> out;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    if (bytes.size() < pcs::merged_header_size) {
        return out;
    }
    const std::size_t count = read_u16le(p + pcs::merged_count_offset);
    for (std::size_t at = pcs::merged_header_size;
         at + pcs::record_size + pcs::trailer_size <= bytes.size() && out.size() < count;
         at += pcs::record_size) {
        const StitchRecord rec = decode_record(p + at);
        if (rec.command != pcs::command_colour_change) {
            out.push_back(rec);
        }
    }
    return out;
}

} // namespace fixture
