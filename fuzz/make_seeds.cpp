// Writes the seed corpus of the fuzz targets: small valid designs, pairs of
// them, and command lines. Run as: make_seeds DIR
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "design/pcs_format.h"
#include "tools/design_file.h"
#include "tools/format_writers.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const PaletteEntry red{{200, 0, 0, 0}}, blue{{0, 0, 200, 0}}, green{{0, 200, 0, 5}};
    const std::vector<std::string> designs = {
        design_file_bytes(
            3, {red, blue},
            {{0, 0, 3}, {0, 0, 0}, {100, 50, 0}, {1, 0, 3}, {30, 20, 4}, {60, 90, 2}}),
        design_file_bytes(2, {green}, {{-500, -500, 0}, {500, 500, 0}, {0, 0, 3}, {5, 5, 1}}),
        design_file_bytes(3, {blue, red, green},
                          {{2, 0, 3}, {1, 0, 3}, {0, 0, 0}, {7, 7, 0}, {0, 0, 3}}),
        design_file_bytes(3, {red}, {{0x7FFFFFFF, 0, 0}, {0, -0x7FFFFFFF, 0}}),
    };
    bool ok = true;
    for (const char *sub : {"/one", "/two", "/args", "/formats"}) {
        std::filesystem::create_directories(dir + sub);
    }
    // The options that come first in a design target's input (fuzz_common.h):
    // the hoop and space; flags for sort 1, centre 2, split 4, arrange 8, no
    // trims 16, mirror 32, picture 64, copies 128; the turn, copies and the
    // output's format; and 1 for no turns when arranged.
    const std::string modes[] = {
        std::string("\0\0\0\0", 4),         // -w 100, as the command line's default
        std::string("\x0a\x43\x01\0", 4),   // 100x100, sorted, centred, picture, turned
        std::string("\x0b\x44\x20\0", 4),   // 30x25 in parts, a picture, as PES
        std::string("\x0b\x88\x5c\0", 4),   // 30x25 arranged, copies to fill, as JEF
        std::string("\x0c\xa0\x6e\x01", 4), // brother-4x4 mirrored, turned, 3 copies, as VP3
        std::string("\x13\x12\x82\0", 4),   // 30x25 centred, turned, no trims, as DST
        std::string("\x1d\x05\xa3\0", 4),   // 4x4in sorted in parts, as EXP
        std::string("\x0e\x49\xc1\0", 4),   // janome-re10 arranged, sorted, a picture, as PEC
        std::string("\x3f\x00\xe0\0", 4),   // 12x12mm, a space of -20, as .PES
    };
    for (std::size_t i = 0; i < designs.size(); ++i) {
        const std::string &other = designs[(i + 1) % designs.size()];
        unsigned char len[2];
        write_u16le(len, static_cast<std::uint16_t>(designs[i].size()));
        for (std::size_t m = 0; m < std::size(modes); ++m) {
            const std::string seed = "seed" + std::to_string(i) + "-" + std::to_string(m);
            ok &= save_file(dir + "/one/" + seed, modes[m] + designs[i]);
            ok &= save_file(dir + "/two/" + seed,
                            modes[m] + std::string(reinterpret_cast<char *>(len), 2) + designs[i] +
                                other);
        }
    }
    // Each other format, behind the byte that picks its reader.
    writers::Shape shape;
    shape.steps = {{writers::Step::jump, 20, 10},     {writers::Step::stitch, 20, 10},
                   {writers::Step::stitch, 120, 90},  {writers::Step::stitch, 40, -30},
                   {writers::Step::change},           {writers::Step::jump, -60, -50},
                   {writers::Step::stitch, -65, -47}, {writers::Step::change},
                   {writers::Step::stitch, 0, 0}};
    shape.threads = {{5, 33, 237, 23, 31}, {2, 61, 10, 85, 163}, {20, 1, 0, 0, 0}};
    const std::string formats[] = {writers::dst(shape, true), writers::exp(shape),
                                   writers::jef(shape),       writers::pes6(shape),
                                   writers::pec(shape),       writers::vp3(shape)};
    for (std::size_t i = 0; i < std::size(formats); ++i) {
        ok &= save_file(dir + "/formats/seed" + std::to_string(i),
                        std::string(1, static_cast<char>(i)) + formats[i]);
    }
    ok &= save_file(dir + "/formats/seed-dst-plain", std::string(1, 0) + writers::dst(shape));
    ok &= save_file(dir + "/formats/seed-pes1", std::string(1, 3) + writers::pes(shape));
    // Arguments separated by NUL bytes; sizeof keeps the embedded NULs.
#define ARGS(text) std::string(text, sizeof(text) - 1)
    const std::string lines[] = {
        ARGS("a.pcs\0b.pcs"),
        ARGS("-w\0"
             "10cm\0-s 2\0a.pcs\0b.pcs\0a.pcs"),
        ARGS("-o\0locked.pcs\0a.pcs"),
        ARGS("-fp\0-oout.pcs\0bad.pcs\0a.pcs\0-w"),
        ARGS("--hoop=5x3\0-s 1\0a.pcs\0--rotate=90\0b.pcs\0--mirror\0a.pcs\0--preview=p.svg"),
        ARGS("--color-sort\0--center\0-s\0-2\0a.pcs\0b.pcs\0--hoop=4x4in\0a.pcs\0b.pcs"),
        ARGS("--hoop=8x8\0--color-sort\0-o\0h\0b.pcs\0b.pcs\0h-2\0--preview=h.svg"),
        ARGS("--hoop=22x22\0--color-sort\0a.pcs\0b.pcs\0a.pcs\0--hoop=30x25\0b.pcs\0a.pcs"),
        ARGS("--hoop=12x12mm\0-s\0001\0--arrange\0--copies=5\0a.pcs\0b.pcs\0--no-turn\0"
             "--copies=fill\0b.pcs\0--hoop=9x30mm\0--rotate=90\0a.pcs\0--preview=p.svg"),
        ARGS("--hoop=22x22\0--rotate=90\0--center\0--color-sort\0--preview=p.svg\0a.pcs\0b.pcs"
             "\0--mirror\0b.pcs\0a.pcs\0-o\0a.pcs\0b.pcs"),
        ARGS("--hoop=6x6mm\0--split\0--rotate=90\0a.pcs\0b.pcs\0--no-split\0b.pcs\0--preview=p.svg"
             "\0--center\0--color-sort"),
        ARGS("-o\0h.pes\0--hoop=22x22\0a.pcs\0b.pcs\0a.pcs\0--preview=h.svg"),
        ARGS("--hoop=12x12mm\0--arrange\0--copies=fill\0b.pcs\0-o\0x.JEF\0--no-trims\0a.pcs"),
        ARGS("-o\0v.vp3\0--color-sort\0--hoop=8x8\0a.pcs\0b.pcs\0--center\0b.pcs"),
        ARGS("-o\0d.dst\0--hoop=6x6mm\0--split\0b.pcs\0-o\0e.exp\0a.pcs"),
        ARGS("-o\0c.pec\0--hoop=brother-4x4\0a.pcs\0b.pcs\0-s\0-3\0a.pcs"),
    };
#undef ARGS
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        ok &= save_file(dir + "/args/seed" + std::to_string(i), lines[i]);
    }
    return ok ? 0 : 1;
}
