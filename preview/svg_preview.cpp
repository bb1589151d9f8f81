#include "preview/svg_preview.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "design/input_stream.h"
#include "design/merge.h"

namespace {

constexpr std::int64_t mm = pcs::units_per_mm;
constexpr std::int64_t margin = 5 * mm;
constexpr std::int64_t label_room = 7 * mm;
constexpr std::int64_t font_size = 4 * mm;
constexpr std::int64_t legend_gap = 10 * mm;
constexpr std::int64_t legend_width = 45 * mm;
constexpr std::int64_t legend_line = 7 * mm;
constexpr std::int64_t swatch = 5 * mm;
constexpr std::int64_t stitch_width = mm * 35 / 100; // 0.35 mm, about a thread

// The picture's text, written through the run's storage in blocks.
struct SvgOut {
    Run &run;
    std::string block;
    bool ok = true;

    void flush() {
        if (ok && !block.empty()) {
            ok = run.storage->write_output(reinterpret_cast<const unsigned char *>(block.data()),
                                           block.size());
        }
        block.clear();
    }
    void text(const std::string &s) {
        block += s;
        if (block.size() >= io_block_size) {
            flush();
        }
    }
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    void
    format(const char *fmt, ...) {
        char small[256];
        std::va_list args;
        va_start(args, fmt);
        int n = std::vsnprintf(small, sizeof small, fmt, args);
        va_end(args);
        if (n > 0) {
            text(std::string(small,
                             std::min<std::size_t>(static_cast<std::size_t>(n), sizeof small - 1)));
        }
    }
};

// A file name as XML text: markup characters escaped, and bytes that XML
// cannot carry (control characters, broken UTF-8) shown as U+FFFD.
std::string xml_text(const char *name) {
    static const char replacement[] = "\xEF\xBF\xBD";
    std::string out;
    const auto *p = reinterpret_cast<const unsigned char *>(name);
    while (*p != 0) {
        const unsigned char c = *p;
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '\'') {
            out += "&apos;";
        } else if (c < 0x20) {
            out += c == '\t' ? "\t" : replacement;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // A whole, shortest-form UTF-8 sequence, or the replacement.
            int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
            bool valid = len > 0;
            for (int k = 1; valid && k < len; ++k) {
                valid = (p[k] & 0xC0) == 0x80;
            }
            if (valid && len == 3) {
                valid = !(c == 0xE0 && p[1] < 0xA0) && !(c == 0xED && p[1] >= 0xA0);
            }
            if (valid && len == 4) {
                valid = !(c == 0xF0 && p[1] < 0x90) && !(c == 0xF4 && p[1] >= 0x90);
            }
            if (!valid) {
                out += replacement;
                ++p;
                continue;
            }
            out.append(reinterpret_cast<const char *>(p), static_cast<std::size_t>(len));
            p += len;
            continue;
        }
        ++p;
    }
    return out;
}

std::string colour_of(const PaletteEntry &e) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", e.bytes[0], e.bytes[1], e.bytes[2]);
    return hex;
}

struct Extent {
    std::int64_t x0, y0, x1, y1;
};

Extent picture_extent(const Run &run) {
    Extent e{0, 0, std::max<std::int64_t>(run.options.hoop_width, 0), 0};
    for (const PlacedDesign &d : run.placed) {
        e.x0 = std::min<std::int64_t>(e.x0, d.left);
        e.y0 = std::min<std::int64_t>(e.y0, d.top);
        e.x1 = std::max<std::int64_t>(e.x1, d.right);
        e.y1 = std::max<std::int64_t>(e.y1, d.bottom);
    }
    e.x0 -= margin;
    e.y0 -= margin + label_room;
    e.y1 += margin;
    const std::int64_t legend_bottom = e.y0 + margin + legend_line * (run.output.palette_count + 1);
    e.y1 = std::max(e.y1, legend_bottom);
    e.x1 += legend_gap + legend_width;
    return e;
}

// The stitches, one path per stretch of one colour; a jump moves without a
// line. Returns false when the merged file cannot be read back.
bool draw_stitches(SvgOut &svg, InputStream &in, const PaletteEntry *palette,
                   std::uint32_t stitches, int *order, int *used_count) {
    bool used[pcs::palette_size] = {};
    int colour = 0;
    bool path_open = false, have_point = false;
    std::int64_t last_x = 0, last_y = 0;
    std::uint32_t counted = 0;
    while (counted < stitches) {
        if (!have_record(in)) {
            return false;
        }
        const StitchRecord r = decode_record(in.buf + in.pos);
        in.pos += pcs::record_size;
        if (r.command == pcs::command_colour_change) {
            if (path_open) {
                svg.text("\"/>\n");
                path_open = false;
            }
            colour = (r.x >= 0 && r.x < pcs::palette_size) ? r.x : colour;
            continue;
        }
        ++counted;
        if (r.command == pcs::command_jump) {
            if (path_open) {
                svg.format(" M%" PRId32 " %" PRId32, r.x, r.y);
            }
        } else {
            if (have_point) {
                if (!path_open) {
                    svg.format("<path stroke=\"%s\" d=\"M%" PRId64 " %" PRId64,
                               colour_of(palette[colour]).c_str(), last_x, last_y);
                    path_open = true;
                }
                svg.format(" L%" PRId32 " %" PRId32, r.x, r.y);
            }
            if (!used[colour]) {
                used[colour] = true;
                order[(*used_count)++] = colour;
            }
        }
        last_x = r.x;
        last_y = r.y;
        have_point = true;
    }
    if (path_open) {
        svg.text("\"/>\n");
    }
    return true;
}

bool write_svg(Run &run, SvgOut &svg, InputStream &in) {
    unsigned char header[pcs::merged_header_size];
    if (!read_exact(in, header, sizeof header)) {
        return false;
    }
    PaletteEntry palette[pcs::palette_size];
    for (int i = 0; i < pcs::palette_size; ++i) {
        std::copy(header + pcs::palette_offset + i * pcs::palette_entry_size,
                  header + pcs::palette_offset + (i + 1) * pcs::palette_entry_size,
                  palette[i].bytes);
    }
    const std::uint32_t stitches = read_u16le(header + pcs::merged_count_offset);
    const Extent e = picture_extent(run);
    const std::int64_t w = e.x1 - e.x0, h = e.y1 - e.y0;

    svg.text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    svg.format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.3fmm\" height=\"%.3fmm\" "
               "viewBox=\"%" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 "\">\n",
               static_cast<double>(w) / mm, static_cast<double>(h) / mm, e.x0, e.y0, w, h);
    svg.text("<title>hoopjoin preview</title>\n");
    svg.format("<rect x=\"%" PRId64 "\" y=\"%" PRId64 "\" width=\"%" PRId64 "\" height=\"%" PRId64
               "\" fill=\"#ffffff\"/>\n",
               e.x0, e.y0, w, h);
    if (run.options.hoop_width > 0) {
        svg.format("<rect class=\"hoop\" x=\"0\" y=\"%" PRId64 "\" width=\"%" PRId32
                   "\" height=\"%" PRId64 "\" fill=\"none\" stroke=\"#7f7f7f\" "
                   "stroke-width=\"%" PRId64 "\" stroke-dasharray=\"%" PRId64 " %" PRId64 "\"/>\n",
                   e.y0 + margin, run.options.hoop_width, h - 2 * margin, stitch_width, 3 * mm,
                   2 * mm);
    }
    svg.format("<g class=\"designs\" fill=\"none\" stroke=\"#b0b0b0\" stroke-width=\"%" PRId64
               "\" font-family=\"sans-serif\" font-size=\"%" PRId64 "\">\n",
               stitch_width / 2, font_size);
    for (const PlacedDesign &d : run.placed) {
        svg.format("<rect x=\"%" PRId32 "\" y=\"%" PRId32 "\" width=\"%" PRId64
                   "\" height=\"%" PRId64 "\"/>\n",
                   d.left, d.top, std::int64_t{d.right} - d.left, std::int64_t{d.bottom} - d.top);
        svg.format("<text x=\"%" PRId32 "\" y=\"%" PRId64 "\" fill=\"#404040\" stroke=\"none\">",
                   d.left, std::int64_t{d.top} - mm);
        svg.text(xml_text(d.path));
        svg.text("</text>\n");
    }
    svg.text("</g>\n");

    svg.format("<g class=\"stitches\" fill=\"none\" stroke-width=\"%" PRId64
               "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n",
               stitch_width);
    int order[pcs::palette_size];
    int used = 0;
    if (!draw_stitches(svg, in, palette, stitches, order, &used)) {
        return false;
    }
    svg.text("</g>\n");

    // The colours in the order the machine needs them, to thread by.
    const std::int64_t lx = e.x1 - legend_width;
    std::int64_t ly = e.y0 + margin;
    svg.format("<g class=\"legend\" font-family=\"sans-serif\" font-size=\"%" PRId64 "\">\n",
               font_size);
    svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\">Colours in order</text>\n", lx,
               ly + font_size);
    for (int k = 0; k < used; ++k) {
        ly += legend_line;
        const std::string colour = colour_of(palette[order[k]]);
        svg.format("<rect x=\"%" PRId64 "\" y=\"%" PRId64 "\" width=\"%" PRId64
                   "\" height=\"%" PRId64
                   "\" fill=\"%s\" stroke=\"#000000\" stroke-width=\"%" PRId64 "\"/>\n",
                   lx, ly, swatch, swatch, colour.c_str(), stitch_width / 2);
        svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\">%d: %s</text>\n", lx + swatch + mm,
                   ly + font_size, order[k], colour.c_str());
    }
    svg.text("</g>\n</svg>\n");
    svg.flush();
    return svg.ok;
}

} // namespace

bool write_preview(Run &run, const char *path) {
    int handle = -1;
    // The picture never takes the place of the merged design it shows.
    if (!run.output.committed || run.storage->same_file(path, run.output.name) ||
        !run.storage->open_input(run.output.name, &handle)) {
        report(run, "Cannot create file: %s\n", path);
        return false;
    }
    bool ok = run.storage->create_output(path);
    if (ok) {
        SvgOut svg{run, {}};
        InputStream in{run.storage, handle, run.input_buffer.get()};
        ok = write_svg(run, svg, in) && run.storage->commit_output();
        if (!ok) {
            run.storage->discard_output();
        }
    }
    run.storage->close_input(handle);
    if (!ok) {
        report(run, "Cannot create file: %s\n", path);
    }
    return ok;
}
