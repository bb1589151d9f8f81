// What every part of the picture shares: its measures, the block writer
// of its text, and the words and numbers it shows.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "design/input_stream.h"
#include "design/plain_format.h"
#include "design/storage.h"
#include "design/text.h"
#include "merge/hoop_file.h"

namespace preview {

// Everything is drawn in design units, so that the picture printed at 100 %
// is a 1:1 template. A file's y grows upward and the picture's downward, so
// every y is written negated: no transform, and so no mirrored text.
constexpr std::int64_t mm = pcs::units_per_mm;
constexpr std::int64_t margin = 5 * mm;
constexpr std::int64_t label_font = 3 * mm;
constexpr std::int64_t label_line = label_font * 5 / 4;
constexpr std::int64_t text_font = 3 * mm;
constexpr std::int64_t heading_font = 7 * mm / 2;
constexpr std::int64_t heading_line = heading_font * 5 / 4;
constexpr std::int64_t row_height = 5 * mm;
constexpr std::int64_t swatch = 4 * mm;
constexpr std::int64_t stitch_width = mm * 35 / 100; // 0.35 mm, about a thread
constexpr std::int64_t outline_width = mm * 65 / 100;
constexpr std::int64_t guide_width = mm / 4;
constexpr std::int64_t box_width = mm * 15 / 100;
// The legend and the thread order stand below the layout, so that the
// default hoop's picture fits a portrait A4 or Letter page.
constexpr std::int64_t panel_width = 168 * mm;
// The spool list and the thread order, each across the panel: a number, a
// swatch, the entry and its thread, the design, the stitches.
constexpr std::int64_t stop_number_x = 0;
constexpr std::int64_t stop_swatch_x = 8 * mm;
constexpr std::int64_t stop_colour_x = 13 * mm;
constexpr std::int64_t stop_design_x = 86 * mm;
constexpr std::int64_t stop_design_width = 52 * mm;
constexpr std::int64_t stop_thread_width = stop_design_x - stop_colour_x - 2 * mm;
constexpr std::int64_t thread_order_width = panel_width;
// Labels and tables use a monospace font: every character is this share of
// the font size wide, so a width in characters is a width on the page.
constexpr double char_advance = 0.61;
constexpr double pale_luminance = 0.7;

// The picture's text, written through the run's storage in blocks.
struct SvgOut {
    Storage &storage;
    std::string block;
    bool ok = true;

    void flush() {
        if (ok && !block.empty()) {
            ok = storage.write_output(reinterpret_cast<const unsigned char *>(block.data()),
                                      block.size());
        }
        block.clear();
    }
    void text(const std::string &s) { text(s.data(), s.size()); }
    void text(const char *s) { text(s, std::char_traits<char>::length(s)); }
    void text(const char *s, std::size_t n) {
        block.append(s, n);
        if (block.size() >= io_block_size) {
            flush();
        }
    }
    // One point of a path, " L12 -34": the picture's bulk, so without
    // formatting by printf.
    void point(char command, std::int64_t x, std::int64_t y) {
        // Room for two 64-bit numbers with their signs.
        char p[2 + 21 + 1 + 21];
        p[0] = ' ';
        p[1] = command;
        char *end = std::to_chars(p + 2, p + 2 + 21, x).ptr;
        *end = ' ';
        end = std::to_chars(end + 1, p + sizeof p, y).ptr;
        block.append(p, static_cast<std::size_t>(end - p));
        if (block.size() >= io_block_size) {
            flush();
        }
    }
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    void
    format(const char *fmt, ...) {
        std::va_list args, plain;
        va_start(args, fmt);
        va_copy(plain, args);
        if (append_plain(block, fmt, plain)) {
            if (block.size() >= io_block_size) {
                flush();
            }
        } else {
            char small[512];
            const int n = std::vsnprintf(small, sizeof small, fmt, args);
            if (n > 0) {
                text(small, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof small - 1));
            }
        }
        va_end(plain);
        va_end(args);
    }
};

std::string escape_xml(const std::string &s);
// Characters, not bytes, of UTF-8 text, as they take room on the sheet.
std::size_t characters(const std::string &utf8);
// The text cut to at most `room` characters, with an ellipsis where it was cut.
std::string fit(const std::string &utf8, std::size_t room);
// Text that must be read whole (a thread's name and what is said of it), in
// lines of at most `room` characters, each broken after a space where one
// is near; at least one line.
std::vector<std::string> wrapped(const std::string &utf8, std::size_t room);
// The thread text of the sheet's rows: its room, and in the thread order
// the room after the entry's number.
std::size_t spool_text_room();
std::size_t stop_text_room();
// A line of words across the panel.
std::size_t note_room();
// How many monospace characters of this font fit the width.
std::size_t room_in(std::int64_t width, std::int64_t font);
// The text between first-strong-isolate and pop-directional-isolate marks,
// so that a name written right to left cannot reorder what stands beside it.
std::string isolated(const std::string &utf8);
std::string colour_of(const PaletteEntry &e);
bool is_pale(const PaletteEntry &e);
// "12.5": a length in millimetres with one decimal.
std::string millimetres(std::int64_t units);
// "100" or "6.5": a length as a person writes it.
std::string plain_millimetres(std::int64_t units);
std::string size_text(const BoundingBox &b);

} // namespace preview
