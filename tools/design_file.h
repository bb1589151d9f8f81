// Writing whole design files, for the generators of the examples and the
// fuzz seeds.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "design/pcs_format.h"

// A design of 16 palette entries (missing ones all zero) whose stitch count
// is that of its records.
inline std::string design_file_bytes(unsigned char hoop, const std::vector<PaletteEntry> &palette,
                                     const std::vector<StitchRecord> &records) {
    std::string s{static_cast<char>(pcs::kind_byte), static_cast<char>(hoop)};
    unsigned char field[pcs::count_field_size];
    write_u16le(field, pcs::palette_size);
    s.append(reinterpret_cast<char *>(field), sizeof field);
    for (int i = 0; i < pcs::palette_size; ++i) {
        const PaletteEntry e = i < static_cast<int>(palette.size()) ? palette[i] : PaletteEntry{};
        s.append(reinterpret_cast<const char *>(e.bytes), pcs::palette_entry_size);
    }
    std::uint16_t counted = 0;
    for (const StitchRecord &r : records) {
        counted += r.command != pcs::command_colour_change;
    }
    write_u16le(field, counted);
    s.append(reinterpret_cast<char *>(field), sizeof field);
    for (const StitchRecord &r : records) {
        unsigned char rec[pcs::record_size];
        encode_record(rec, r);
        s.append(reinterpret_cast<char *>(rec), sizeof rec);
    }
    return s;
}

inline bool save_file(const std::string &path, const std::string &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}
