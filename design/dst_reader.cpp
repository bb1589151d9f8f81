#include "design/dst_reader.h"

#include <cstring>
#include <string>
#include <vector>

#include "design/decoder.h"
#include "design/dst_format.h"
#include "design/thread_colours.h"

namespace dst {

// For each byte of a record and each value of it, what it adds to x and y:
// a record decodes with six look-ups.
struct Weights {
    signed char x[3][256];
    signed char y[3][256];
};

// What a digit's bits in a byte of value v add to its axis.
constexpr int digit_value(const Digit &d, int weight, int byte, int v) {
    return d.byte != byte ? 0
                          : ((v >> d.plus_bit) & 1) * weight - ((v >> d.minus_bit) & 1) * weight;
}

constexpr Weights make_weights() {
    Weights w{};
    for (int byte = 0; byte < 3; ++byte) {
        for (int v = 0; v < 256; ++v) {
            int x = 0, y = 0;
            for (int k = 0; k < digits; ++k) {
                x += digit_value(x_digits[k], weights[k], byte, v);
                y += digit_value(y_digits[k], weights[k], byte, v);
            }
            w.x[byte][v] = static_cast<signed char>(x);
            w.y[byte][v] = static_cast<signed char>(y);
        }
    }
    return w;
}

constexpr Weights by_byte = make_weights();

// "TC:#RRGGBB,description,catalogue" lines: the thread of each block in
// stitching order.
std::vector<BlockThread> thread_lines(const unsigned char *h) {
    std::vector<BlockThread> threads;
    std::size_t i = 0;
    while (i < header_size && h[i] != header_end) {
        std::size_t end = i;
        while (end < header_size && h[end] != field_end && h[end] != '\n' && h[end] != header_end) {
            ++end;
        }
        if (end - i >= 10 && h[i] == 'T' && h[i + 1] == 'C' && h[i + 2] == ':' && h[i + 3] == '#') {
            BlockThread t{};
            bool ok = true;
            for (int k = 0; k < 6 && ok; ++k) {
                const int v = hex_digit(static_cast<char>(h[i + 4 + k]));
                ok = v >= 0;
                t.colour.bytes[k / 2] =
                    static_cast<unsigned char>(t.colour.bytes[k / 2] * 16 + (ok ? v : 0));
            }
            // The fields after the colour, by their commas.
            std::string fields[2];
            int field = -1;
            for (std::size_t k = i + 10; k < end; ++k) {
                if (h[k] == ',') {
                    ++field;
                } else if (field >= 0 && field < 2) {
                    fields[field] += static_cast<char>(h[k]);
                }
            }
            t.thread.name.name = fields[0];
            t.thread.name.number = fields[1];
            if (ok) {
                threads.push_back(t);
            }
        }
        i = end + 1;
    }
    return threads;
}

struct Reader final : Decoder {
    Reader() : Decoder("DST", ".dst", 10, false) {}

    std::vector<BlockThread> threads; // from TC: lines, often none
    std::uint64_t colour_block = 0;
    bool sequins = false;
    int jump_run = 0;
    bool trimmed_since_stitch = true;

    // The placeholders made once: a design may change colour millions of times.
    std::vector<BlockThread> placeholders = [] {
        std::vector<BlockThread> all;
        for (int k = 0; k < placeholder_count; ++k) {
            all.push_back(placeholder_thread(static_cast<std::uint64_t>(k)));
        }
        return all;
    }();

    const BlockThread &block_colour() const {
        return colour_block < threads.size() ? threads[colour_block]
                                             : placeholders[colour_block % placeholder_count];
    }

    bool read_format_header(DesignFile &d) override {
        unsigned char h[header_size];
        if (!read_exact(d.in, h, sizeof h)) {
            return false;
        }
        threads = thread_lines(h);
        return true;
    }

    void restart_format() override {
        colour_block = 0;
        sequins = false;
        jump_run = 0;
        trimmed_since_stitch = true;
    }

    void sewn() {
        jump_run = 0;
        trimmed_since_stitch = false;
    }

    void decode_block(DesignFile &d) override {
        while (more()) {
            decode_one(d);
        }
    }

    // Colour changes that do not move, one after another, as the records
    // hold them: only the last takes effect, and after a full turn of the
    // threads a change meets no colour the design has not used.
    void change_run(DesignFile &d) {
        std::uint64_t run = 1;
        const unsigned char *p = d.in.buf + d.in.pos;
        const unsigned char *end = p + (d.in.available() / record_size) * record_size;
        // Eight records at a time while the block has them, compared as bytes.
        static constexpr unsigned char eight[24] = {
            0, 0, colour_change_kind, 0, 0, colour_change_kind, 0, 0, colour_change_kind,
            0, 0, colour_change_kind, 0, 0, colour_change_kind, 0, 0, colour_change_kind,
            0, 0, colour_change_kind, 0, 0, colour_change_kind};
        while (end - p >= 24 && std::memcmp(p, eight, sizeof eight) == 0) {
            p += sizeof eight;
            run += 8;
        }
        while (p != end && p[0] == 0 && p[1] == 0 && p[2] == colour_change_kind) {
            p += record_size;
            ++run;
        }
        d.in.pos += static_cast<std::size_t>(p - (d.in.buf + d.in.pos));
        const std::uint64_t turn = threads.size() + placeholder_count;
        for (std::uint64_t k = 0; k < run; ++k) {
            if (k == turn && run - k > 1 && palette_holds(turn)) {
                // The rest meets only colours already in the palette.
                colour_block += run - k - 1;
                k = run - 1;
            }
            ++colour_block;
            use_colour(block_colour());
        }
        jump_run = 0;
        trimmed_since_stitch = true;
    }

    void decode_one(DesignFile &d) {
        if (!have_bytes(d.in, record_size)) {
            // No end record, or a partial one: the file was cut short.
            damaged();
            return;
        }
        const unsigned char *r = d.in.buf + d.in.pos;
        d.in.pos += record_size;
        if (r[0] == 0 && r[1] == 0 && r[2] == colour_change_kind && colour_selected()) {
            change_run(d);
            return;
        }
        if ((r[2] & end_kind) == end_kind) {
            finish();
            return;
        }
        first_colour([this] { return block_colour(); });
        const int dx = by_byte.x[0][r[0]] + by_byte.x[1][r[1]] + by_byte.x[2][r[2]];
        const int dy = by_byte.y[0][r[0]] + by_byte.y[1][r[1]] + by_byte.y[2][r[2]];
        x += dx;
        y += dy;
        const unsigned char kind = r[2] & kind_mask;
        if (kind == colour_change_kind) {
            ++colour_block;
            use_colour(block_colour());
            jump_run = 0;
            trimmed_since_stitch = true;
            // Normally none; a change that moves the needle moves it unsewn.
            if (dx != 0 || dy != 0) {
                jump(d);
            }
        } else if (kind == sequin_toggle_kind) {
            sequins = !sequins;
        } else if (kind == jump_kind && !sequins) {
            if (++jump_run == jumps_for_trim && !trimmed_since_stitch) {
                trimmed(d);
                trimmed_since_stitch = true;
            }
            jump(d);
        } else {
            // A stitch, or a sequin eject, which is a stitch to a machine
            // without sequins.
            sewn();
            stitch(d);
        }
    }
};

} // namespace dst

std::unique_ptr<DesignReader> make_dst_reader() {
    return std::make_unique<dst::Reader>();
}
