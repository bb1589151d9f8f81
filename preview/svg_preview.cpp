#include "preview/svg_preview.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "design/input_stream.h"
#include "merge/layout.h"
#include "merge/merge.h"

namespace {

// Everything is drawn in design units, so that the picture printed at 100 %
// is a 1:1 template. A file's y grows upward and the picture's downward, so
// every y is written negated: no transform, and so no mirrored text.
constexpr std::int64_t mm = pcs::units_per_mm;
constexpr std::int64_t margin = 5 * mm;
constexpr std::int64_t label_font = 3 * mm;
constexpr std::int64_t label_line = label_font * 5 / 4;
constexpr std::int64_t text_font = 3 * mm;
constexpr std::int64_t heading_font = 7 * mm / 2;
constexpr std::int64_t row_height = 5 * mm;
constexpr std::int64_t swatch = 4 * mm;
constexpr std::int64_t stitch_width = mm * 35 / 100; // 0.35 mm, about a thread
constexpr std::int64_t outline_width = mm * 65 / 100;
constexpr std::int64_t guide_width = mm / 4;
constexpr std::int64_t box_width = mm * 15 / 100;
// The legend and the thread order stand below the layout, so that the
// default hoop's picture fits a portrait A4 or Letter page.
constexpr std::int64_t panel_width = 168 * mm;
constexpr std::int64_t legend_width = 45 * mm;
constexpr std::int64_t stop_number_x = 0;
constexpr std::int64_t stop_swatch_x = 8 * mm;
constexpr std::int64_t stop_colour_x = 13 * mm;
constexpr std::int64_t stop_design_x = 33 * mm;
constexpr std::int64_t stop_design_width = 62 * mm;
constexpr std::int64_t thread_order_width = panel_width - legend_width;
// A design with millions of colour changes would make a list no one reads.
constexpr std::uint64_t listed_stops_limit = 100;
// Labels and tables use a monospace font: every character is this share of
// the font size wide, so a width in characters is a width on the page.
constexpr double char_advance = 0.61;
constexpr double pale_luminance = 0.7;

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
        char small[512];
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

// A file name as valid UTF-8: bytes that XML cannot carry (control
// characters, broken UTF-8) become U+FFFD.
std::string clean_utf8(const char *name) {
    static const char replacement[] = "\xEF\xBF\xBD";
    std::string out;
    const auto *p = reinterpret_cast<const unsigned char *>(name);
    while (*p != 0) {
        const unsigned char c = *p;
        if (c < 0x20) {
            out += c == '\t' ? "\t" : replacement;
            ++p;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++p;
            continue;
        }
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
    }
    return out;
}

std::string escape_xml(const std::string &s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::size_t characters(const std::string &utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) {
        n += (c & 0xC0) != 0x80;
    }
    return n;
}

// The text cut to at most `room` characters, with an ellipsis where it was cut.
std::string fit(const std::string &utf8, std::size_t room) {
    if (characters(utf8) <= room) {
        return utf8;
    }
    if (room == 0) {
        return "";
    }
    std::size_t keep = room - 1, i = 0, seen = 0;
    for (; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && seen++ == keep) {
            break;
        }
    }
    return utf8.substr(0, i) + "\xE2\x80\xA6";
}

std::size_t room_in(std::int64_t width, std::int64_t font) {
    if (width <= 0 || font <= 0) {
        return 0;
    }
    return static_cast<std::size_t>(static_cast<double>(width) /
                                    (char_advance * static_cast<double>(font)));
}

// The file's name without its folders, as the user would call it.
std::string base_name(const char *path) {
    const char *name = path;
    for (const char *p = path; *p != 0; ++p) {
        if (*p == '/' || *p == '\\') {
            name = p + 1;
        }
    }
    return clean_utf8(name);
}

std::string colour_of(const PaletteEntry &e) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", e.bytes[0], e.bytes[1], e.bytes[2]);
    return hex;
}

bool is_pale(const PaletteEntry &e) {
    const double l = (0.2126 * e.bytes[0] + 0.7152 * e.bytes[1] + 0.0722 * e.bytes[2]) / 255.0;
    return l > pale_luminance;
}

std::string millimetres(std::int64_t units) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(units) / mm);
    return text;
}

std::string size_text(const BoundingBox &b) {
    return millimetres(std::int64_t{b.max_x} - b.min_x) + " \xC3\x97 " +
           millimetres(std::int64_t{b.max_y} - b.min_y) + " mm";
}

// One stop of the machine: it threads one colour and sews on until the next
// colour change.
struct Stop {
    int colour = 0;
    std::uint32_t stitches = 0;
    const MergedDesign *design = nullptr;
    // The thread the design asked for, when the palette was full and the
    // machine shows another entry.
    const PaletteEntry *wanted = nullptr;
};

// The colour the design asked for at a colour change, for changes in file order.
struct WantedFinder {
    const std::vector<WantedColour> &wanted;
    std::size_t next = 0;

    const PaletteEntry *at(std::uint64_t record) {
        while (next < wanted.size() && wanted[next].record < record) {
            ++next;
        }
        return next < wanted.size() && wanted[next].record == record ? &wanted[next].entry
                                                                     : nullptr;
    }
};

// The design that wrote a record of the output, for records in file order.
struct DesignFinder {
    const std::vector<MergedDesign> &designs;
    std::size_t next = 0;

    const MergedDesign *owner(std::uint64_t record) {
        while (next + 1 < designs.size() && designs[next + 1].first_record <= record) {
            ++next;
        }
        if (next < designs.size() && designs[next].first_record <= record &&
            record < designs[next].end_record) {
            return &designs[next];
        }
        return nullptr;
    }
};

// Calls visit(record) for each record of the merged file; false when the
// file cannot be read back whole.
template <class Visit> bool each_record(InputStream &in, std::uint32_t stitches, Visit visit) {
    if (!rewind_to(in, pcs::merged_header_size)) {
        return false;
    }
    std::uint32_t counted = 0;
    while (counted < stitches) {
        if (!have_record(in)) {
            return false;
        }
        const StitchRecord r = decode_record(in.buf + in.pos);
        in.pos += pcs::record_size;
        counted += r.command != pcs::command_colour_change;
        visit(r);
    }
    return true;
}

int changed_colour(const StitchRecord &r, int colour) {
    return (r.x >= 0 && r.x < pcs::palette_size) ? r.x : colour;
}

// Calls visit(stop) for every stop in the order the machine makes them, and
// sewn(record, colour) for each record that is not a colour change. The
// colour in force at the start counts only when it sews: a file that begins
// with a colour change starts there.
template <class Visit, class Sewn>
bool each_stop(const Run &run, InputStream &in, std::uint32_t stitches, Visit visit, Sewn sewn) {
    DesignFinder finder{run.merged};
    WantedFinder wanted{run.output.wanted};
    std::uint64_t record = 0;
    Stop stop{0, 0, finder.owner(0), nullptr};
    bool first = true;
    const bool ok = each_record(in, stitches, [&](const StitchRecord &r) {
        if (r.command == pcs::command_colour_change) {
            if (!first || stop.stitches > 0) {
                visit(stop);
            }
            stop = Stop{changed_colour(r, stop.colour), 0, finder.owner(record), wanted.at(record)};
            first = false;
        } else {
            ++stop.stitches;
            sewn(r, stop.colour);
        }
        ++record;
    });
    if (ok && (!first || stop.stitches > 0)) {
        visit(stop);
    }
    return ok;
}

// What the picture states about the merge, found in a pass before drawing.
struct Summary {
    int used_order[pcs::palette_size];
    int used = 0;
    std::uint64_t stops = 0;
    std::uint64_t listed_wanted = 0; // listed stops that show another thread
    bool have_stitch = false;
    std::int64_t first_x = 0, first_y = 0, last_x = 0, last_y = 0;
    int designs = 0;
    BoundingBox layout{0, 0, 0, 0};
};

bool summarise(const Run &run, InputStream &in, std::uint32_t stitches, Summary &s) {
    bool used[pcs::palette_size] = {};
    auto count_stop = [&](const Stop &stop) {
        if (++s.stops <= listed_stops_limit && stop.wanted != nullptr) {
            ++s.listed_wanted;
        }
    };
    const bool ok =
        each_stop(run, in, stitches, count_stop, [&](const StitchRecord &r, int colour) {
            if (!s.have_stitch) {
                s.first_x = r.x;
                s.first_y = r.y;
                s.have_stitch = true;
            }
            s.last_x = r.x;
            s.last_y = r.y;
            if (r.command != pcs::command_jump && !used[colour]) {
                used[colour] = true;
                s.used_order[s.used++] = colour;
            }
        });
    if (!ok) {
        return false;
    }
    const LayoutExtent extent = layout_extent(run);
    s.layout = extent.box;
    s.designs = extent.designs;
    return true;
}

// The stitches, one path per stretch of one colour; a jump moves without a
// line. A pale thread gets a darker outline under it, so that white shows.
bool draw_stitches(SvgOut &svg, InputStream &in, const PaletteEntry *palette,
                   std::uint32_t stitches) {
    int colour = 0, path_number = 0;
    bool path_open = false, have_point = false;
    std::int64_t last_x = 0, last_y = 0;
    auto close_path = [&] {
        if (!path_open) {
            return;
        }
        path_open = false;
        if (!is_pale(palette[colour])) {
            svg.text("\"/>\n");
            return;
        }
        svg.format("\"/></g><use xlink:href=\"#p%d\" stroke=\"%s\"/>\n", path_number,
                   colour_of(palette[colour]).c_str());
    };
    const bool ok = each_record(in, stitches, [&](const StitchRecord &r) {
        if (r.command == pcs::command_colour_change) {
            close_path();
            colour = changed_colour(r, colour);
            return;
        }
        if (r.command == pcs::command_jump) {
            if (path_open) {
                svg.point('M', r.x, -std::int64_t{r.y});
            }
        } else if (have_point) {
            if (!path_open) {
                if (is_pale(palette[colour])) {
                    svg.format("<g class=\"outline\" stroke=\"#4a4a4a\" stroke-width=\"%" PRId64
                               "\"><path id=\"p%d\" d=\"M%" PRId64 " %" PRId64,
                               outline_width, ++path_number, last_x, -last_y);
                } else {
                    svg.format("<path stroke=\"%s\" d=\"M%" PRId64 " %" PRId64,
                               colour_of(palette[colour]).c_str(), last_x, -last_y);
                }
                path_open = true;
            }
            svg.point('L', r.x, -std::int64_t{r.y});
        }
        last_x = r.x;
        last_y = r.y;
        have_point = true;
    });
    close_path();
    return ok;
}

// Where a design's label goes: above its box when the space up to the next
// box above holds it, else inside the top of the box, else in whichever is
// larger with a smaller font. So labels meet neither each other nor another
// design's stitches, which lie within that design's box.
struct Label {
    std::int64_t top; // picture y of the label's top
    std::int64_t font;
    bool inside;
    std::string text;
};

Label place_label(const std::vector<MergedDesign> &designs, const MergedDesign &d) {
    std::int64_t gap = std::numeric_limits<std::int64_t>::max();
    for (const MergedDesign &other : designs) {
        if (&other == &d || !other.placed) {
            continue;
        }
        const bool overlaps_x = other.box.min_x < d.box.max_x && other.box.max_x > d.box.min_x;
        if (overlaps_x && other.box.min_y >= d.box.max_y) {
            gap = std::min(gap, std::int64_t{other.box.min_y} - d.box.max_y);
        }
    }
    const std::int64_t height = std::int64_t{d.box.max_y} - d.box.min_y;
    Label label{0, label_font, false, {}};
    if (gap < label_line && height < label_line) {
        label.inside = height > gap;
        label.font = std::max<std::int64_t>(std::max(gap, height) * 4 / 5, 1);
    } else {
        label.inside = gap < label_line;
    }
    const std::int64_t line = label.font * 5 / 4;
    label.top = label.inside ? -std::int64_t{d.box.max_y} : -std::int64_t{d.box.max_y} - line;
    const std::size_t room = room_in(std::int64_t{d.box.max_x} - d.box.min_x, label.font);
    const std::string name = base_name(d.path);
    const std::string full = name + ", " + size_text(d.box);
    label.text = characters(full) <= room ? full : fit(name, room);
    return label;
}

void draw_designs(Run &run, SvgOut &svg) {
    svg.format("<g class=\"designs\" fill=\"none\" stroke=\"#3b6fb6\" stroke-width=\"%" PRId64
               "\" stroke-dasharray=\"%" PRId64 " %" PRId64 "\">\n",
               box_width, mm, mm * 6 / 10);
    for (const MergedDesign &d : run.merged) {
        if (!d.placed) {
            continue;
        }
        svg.format("<rect class=\"box\" x=\"%" PRId32 "\" y=\"%" PRId64 "\" width=\"%" PRId64
                   "\" height=\"%" PRId64 "\"><title>",
                   d.box.min_x, -std::int64_t{d.box.max_y}, std::int64_t{d.box.max_x} - d.box.min_x,
                   std::int64_t{d.box.max_y} - d.box.min_y);
        svg.text(escape_xml(base_name(d.path) + ", " + size_text(d.box)));
        svg.text("</title></rect>\n");
    }
    svg.text("</g>\n");
}

void draw_labels(Run &run, SvgOut &svg) {
    svg.text("<g class=\"labels\" font-family=\"monospace\" fill=\"#1f3f73\">\n");
    for (const MergedDesign &d : run.merged) {
        if (!d.placed) {
            continue;
        }
        // Written even when no character fits, so labels and boxes pair up.
        const Label label = place_label(run.merged, d);
        const std::int64_t line = label.font * 5 / 4;
        if (label.inside) {
            // Readable over the design's own stitches.
            const auto width =
                static_cast<std::int64_t>(static_cast<double>(characters(label.text)) *
                                          char_advance * static_cast<double>(label.font));
            svg.format("<rect x=\"%" PRId32 "\" y=\"%" PRId64 "\" width=\"%" PRId64
                       "\" height=\"%" PRId64 "\" fill=\"#ffffff\" fill-opacity=\"0.8\"/>\n",
                       d.box.min_x, label.top, width, line);
        }
        svg.format("<text class=\"label\" x=\"%" PRId32 "\" y=\"%" PRId64 "\" font-size=\"%" PRId64
                   "\">",
                   d.box.min_x, label.top + label.font, label.font);
        svg.text(escape_xml(label.text));
        svg.text("</text>\n");
    }
    svg.text("</g>\n");
}

void draw_marks(SvgOut &svg, const Summary &s) {
    if (!s.have_stitch) {
        return;
    }
    svg.format("<circle class=\"start\" cx=\"%" PRId64 "\" cy=\"%" PRId64 "\" r=\"%" PRId64
               "\" fill=\"none\" stroke=\"#138a36\" stroke-width=\"%" PRId64 "\"/>\n",
               s.first_x, -s.first_y, 3 * mm / 2, guide_width);
    svg.format("<rect class=\"end\" x=\"%" PRId64 "\" y=\"%" PRId64 "\" width=\"%" PRId64
               "\" height=\"%" PRId64 "\" fill=\"none\" stroke=\"#c8102e\" stroke-width=\"%" PRId64
               "\"/>\n",
               s.last_x - 3 * mm / 2, -s.last_y - 3 * mm / 2, 3 * mm, 3 * mm, guide_width);
}

void draw_swatch(SvgOut &svg, std::int64_t x, std::int64_t y, const PaletteEntry &e) {
    svg.format("<rect x=\"%" PRId64 "\" y=\"%" PRId64 "\" width=\"%" PRId64 "\" height=\"%" PRId64
               "\" fill=\"%s\" stroke=\"#000000\" stroke-width=\"%" PRId64 "\"/>\n",
               x, y, swatch, swatch, colour_of(e).c_str(), stitch_width / 2);
}

// The colours in the order they are first stitched, and beside them every
// stop of the machine in order, to thread and stitch by.
bool draw_panel(Run &run, SvgOut &svg, InputStream &in, const PaletteEntry *palette,
                std::uint32_t stitches, const Summary &s, std::int64_t x, std::int64_t y) {
    const BoundingBox &l = s.layout;
    svg.format("<g class=\"panel\" font-family=\"sans-serif\" font-size=\"%" PRId64 "\">\n",
               text_font);
    svg.format("<text class=\"summary\" x=\"%" PRId64 "\" y=\"%" PRId64 "\" font-size=\"%" PRId64
               "\" font-weight=\"bold\">",
               x, y + heading_font, heading_font);
    svg.format("Layout %s \xC3\x97 %s mm \xC2\xB7 %d design%s \xC2\xB7 %" PRIu32
               " stitches \xC2\xB7 %" PRIu64 " colour stop%s</text>\n",
               millimetres(std::int64_t{l.max_x} - l.min_x).c_str(),
               millimetres(std::int64_t{l.max_y} - l.min_y).c_str(), s.designs,
               s.designs == 1 ? "" : "s", stitches, s.stops, s.stops == 1 ? "" : "s");
    y += row_height + mm;
    svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\">Hoop width %s mm between the dashed "
               "lines \xC2\xB7 circle: first stitch \xC2\xB7 square: last stitch</text>\n",
               x, y + text_font, millimetres(run.options.hoop_width).c_str());
    y += row_height + mm;

    std::int64_t ly = y;
    svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\" font-weight=\"bold\">Colours</text>\n", x,
               ly + text_font);
    for (int k = 0; k < s.used; ++k) {
        ly += row_height;
        draw_swatch(svg, x, ly, palette[s.used_order[k]]);
        svg.format("<text class=\"colour\" x=\"%" PRId64 "\" y=\"%" PRId64 "\">%d: %s</text>\n",
                   x + swatch + mm, ly + text_font, s.used_order[k],
                   colour_of(palette[s.used_order[k]]).c_str());
    }

    const std::int64_t tx = x + legend_width;
    std::int64_t ty = y;
    svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\" font-weight=\"bold\">Thread order"
               "</text>\n",
               tx, ty + text_font);
    std::uint64_t number = 0;
    const std::size_t design_room = room_in(stop_design_width, text_font);
    auto list_stop = [&](const Stop &stop) {
        if (++number > listed_stops_limit) {
            return;
        }
        ty += row_height;
        svg.format("<g class=\"stop%s\" font-family=\"monospace\">\n",
                   stop.stitches == 0 ? " empty" : "");
        svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\">%" PRIu64 ".</text>\n",
                   tx + stop_number_x, ty + text_font, number);
        draw_swatch(svg, tx + stop_swatch_x, ty, palette[stop.colour]);
        svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\">%2d %s</text>\n", tx + stop_colour_x,
                   ty + text_font, stop.colour, colour_of(palette[stop.colour]).c_str());
        svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\">", tx + stop_design_x,
                   ty + text_font);
        if (stop.design != nullptr) {
            svg.text(escape_xml(fit(base_name(stop.design->path), design_room)));
        }
        svg.text("</text>\n");
        if (stop.stitches == 0) {
            svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64
                       "\" text-anchor=\"end\">stop, no stitches</text>\n",
                       tx + thread_order_width, ty + text_font);
        } else {
            svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\" text-anchor=\"end\">%" PRIu32
                       " stitch%s</text>\n",
                       tx + thread_order_width, ty + text_font, stop.stitches,
                       stop.stitches == 1 ? "" : "es");
        }
        if (stop.wanted != nullptr) {
            // The machine shows one entry, the design wants another thread:
            // the user threads the one the design wants.
            ty += row_height;
            draw_swatch(svg, tx + stop_swatch_x, ty, *stop.wanted);
            svg.format("<text class=\"wanted\" x=\"%" PRId64 "\" y=\"%" PRId64
                       "\">wants %s, palette full: shows %d %s</text>\n",
                       tx + stop_colour_x, ty + text_font, colour_of(*stop.wanted).c_str(),
                       stop.colour, colour_of(palette[stop.colour]).c_str());
        }
        svg.text("</g>\n");
    };
    const bool ok = each_stop(run, in, stitches, list_stop, [](const StitchRecord &, int) {});
    if (s.stops > listed_stops_limit) {
        ty += row_height;
        svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\">\xE2\x80\xA6 and %" PRIu64
                   " more colour stops</text>\n",
                   tx, ty + text_font, s.stops - listed_stops_limit);
    }
    svg.text("</g>\n");
    return ok;
}

std::int64_t panel_height(const Summary &s) {
    const std::uint64_t listed = std::min(s.stops, listed_stops_limit) + s.listed_wanted +
                                 (s.stops > listed_stops_limit ? 1 : 0);
    const auto rows = static_cast<std::int64_t>(
        std::max<std::uint64_t>(static_cast<std::uint64_t>(s.used), listed));
    return 2 * (row_height + mm) + (rows + 1) * row_height;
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
    Summary s;
    if (!summarise(run, in, stitches, s)) {
        return false;
    }
    const std::int64_t hoop = std::max<std::int32_t>(run.options.hoop_width, 0);
    // The layout's frame in file units, y up: the designs and the hoop width.
    const std::int64_t x0 = std::min<std::int64_t>(0, s.layout.min_x);
    const std::int64_t x1 = std::max<std::int64_t>(hoop, s.layout.max_x);
    const std::int64_t y0 = std::min<std::int64_t>(0, s.layout.min_y);
    const std::int64_t y1 = std::max<std::int64_t>(0, s.layout.max_y);
    const std::int64_t left = x0 - margin;
    const std::int64_t top = -y1 - margin - label_line;
    const std::int64_t width = std::max(x1 - x0, panel_width) + 2 * margin;
    const std::int64_t panel_top = -y0 + margin;
    const std::int64_t height = panel_top + panel_height(s) + margin - top;

    svg.text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    svg.format("<svg xmlns=\"http://www.w3.org/2000/svg\" "
               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"%.3fmm\" height=\"%.3fmm\" "
               "viewBox=\"%" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 "\">\n",
               static_cast<double>(width) / mm, static_cast<double>(height) / mm, left, top, width,
               height);
    svg.text("<title>hoopjoin preview</title>\n");
    svg.format("<rect x=\"%" PRId64 "\" y=\"%" PRId64 "\" width=\"%" PRId64 "\" height=\"%" PRId64
               "\" fill=\"#ffffff\"/>\n",
               left, top, width, height);
    if (run.options.hoop_width > 0) {
        // The hoop's left and right limits over the layout's height: its
        // height is not known.
        svg.format("<g class=\"hoop\" stroke=\"#8a8a8a\" stroke-width=\"%" PRId64
                   "\" stroke-dasharray=\"%" PRId64 " %" PRId64 "\">\n",
                   guide_width, 3 * mm, 2 * mm);
        for (std::int64_t gx : {std::int64_t{0}, hoop}) {
            svg.format("<line x1=\"%" PRId64 "\" y1=\"%" PRId64 "\" x2=\"%" PRId64
                       "\" y2=\"%" PRId64 "\"/>\n",
                       gx, -y1, gx, -y0);
        }
        svg.text("</g>\n");
    }
    draw_designs(run, svg);
    svg.format("<g class=\"stitches\" fill=\"none\" stroke-width=\"%" PRId64
               "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n",
               stitch_width);
    if (!draw_stitches(svg, in, palette, stitches)) {
        return false;
    }
    svg.text("</g>\n");
    draw_marks(svg, s);
    draw_labels(run, svg);
    if (!draw_panel(run, svg, in, palette, stitches, s, left + margin, panel_top)) {
        return false;
    }
    svg.text("</svg>\n");
    svg.flush();
    return svg.ok;
}

// The picture never takes the place of the merged design it shows, nor of a
// design the run read: either would be lost.
bool names_a_file_of_the_run(Run &run, const char *path) {
    if (std::strcmp(path, run.output.name) == 0 || run.storage->same_file(path, run.output.name)) {
        return true;
    }
    for (const char *design : run.designs_read) {
        if (std::strcmp(path, design) == 0 || run.storage->same_file(path, design)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool write_preview(Run &run, const char *path) {
    int handle = -1;
    if (!run.output.committed || names_a_file_of_the_run(run, path) ||
        !run.storage->open_input(run.output.name, &handle)) {
        report(run.console, "Cannot create file: %s\n", path);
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
        report(run.console, "Cannot create file: %s\n", path);
    }
    return ok;
}
