// Writes the seed corpus of the fuzz targets: small valid designs, pairs of
// them, and command lines. Run as: make_seeds DIR
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "design/pcs_format.h"

namespace {

std::string design(unsigned char hoop, std::vector<PaletteEntry> palette,
                   std::vector<StitchRecord> records) {
    std::string s{static_cast<char>(pcs::kind_byte), static_cast<char>(hoop)};
    unsigned char field[2];
    write_u16le(field, pcs::palette_size);
    s.append(reinterpret_cast<char *>(field), 2);
    palette.resize(pcs::palette_size);
    for (const PaletteEntry &e : palette) {
        s.append(reinterpret_cast<const char *>(e.bytes), pcs::palette_entry_size);
    }
    std::uint16_t counted = 0;
    for (const StitchRecord &r : records) {
        counted += r.command != pcs::command_colour_change;
    }
    write_u16le(field, counted);
    s.append(reinterpret_cast<char *>(field), 2);
    for (const StitchRecord &r : records) {
        unsigned char rec[pcs::record_size];
        encode_record(rec, r);
        s.append(reinterpret_cast<char *>(rec), sizeof rec);
    }
    return s;
}

bool save(const std::string &path, const std::string &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const PaletteEntry red{{200, 0, 0, 0}}, blue{{0, 0, 200, 0}}, green{{0, 200, 0, 5}};
    const std::vector<std::string> designs = {
        design(3, {red, blue},
               {{0, 0, 3}, {0, 0, 0}, {100, 50, 0}, {1, 0, 3}, {30, 20, 4}, {60, 90, 2}}),
        design(2, {green}, {{-500, -500, 0}, {500, 500, 0}, {0, 0, 3}, {5, 5, 1}}),
        design(3, {blue, red, green}, {{2, 0, 3}, {1, 0, 3}, {0, 0, 0}, {7, 7, 0}, {0, 0, 3}}),
        design(3, {red}, {{0x7FFFFFFF, 0, 0}, {0, -0x7FFFFFFF, 0}}),
    };
    bool ok = true;
    for (const char *sub : {"/one", "/two", "/args"}) {
        std::filesystem::create_directories(dir + sub);
    }
    for (std::size_t i = 0; i < designs.size(); ++i) {
        ok &= save(dir + "/one/seed" + std::to_string(i), designs[i]);
        const std::string &other = designs[(i + 1) % designs.size()];
        unsigned char len[2];
        write_u16le(len, static_cast<std::uint16_t>(designs[i].size()));
        ok &= save(dir + "/two/seed" + std::to_string(i),
                   std::string(reinterpret_cast<char *>(len), 2) + designs[i] + other);
    }
    // Arguments separated by NUL bytes; sizeof keeps the embedded NULs.
#define ARGS(text) std::string(text, sizeof(text) - 1)
    const std::string lines[] = {
        ARGS("a.pcs\0b.pcs"),
        ARGS("-w\0"
             "10cm\0-s 2\0a.pcs\0b.pcs\0a.pcs"),
        ARGS("-o\0locked.pcs\0a.pcs"),
        ARGS("-fp\0-oout.pcs\0bad.pcs\0a.pcs\0-w"),
    };
#undef ARGS
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        ok &= save(dir + "/args/seed" + std::to_string(i), lines[i]);
    }
    return ok ? 0 : 1;
}
