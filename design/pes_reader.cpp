/*
 * Reads PES and PEC files, which share one stitch list format. read_format_header finds the PEC
 * block, settles a colour for each listed colour entry and leaves the stream at the stitch list;
 * decode_block then turns the list into stitches, jumps, trims and colour changes through the
 * Decoder base. Colours come from the RGB thread list of a PES file where it can be read, else
 * from the PEC chart, else from placeholders. The block index must return to 0 whenever the list
 * is read again, which restart_format does.
 */
#include "design/pes_reader.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "design/decoder.h"
#include "design/pec_format.h"
#include "design/thread_colours.h"

namespace pes {

// The PEC block's offsets and codes.
using namespace pec;

// The PES versions that list their threads in RGB, and the lengths of what
// comes before the list in each (versions as numbers: 0056 is 56).
constexpr int first_thread_list_version = 50;
constexpr int last_thread_list_version = 100;
constexpr std::size_t hoop_setting_bytes = 4;
constexpr int design_strings = 5;
constexpr std::size_t settings_to_56 = 24, settings_to_70 = 36, settings_80 = 38;
constexpr std::size_t settings_head_90_100 = 14, settings_tail_90 = 30, settings_tail_100 = 38;
constexpr std::size_t transform_to_70 = 24, transform_80 = 26, transform_90_100 = 34;
// A thread's unknown byte and its u32 type, after its RGB.
constexpr std::size_t thread_unknown_and_type = 1 + 4;

// Reads the PES editing data between offset 12 and the PEC block, where
// nothing may run past `limit`; every failure means "no thread list".
struct PesData {
    InputStream &in;
    std::uint64_t limit;
    // Once false it stays false: later calls read nothing and the number readers give 0, so a
    // caller may read on and test it once at the end.
    bool ok = true;

    bool bytes(unsigned char *dst, std::size_t n) {
        // A read may end exactly at the limit; the test comes first, so nothing beyond it is
        // consumed.
        ok = ok && in.position() + n <= limit && read_exact(in, dst, n);
        return ok;
    }
    void skip(std::size_t n) {
        ok = ok && in.position() + n <= limit && skip_to(in, in.position() + n);
    }
    unsigned u8() {
        unsigned char b = 0;
        bytes(&b, 1);
        return b;
    }
    unsigned u16() {
        unsigned char b[2] = {};
        bytes(b, 2);
        return read_u16le(b);
    }
    // One length byte, then that many bytes, so 255 at most.
    void string() { skip(u8()); }
    // A string as text; printable ASCII only, so a damaged list names nothing odd.
    std::string text() {
        const unsigned n = u8();
        std::string t;
        for (unsigned k = 0; k < n && ok; ++k) {
            unsigned char c = 0;
            // Dropped characters are consumed as well, which keeps the next field aligned: length
            // 3 with 'A', 0x07, 'B' gives "AB".
            bytes(&c, 1);
            if (c >= 0x20 && c < 0x7F) {
                t += static_cast<char>(c);
            }
        }
        return t;
    }
};

// The RGB threads of a PES file of version 5 to 10, in the order listed,
// with their catalogue numbers, names and brands.
std::vector<BlockThread> thread_list(InputStream &in, int version, std::uint64_t pec_at) {
    PesData pes{in, pec_at};
    pes.skip(hoop_setting_bytes);
    for (int k = 0; k < design_strings; ++k) {
        pes.string();
    }
    if (version <= 56) {
        pes.skip(settings_to_56);
    } else if (version <= 70) {
        pes.skip(settings_to_70);
    } else if (version == 80) {
        pes.skip(settings_80);
    } else {
        pes.skip(settings_head_90_100);
        pes.string(); // the hoop's name
        pes.skip(version == 90 ? settings_tail_90 : settings_tail_100);
    }
    pes.string(); // a background image's file name
    pes.skip(version <= 70 ? transform_to_70 : version == 80 ? transform_80 : transform_90_100);
    // With | all three fields are read, where || would stop early and leave the stream short of
    // the thread count. Any nonzero one means no list is read.
    const unsigned patterns = pes.u16() | pes.u16() | pes.u16();
    std::vector<BlockThread> threads;
    if (!pes.ok || patterns != 0) {
        return threads;
    }
    const unsigned count = pes.u16();
    for (unsigned k = 0; k < count && pes.ok; ++k) {
        BlockThread t{};
        t.thread.name.number = pes.text();
        pes.bytes(t.colour.bytes, 3);
        pes.skip(thread_unknown_and_type);
        t.thread.name.name = pes.text();
        t.thread.name.brand = pes.text();
        pes.string(); // the chart's name
        if (pes.ok) {
            threads.push_back(t);
        }
    }
    // All or nothing: the reader matches threads to colour entries by their number and order,
    // which a partial list would upset.
    if (!pes.ok) {
        threads.clear();
    }
    return threads;
}

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

struct Reader final : Decoder {
    Reader(bool pes_file)
        : Decoder(pes_file ? "PES" : "PEC", pes_file ? ".pes" : ".pec", 10, true),
          pes_file_(pes_file) {}

    bool pes_file_;
    std::vector<BlockThread> block_colours; // one per PEC colour entry
    std::uint64_t stitch_end = 0;           // 0: bounded by the end byte only
    bool header_cut = false;                // the PEC header ends before the stitch list
    // The colour block being decoded, 0 until the first change.
    std::uint64_t colour_block = 0;

    BlockThread block_colour(std::uint64_t block) const {
        if (block_colours.empty()) {
            return placeholder_thread(block);
        }
        // More changes than entries: the last entry goes on.
        return block < block_colours.size() ? block_colours[block] : block_colours.back();
    }

    bool read_format_header(DesignFile &d) override {
        InputStream &in = d.in;
        unsigned char sig[signature_size + 4];
        if (!read_exact(in, sig, signature_size)) {
            return false;
        }
        std::uint64_t pec_at = signature_size;
        std::vector<BlockThread> threads;
        const bool is_pec = std::memcmp(sig, pec_signature, signature_size) == 0;
        const bool is_pes = std::memcmp(sig, pes_mark, pes_mark_size) == 0 && is_digit(sig[4]) &&
                            is_digit(sig[5]) && is_digit(sig[6]) && is_digit(sig[7]);
        // A PES file is accepted only by the reader made for it, a PEC signature by both.
        if (is_pes && pes_file_) {
            // These four bytes complete the first 12, so thread_list starts at offset 12.
            if (!read_exact(in, sig + signature_size, 4)) {
                return false;
            }
            pec_at = read_u32le(sig + pec_offset_field);
            const int version =
                (sig[4] - '0') * 1000 + (sig[5] - '0') * 100 + (sig[6] - '0') * 10 + (sig[7] - '0');
            if (version >= first_thread_list_version && version <= last_thread_list_version) {
                threads = thread_list(in, version, pec_at);
            }
        } else if (!is_pec) {
            return false;
        }
        // thread_list reads nothing beyond pec_at, so a list that broke off halfway does not carry
        // the stream past the block's start.
        if (!skip_to(in, pec_at)) {
            return false;
        }
        unsigned char pec[stitch_list_offset];
        std::size_t got = 0;
        // Unlike read_exact, this loop accepts a short block and keeps its length in got, so the
        // colours can still be read from it.
        while (got < sizeof pec && (in.available() > 0 || refill(in))) {
            const std::size_t part = std::min(in.available(), sizeof pec - got);
            std::memcpy(pec + got, in.buf + in.pos, part);
            in.pos += part;
            got += part;
        }
        // The colour count byte must be there, so at least 49 bytes.
        if (got <= colour_count_offset || std::memcmp(pec, label_mark, label_mark_size) != 0) {
            return false;
        }
        header_cut = got < sizeof pec;
        // A count byte of 0 means one entry and 0xFE means 255.
        const unsigned entries =
            pec[colour_count_offset] == no_colours ? 0 : pec[colour_count_offset] + 1u;
        std::vector<unsigned char> indices;
        // Only bytes really read are used. Even 255 entries end at 0x130, well before the section.
        for (unsigned k = 0; k < entries && colour_list_offset + k < std::min(got, section_offset);
             ++k) {
            indices.push_back(pec[colour_list_offset + k]);
        }
        block_colours.clear();
        if (threads.size() >= indices.size()) {
            // One thread per colour block.
            for (std::size_t k = 0; k < indices.size(); ++k) {
                block_colours.push_back(threads[k]);
            }
        } else {
            // Each thread once, in order of first use of its palette index.
            int thread_of[256];
            // Threads A, B with indices 5, 9, 5 give A, B, A. Once the threads run out, a new
            // index falls back to the chart, and one the chart lacks gets a placeholder.
            std::fill(std::begin(thread_of), std::end(thread_of), -1);
            std::size_t next = 0;
            for (std::size_t k = 0; k < indices.size(); ++k) {
                if (thread_of[indices[k]] < 0 && next < threads.size()) {
                    thread_of[indices[k]] = static_cast<int>(next++);
                }
                const ChartThread *chart = pec_thread(indices[k]);
                if (thread_of[indices[k]] >= 0) {
                    block_colours.push_back(
                        threads[static_cast<std::size_t>(thread_of[indices[k]])]);
                } else if (chart != nullptr) {
                    block_colours.push_back(
                        BlockThread{chart->colour, named_thread(chart_name(*chart, "Brother"))});
                } else {
                    block_colours.push_back(placeholder_thread(k));
                }
            }
        }
        stitch_end = 0;
        if (got >= section_size_offset + 3) {
            // The size counts from the section, 16 bytes before the list. In a PEC file a size of
            // 0x110 ends the list at 8 + 512 + 272 = 792, 256 bytes after its start at 536. A size
            // below 16 leaves stitch_end at 0.
            const std::uint32_t size = read_u24le(pec + section_size_offset);
            if (size >= stitch_list_offset - section_offset) {
                stitch_end = pec_at + section_offset + size;
            }
        }
        return true;
    }

    void restart_format() override { colour_block = 0; }

    // One coordinate: 7 bits, or 12 bits with flags. False when cut short.
    bool part(InputStream &in, int *value, unsigned char *flags) {
        if (!have_bytes(in, 1)) {
            return false;
        }
        // In the short form 0x40 is the sign bit: 0x3F is 63, 0x40 is -64 and 0x7F is -1.
        const unsigned char first = in.buf[in.pos];
        if ((first & long_form) == 0) {
            ++in.pos;
            *value = first < 0x40 ? first : first - 0x80;
            return true;
        }
        if (!have_bytes(in, 2)) {
            return false;
        }
        // The low four bits of the first byte lead the second: 0x87 0xFF is 2047, 0x88 0x00 is
        // -2048. Flags are gathered with |=, so one on either axis counts for the whole move.
        const int v = ((first & 0x0F) << 8) | in.buf[in.pos + 1];
        in.pos += 2;
        *flags |= first;
        *value = v >= 0x800 ? v - 0x1000 : v;
        return true;
    }

    void decode_block(DesignFile &d) override {
        while (more()) {
            decode_one(d);
        }
    }

    void decode_one(DesignFile &d) {
        InputStream &in = d.in;
        if (header_cut) {
            damaged();
            return;
        }
        // Reaching the stated end without an end byte is a normal finish. It is tested only
        // between records.
        if (stitch_end != 0 && in.position() >= stitch_end) {
            finish();
            return;
        }
        if (!have_bytes(in, 1)) {
            damaged(); // no end byte
            return;
        }
        // Only looked at, since part reads it again. The end and change codes count only here, at
        // a record's start; an 0xFF later in a move is data.
        const unsigned char first = in.buf[in.pos];
        if (first == end_byte) {
            finish();
            return;
        }
        // Comes before the change test, so block 0 is offered its colour even when the list opens
        // with a change.
        first_colour([this] { return block_colour(0); });
        if (first == change_byte) {
            unsigned char c[3];
            // Takes the 0xFE again with its two followers; the third byte is not checked.
            if (!read_exact(in, c, 3) || c[1] != change_second) {
                damaged();
                return;
            }
            use_colour(block_colour(++colour_block));
            return;
        }
        int dx = 0, dy = 0;
        unsigned char flags = 0;
        if (!part(in, &dx, &flags) || !part(in, &dy, &flags)) {
            damaged();
            return;
        }
        // Moves are relative, and the totals change only once both axes are read. They change
        // before jump or stitch is called, so a trim subtracts the move to get the old place.
        x += dx;
        y += dy;
        // Tested first, so a move with both flags is a plain jump without a trim.
        if (flags & jump_flag) {
            jump(d);
        } else if (flags & trim_flag) {
            // Cut where the needle stood, then moved.
            trimmed_at(d, x - dx, y - dy);
            jump(d);
        } else {
            stitch(d);
        }
    }
};

} // namespace pes

std::unique_ptr<DesignReader> make_pes_reader() {
    return std::make_unique<pes::Reader>(true);
}

std::unique_ptr<DesignReader> make_pec_reader() {
    return std::make_unique<pes::Reader>(false);
}
