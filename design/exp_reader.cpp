/*
 * Turns an EXP byte stream into stitches, jumps, trims and colour changes, one record for each
 * call of decode_one, which decode_block repeats while more() allows. x and y are running sums of
 * the displacements, so records must be taken in file order. The file names no threads, so colours
 * are placeholders picked by colour_block.
 */
#include "design/exp_reader.h"

#include "design/decoder.h"
#include "design/exp_format.h"
#include "design/thread_colours.h"

namespace exp_format {

struct Reader final : Decoder {
    Reader() : Decoder("EXP", ".exp", 10, false) {}

    std::uint64_t colour_block = 0;

    bool read_format_header(DesignFile &) override { return true; }

    void restart_format() override { colour_block = 0; }

    void decode_block(DesignFile &d) override {
        while (more()) {
            decode_one(d);
        }
    }

    void decode_one(DesignFile &d) {
        unsigned char r[4];
        if (!have_bytes(d.in, 2)) {
            // The end of the file ends the design; a lone last byte (often
            // 0x1A) cannot be a record.
            finish();
            return;
        }
        read_exact(d.in, r, 2);
        first_colour([] { return placeholder_thread(0); });
        if (r[0] != escape) {
            x += read_s8(r[0]);
            y += read_s8(r[1]);
            stitch(d);
            return;
        }
        const unsigned char code = r[1];
        // The code is checked before two more bytes are taken, as an unknown command says nothing
        // of its length.
        if (code != colour_change_code && code != jump_code && code != old_jump_code &&
            code != trim_code) {
            damaged();
            return;
        }
        if (!read_exact(d.in, r + 2, 2)) {
            damaged();
            return;
        }
        if (code == trim_code) {
            // Its two bytes are no displacement: the needle stays.
            trimmed(d);
            return;
        }
        const int dx = read_s8(r[2]), dy = read_s8(r[3]);
        x += dx;
        y += dy;
        if (code == colour_change_code) {
            // Block 0 took its placeholder from first_colour, so the count goes up first: the
            // first change uses placeholder 1.
            use_colour(placeholder_thread(++colour_block));
            if (dx == 0 && dy == 0) {
                return;
            }
        }
        jump(d);
    }
};

} // namespace exp_format

std::unique_ptr<DesignReader> make_exp_reader() {
    return std::make_unique<exp_format::Reader>();
}
