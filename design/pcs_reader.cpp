#include "design/pcs_reader.h"

#include <array>
#include <new>

namespace {

struct PcsReader final : DesignReader {
    std::unique_ptr<PaletteEntry[]> palette;
    int colours = 0;
    std::uint64_t first_record = 0;
    // Records of the input block, decoded.
    static constexpr std::size_t block_records = 4096;
    std::unique_ptr<Record[]> block{new Record[block_records]};

    bool invalid(DesignFile &d) {
        report(*d.console, "%s is not a valid .pcs file\n", d.path);
        return false;
    }

    bool read_header(DesignFile &d) override {
        InputStream &in = d.in;
        unsigned char bytes[2];
        if (!read_exact(in, bytes, 1) || bytes[0] != pcs::kind_byte || !read_exact(in, bytes, 1)) {
            return invalid(d);
        }
        report(*d.console, "hoop=%d\n", static_cast<int>(static_cast<signed char>(bytes[0])));
        if (bytes[0] == pcs::hoop_small) {
            report(*d.console, "Small hoop\n");
        } else if (bytes[0] == pcs::hoop_large) {
            report(*d.console, "Large hoop\n");
        } else {
            report(*d.console, "Illegal hoop size\n");
            return false;
        }
        if (!read_exact(in, bytes, pcs::count_field_size)) {
            return invalid(d);
        }
        const int colors = read_i16le(bytes);
        if (colors != pcs::palette_size) {
            report(*d.console, "Must have 16 colors, not %d\n", colors);
        }
        if (colors <= 0) {
            return false;
        }
        palette.reset(new (std::nothrow) PaletteEntry[colors]);
        if (palette == nullptr) {
            report(*d.console, "Cannot allocate %d bytesof memory for color array\n",
                   colors * static_cast<int>(pcs::palette_entry_size));
            return false;
        }
        if (!read_exact(in, reinterpret_cast<unsigned char *>(palette.get()),
                        static_cast<std::size_t>(colors) * sizeof(PaletteEntry)) ||
            !read_exact(in, bytes, pcs::count_field_size)) {
            return invalid(d);
        }
        colours = colors;
        d.stitches = read_u16le(bytes);
        report(*d.console, "Stitches=%d\n", static_cast<int>(d.stitches));
        first_record = in.position();
        return true;
    }

    // The whole records the input block holds, up to a block of them,
    // without going back to the stream for each one.
    bool next_records(DesignFile &d, const Record **begin, const Record **end) override {
        InputStream &in = d.in;
        if (!have_record(in)) {
            return false;
        }
        const std::size_t whole = in.available() / pcs::record_size;
        const std::size_t decoded = whole < block_records ? whole : block_records;
        const unsigned char *p = in.buf + in.pos;
        for (std::size_t k = 0; k < decoded; ++k, p += pcs::record_size) {
            // A colour change names its entry in the low byte of x; the
            // byte means nothing in any other record.
            Record &r = block[k];
            r.x = read_i32le(p + pcs::record_x_offset);
            r.y = read_i32le(p + pcs::record_y_offset);
            r.code = p[pcs::record_command_offset];
            r.kind = kind_of[r.code];
            r.colour = p[pcs::record_x_offset];
        }
        *begin = block.get();
        *end = block.get() + decoded;
        return true;
    }

    void used_up_to(DesignFile &d, const Record *upto) override {
        d.in.pos += static_cast<std::size_t>(upto - block.get()) * pcs::record_size;
    }

    DesignColours report_first_pass(DesignFile &d, std::uint32_t counted) override {
        if (counted < d.stitches) {
            report(*d.console, "%s ends after %d of %d %s\n", d.path, static_cast<int>(counted),
                   static_cast<int>(d.stitches), d.stitches == 1 ? "stitch" : "stitches");
        }
        return DesignColours{palette.get(), nullptr, colours};
    }

    bool restart(DesignFile &d) override { return rewind_to(d.in, first_record); }

    // Each command's kind, looked up rather than tested in turn.
    static constexpr std::array<RecordKind, 256> kind_of = [] {
        std::array<RecordKind, 256> kinds{};
        kinds.fill(RecordKind::unknown);
        for (int c = 0; c < 256; ++c) {
            if (pcs::is_stitch_command(static_cast<unsigned char>(c))) {
                kinds[c] = RecordKind::stitch;
            }
        }
        kinds[pcs::command_jump] = RecordKind::jump;
        kinds[pcs::command_colour_change] = RecordKind::colour_change;
        return kinds;
    }();
};

} // namespace

std::unique_ptr<DesignReader> make_pcs_reader() {
    return std::make_unique<PcsReader>();
}
