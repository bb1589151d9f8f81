#include "design/vp3_reader.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "design/decoder.h"
#include "design/thread_colours.h"
#include "design/vp3_format.h"

namespace vp3 {

// The reader walks the file's blocks in order; this is where it stands.
enum class Step { design, colour_block, stitches, long_pairs };

struct Reader final : Decoder {
    Reader() : Decoder("VP3", ".vp3", 1000, false) {}

    std::uint64_t file_end = 0;
    std::uint64_t first_design = 0;
    // The walk.
    Step step = Step::design;
    std::uint64_t design_end = 0, block_end = 0, stitches_end = 0;
    unsigned blocks_left = 0;
    std::int64_t centre_x = 0, centre_y = 0;
    std::uint64_t colour_block = 0;

    // A block's end from its length field; a length past its parent ends
    // with the parent.
    static std::uint64_t end_of(std::uint64_t at, std::uint32_t length, std::uint64_t parent) {
        const std::uint64_t end = at + length;
        return end < parent ? end : parent;
    }

    bool skip_string(InputStream &in) {
        unsigned char n[2];
        return read_exact(in, n, 2) && skip_to(in, in.position() + read_u16be(n));
    }

    // A narrow string as text: its printable ASCII, at most a line's worth,
    // so that a damaged block names nothing odd.
    bool read_string(InputStream &in, std::string &text) {
        constexpr std::size_t longest = 64;
        unsigned char n[2];
        if (!read_exact(in, n, 2)) {
            return false;
        }
        text.clear();
        for (unsigned k = 0; k < read_u16be(n); ++k) {
            unsigned char c = 0;
            if (!read_exact(in, &c, 1)) {
                return false;
            }
            if (c >= 0x20 && c < 0x7F && text.size() < longest) {
                text += static_cast<char>(c);
            }
        }
        return true;
    }

    // A tag 00 tt 00 and its length; false when it is not there.
    bool tag(InputStream &in, unsigned char kind, std::uint64_t parent, std::uint64_t *end) {
        unsigned char t[7];
        if (!read_exact(in, t, sizeof t) || t[0] != 0 || t[1] != kind || t[2] != 0) {
            return false;
        }
        *end = end_of(in.position(), read_u32be(t + 3), parent);
        return true;
    }

    bool design_header(InputStream &in) {
        unsigned char c[8];
        if (!tag(in, design_tag, file_end, &design_end) || !read_exact(in, c, sizeof c) ||
            !skip_to(in, in.position() + design_to_notes) || !skip_string(in) ||
            !skip_to(in, in.position() + design_to_producer) || !skip_string(in)) {
            return false;
        }
        unsigned char n[2];
        if (!read_exact(in, n, 2)) {
            return false;
        }
        centre_x = read_i32be(c);
        centre_y = read_i32be(c + 4);
        blocks_left = read_u16be(n);
        step = Step::colour_block;
        return true;
    }

    bool read_format_header(DesignFile &d) override {
        InputStream &in = d.in;
        unsigned char sig[sizeof signature];
        if (!read_exact(in, sig, sizeof sig) || std::memcmp(sig, signature, sizeof sig) != 0 ||
            !skip_string(in) || !tag(in, file_tag, UINT64_MAX, &file_end) || !skip_string(in) ||
            !skip_to(in, in.position() + file_data_to_design)) {
            return false;
        }
        first_design = in.position();
        // The first design's header belongs to the file's header.
        if (!design_header(in)) {
            return false;
        }
        step = Step::design;
        return rewind_to(in, first_design);
    }

    void restart_format() override {
        step = Step::design;
        colour_block = 0;
    }

    void colour_block_header(DesignFile &d) {
        InputStream &in = d.in;
        if (blocks_left == 0 || in.position() >= design_end) {
            // The design's blocks are read (or fewer than it counts: the
            // blocks found); another design may follow.
            if (!skip_to(in, design_end)) {
                damaged();
            }
            step = Step::design;
            return;
        }
        unsigned char start[8], table[2];
        if (!tag(in, colour_tag, design_end, &block_end) || !read_exact(in, start, sizeof start) ||
            !read_exact(in, table, sizeof table)) {
            damaged();
            return;
        }
        BlockThread colour = placeholder_thread(colour_block);
        for (unsigned k = 0; k < table[0]; ++k) {
            unsigned char entry[6];
            if (!read_exact(in, entry, sizeof entry)) {
                damaged();
                return;
            }
            if (k == 0) {
                colour.colour = PaletteEntry{{entry[0], entry[1], entry[2], 0}};
                colour.thread.made_up = false;
            }
        }
        ThreadName &name = colour.thread.name;
        if (!skip_to(in, in.position() + 2) || !read_string(in, name.number) ||
            !read_string(in, name.name) || !read_string(in, name.brand) ||
            !skip_to(in, in.position() + 8) || !tag(in, stitch_tag, block_end, &stitches_end) ||
            !skip_to(in, in.position() + sizeof stitch_prefix)) {
            damaged();
            return;
        }
        --blocks_left;
        use_colour(colour);
        ++colour_block;
        // Each block starts where its header puts it; moving there sews nothing.
        const std::int64_t sx = centre_x + read_i32be(start);
        const std::int64_t sy = centre_y + read_i32be(start + 4);
        if (sx != x || sy != y) {
            x = sx;
            y = sy;
            jump(d);
        }
        step = Step::stitches;
    }

    // A displacement in 0.1 mm, y down, onto the needle in micrometres, y up.
    void move_by(int dx, int dy) {
        x += dx * micrometres_per_unit;
        y -= dy * micrometres_per_unit;
    }

    void stitch_record(DesignFile &d) {
        InputStream &in = d.in;
        if (in.position() >= stitches_end) {
            // The trailing zero, and whatever else the block holds.
            if (!skip_to(in, block_end)) {
                damaged();
                return;
            }
            step = Step::colour_block;
            return;
        }
        unsigned char r[4];
        if (in.position() + 2 > stitches_end || !read_exact(in, r, 2)) {
            damaged();
            return;
        }
        if (r[0] != escape) {
            move_by(read_s8(r[0]), read_s8(r[1]));
            stitch(d);
        } else if (r[1] == long_start) {
            step = Step::long_pairs;
        } else if (r[1] == trim) {
            trimmed(d);
        }
        // 80 02 alone and 80 00 do nothing; other codes are skipped.
    }

    // The pairs of a long displacement, up to 80 02: moves, whatever their
    // length.
    void long_pair(DesignFile &d) {
        InputStream &in = d.in;
        unsigned char r[4];
        if (in.position() + 2 > stitches_end || !have_bytes(in, 2)) {
            damaged();
            return;
        }
        if (in.buf[in.pos] == escape && in.buf[in.pos + 1] == long_end) {
            in.pos += 2;
            step = Step::stitches;
            return;
        }
        if (in.position() + 4 > stitches_end || !read_exact(in, r, 4)) {
            damaged();
            return;
        }
        // A long displacement travels: every stitch fits the short form.
        move_by(read_i16be(r), read_i16be(r + 2));
        jump(d);
    }

    void decode_block(DesignFile &d) override {
        while (more()) {
            decode_one(d);
        }
    }

    void decode_one(DesignFile &d) {
        switch (step) {
        case Step::design:
            if (d.in.position() >= file_end || !have_bytes(d.in, 1)) {
                // The end of the file data, or of a file cut short.
                if (d.in.position() < file_end) {
                    damaged();
                } else {
                    finish();
                }
                return;
            }
            if (!design_header(d.in)) {
                damaged();
            }
            return;
        case Step::colour_block:
            colour_block_header(d);
            return;
        case Step::stitches:
            stitch_record(d);
            return;
        case Step::long_pairs:
            long_pair(d);
            return;
        }
    }
};

} // namespace vp3

std::unique_ptr<DesignReader> make_vp3_reader() {
    return std::make_unique<vp3::Reader>();
}
