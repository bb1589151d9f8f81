/*
 * Reads a PCS design, whose records go to the caller as packed in the file. read_header must come
 * first: it checks and reports the header, loads the palette and notes where the records begin.
 * next_records then lends whole records straight from the input buffer, used_up_to moves past
 * those consumed, and restart goes back to the first record for another pass. The reader keeps
 * ownership of the palette that report_first_pass points to.
 */
#include "design/pcs_reader.h"

#include <new>

#include "design/text.h"

namespace {

struct PcsReader final : DesignReader {
    std::unique_ptr<PaletteEntry[]> palette;
    int colours = 0;
    std::uint64_t first_record = 0;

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
        // Printed as a signed byte, so a hoop byte of 200 shows as -56.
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
            // A count other than 16 is only reported; reading goes on with any positive count. The
            // field is signed, so 0x8000 and above come out negative and stop below.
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
        // With 16 entries this is offset 70: 4 bytes, 64 of palette, 2 of stitch count.
        first_record = in.position();
        return true;
    }

    // Every whole record in the input block, as the file packs them: the
    // walk decodes each as it comes, without going back to the stream.
    bool next_records(DesignFile &d, RecordBlock &block) override {
        InputStream &in = d.in;
        if (!have_record(in)) {
            return false;
        }
        // A record cut by the buffer's end is left out: 4096 bytes give 455 records and leave 1
        // byte. The position stays put until used_up_to.
        block = RecordBlock{nullptr, in.buf + in.pos, in.available() / pcs::record_size};
        return true;
    }

    void used_up_to(DesignFile &d, std::size_t used) override {
        d.in.pos += used * pcs::record_size;
    }

    DesignColours report_first_pass(DesignFile &d, std::uint32_t counted) override {
        // Too few records earn a message, not a failure.
        if (counted < d.stitches) {
            report(*d.console, "%s ends after %s of %s %s\n", d.path, grouped(counted).c_str(),
                   grouped(static_cast<std::uint64_t>(d.stitches)).c_str(),
                   d.stitches == 1 ? "stitch" : "stitches");
        }
        return DesignColours{palette.get(), nullptr, colours};
    }

    bool restart(DesignFile &d) override { return rewind_to(d.in, first_record); }
};

} // namespace

std::unique_ptr<DesignReader> make_pcs_reader() {
    return std::make_unique<PcsReader>();
}
