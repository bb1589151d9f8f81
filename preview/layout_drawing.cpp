/*
 * Turns a merged design into SVG fragments: stitch paths, jump lines, design boxes, labels, start
 * and end marks and the hoop. The functions that draw records stream them through each_record and
 * return its result, closing their elements even when reading fails. File coordinates run y up and
 * SVG runs y down, so y is negated on output and a box's max_y becomes its top edge. hoop_labels
 * and hoop_field compute plain numbers first; draw_labels, draw_hoop and draw_centre then write
 * them out.
 */
#include "preview/layout_drawing.h"

#include <algorithm>
#include <cinttypes>
#include <limits>
#include <string>
#include <vector>

namespace preview {

bool draw_stitches(SvgOut &svg, InputStream &in, const PaletteEntry *palette,
                   std::uint32_t stitches) {
    int colour = 0, path_number = 0;
    bool path_open = false, have_point = false;
    std::int64_t last_x = 0, last_y = 0;
    // Reads palette[colour] to choose the ending, so it must run while colour still holds the
    // entry the path was opened with.
    auto close_path = [&] {
        if (!path_open) {
            return;
        }
        path_open = false;
        if (!is_pale(palette[colour])) {
            svg.text("\"/>\n");
            return;
        }
        // The outlined path carries no stroke of its own: inside the group it takes the grey, and
        // here the same shape is drawn again on top in the thread's colour.
        svg.format("\"/></g><use xlink:href=\"#p%d\" stroke=\"%s\"/>\n", path_number,
                   colour_of(palette[colour]).c_str());
    };
    const bool ok = each_record(in, stitches, [&](const StitchRecord &r) {
        if (r.command == pcs::command_colour_change) {
            // Close first, then change colour. last_x and last_y stay as they are, so the next
            // path starts where the last one ended: after a stitch to (10, 0), a change and a
            // stitch to (10, 20) give "M10 0" and then a line to 10, -20.
            close_path();
            colour = changed_colour(r, colour);
            return;
        }
        if (r.command == pcs::command_jump) {
            // With no path open a jump just updates the last point below, and the next path starts
            // from there.
            if (path_open) {
                svg.point('M', r.x, -std::int64_t{r.y});
            }
        } else if (have_point) {
            // Opened at the first real stitch, so a colour with nothing but jumps leaves no empty
            // path. The first record of all merely sets the position, as there is no point yet to
            // draw from.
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
    // No colour change follows the last stretch, so it is closed here, also after a failed read.
    close_path();
    return ok;
}

bool draw_faint(SvgOut &svg, InputStream &in, std::uint32_t stitches, Offsets move) {
    svg.format("<path class=\"rest\" fill=\"none\" stroke=\"#d4d4d4\" stroke-width=\"%" PRId64
               "\" stroke-linejoin=\"round\" d=\"",
               stitch_width);
    bool have_point = false;
    const bool ok = each_record(in, stitches, [&](const StitchRecord &r) {
        // Colour does not matter here: the whole file stays one grey path.
        if (r.command == pcs::command_colour_change) {
            return;
        }
        const std::int64_t x = r.x + move.dx, y = r.y + move.dy;
        // Path data has to begin with a move, so the first point is an M even when its record is a
        // stitch. The offset is added before y is negated, so it counts in file units, y up.
        svg.point(have_point && r.command != pcs::command_jump ? 'L' : 'M', x, -y);
        have_point = true;
    });
    svg.text("\"/>\n");
    return ok;
}

bool draw_jumps(SvgOut &svg, InputStream &in, std::uint32_t stitches,
                const std::vector<std::uint64_t> &trims) {
    svg.format("<g class=\"jumps\" stroke=\"#555555\" stroke-width=\"%" PRId64
               "\" stroke-dasharray=\"%" PRId64 " %" PRId64 "\">\n",
               guide_width, mm, mm / 2);
    JumpTally t;
    TrimFinder cuts{trims};
    std::uint64_t record = 0;
    const bool ok = each_record(in, stitches, [&](const StitchRecord &r) {
        // Counts each record, colour changes included, because trims holds positions among all of
        // them. The trim is reported before the record itself is tallied, so that it applies to
        // the move that follows.
        if (cuts.before(record++)) {
            t.trim();
        }
        // The count and position are saved before record() takes in the new one; a higher count
        // afterwards means this record completed a jump to cut, drawn from the saved point to the
        // new one.
        const std::uint64_t before = t.count;
        const std::int32_t x = t.x, y = t.y;
        t.record(r);
        if (t.count != before) {
            // y is widened before it is negated, since the lowest 32-bit value has no positive
            // counterpart.
            svg.format("<line x1=\"%" PRId32 "\" y1=\"%" PRId64 "\" x2=\"%" PRId32
                       "\" y2=\"%" PRId64 "\"/>\n",
                       x, -std::int64_t{y}, r.x, -std::int64_t{r.y});
        }
    });
    svg.text("</g>\n");
    return ok;
}

namespace {

// Where a design's label goes: above its box when the space up to the next
// box above holds it, else inside the top of the box, else in whichever is
// larger with a smaller font. So labels meet neither each other nor another
// design's stitches, which lie within that design's box.
struct Label {
    std::int64_t top; // picture y of the label's top
    std::int64_t font;
    // Passed on as HoopLabel::backed, which gives the label its pale ground.
    bool inside;
    std::string text;
};

// The placed designs by the bottom of their boxes, so that a label looks
// only at the boxes that begin within a line above its design.
std::vector<const MergedDesign *> by_bottom(const std::vector<MergedDesign> &designs) {
    // The pointers refer into designs, which must outlive them and not be resized meanwhile.
    std::vector<const MergedDesign *> placed;
    for (const MergedDesign &d : designs) {
        if (d.placed) {
            placed.push_back(&d);
        }
    }
    // place_label's binary search relies on this order; designs with equal bottoms keep their
    // order in the file.
    std::stable_sort(
        placed.begin(), placed.end(),
        [](const MergedDesign *a, const MergedDesign *b) { return a->box.min_y < b->box.min_y; });
    return placed;
}

Label place_label(const std::vector<const MergedDesign *> &bottoms, const MergedDesign &d) {
    // Only a gap under a line changes the label.
    std::int64_t gap = std::numeric_limits<std::int64_t>::max();
    // Finds the first box whose bottom is level with or above this design's top. Boxes that begin
    // lower are passed over, even where they reach higher.
    auto at =
        std::lower_bound(bottoms.begin(), bottoms.end(), d.box.max_y,
                         [](const MergedDesign *o, std::int32_t y) { return o->box.min_y < y; });
    for (; at != bottoms.end() && std::int64_t{(*at)->box.min_y} - d.box.max_y < label_line; ++at) {
        const MergedDesign &other = **at;
        // Strict comparisons: boxes that merely share a side edge do not limit each other's
        // labels.
        const bool overlaps_x = other.box.min_x < d.box.max_x && other.box.max_x > d.box.min_x;
        // A design of no height finds itself in this range, so it is told apart by address; d must
        // therefore be an element of the list that bottoms points into.
        if (&other != &d && overlaps_x) {
            gap = std::min(gap, std::int64_t{other.box.min_y} - d.box.max_y);
        }
    }
    const std::int64_t height = std::int64_t{d.box.max_y} - d.box.min_y;
    Label label{0, label_font, false, {}};
    // Neither space holds a full line, so the larger one sets the font. With a gap of 20 and a
    // height of 30 the label goes inside at font 30 * 4 / 5 = 24, whose line is 24 * 5 / 4 = 30.
    // Equal spaces put it above, and the font never falls below 1.
    if (gap < label_line && height < label_line) {
        label.inside = height > gap;
        label.font = std::max<std::int64_t>(std::max(gap, height) * 4 / 5, 1);
    } else {
        label.inside = gap < label_line;
    }
    const std::int64_t line = label.font * 5 / 4;
    label.top = label.inside ? -std::int64_t{d.box.max_y} : -std::int64_t{d.box.max_y} - line;
    // Room is counted in characters at the chosen font, so this has to follow the font's choice.
    const std::size_t room = room_in(std::int64_t{d.box.max_x} - d.box.min_x, label.font);
    const std::string name = shown_name(d);
    // A design sewn turned or mirrored says so, whatever room it has: the
    // name is shortened first.
    std::string how = d.mirrored ? "mirrored" : "";
    if (d.turned || d.quarters != 0) {
        how += how.empty() ? "turned" : ", turned";
    }
    const std::string size = (how.empty() ? "" : how + ", ") + size_text(d.box);
    const std::string full = name + ", " + size;
    // Isolated, so that no name can turn round the size beside it.
    if (characters(full) <= room) {
        label.text = isolated(name) + ", " + size;
    } else if (!how.empty()) {
        // The 2 is for the comma and space. With room for 20 and "turned", 8 are taken and the
        // name gets 12; when nothing is left it is still fitted to 1.
        const std::size_t said = characters(how) + 2;
        label.text = isolated(fit(name, room > said ? room - said : 1)) + ", " + how;
    } else {
        label.text = isolated(fit(name, room));
    }
    return label;
}

} // namespace

void draw_designs(const HoopFile &hoop, SvgOut &svg) {
    svg.format("<g class=\"designs\" fill=\"none\" stroke=\"#3b6fb6\" stroke-width=\"%" PRId64
               "\" stroke-dasharray=\"%" PRId64 " %" PRId64 "\">\n",
               box_width, mm, mm * 6 / 10);
    for (const MergedDesign &d : hoop.designs) {
        if (!d.placed) {
            continue;
        }
        // SVG places a rectangle by its top left corner: a box from y 100 to 300 is written with y
        // -300 and height 200.
        svg.format("<rect class=\"box\" x=\"%" PRId32 "\" y=\"%" PRId64 "\" width=\"%" PRId64
                   "\" height=\"%" PRId64 "\"><title>",
                   d.box.min_x, -std::int64_t{d.box.max_y}, std::int64_t{d.box.max_x} - d.box.min_x,
                   std::int64_t{d.box.max_y} - d.box.min_y);
        // The tooltip carries the unshortened name and size, even when the label had to drop them.
        // Escaping comes last, over the joined text.
        svg.text(escape_xml(isolated(shown_name(d)) + ", " +
                            (d.turned ? "turned 90\xC2\xB0, " : "") + size_text(d.box)));
        svg.text("</title></rect>\n");
    }
    svg.text("</g>\n");
}

std::vector<HoopLabel> hoop_labels(const HoopFile &hoop) {
    std::vector<HoopLabel> out;
    const std::vector<const MergedDesign *> bottoms = by_bottom(hoop.designs);
    for (const MergedDesign &d : hoop.designs) {
        if (!d.placed) {
            continue;
        }
        // Given even when no character fits, so labels and boxes pair up.
        Label label = place_label(bottoms, d);
        const std::int64_t line = label.font * 5 / 4;
        // An estimate from the character count, which suits the monospace font draw_labels asks
        // for.
        const auto width =
            static_cast<std::int64_t>(static_cast<double>(characters(label.text)) * char_advance *
                                      static_cast<double>(label.font));
        std::int64_t left = d.box.min_x;
        if (d.labelled) {
            // On the design's own stitches, where the arrangement found room:
            // a box may hold another design's corner.
            left =
                std::clamp<std::int64_t>(std::int64_t{d.label_x} - width / 2, d.box.min_x,
                                         std::max<std::int64_t>(d.box.min_x, d.box.max_x - width));
            label.top = -std::int64_t{d.label_y} - line / 2;
            label.inside = true;
        }
        out.push_back(
            HoopLabel{left, label.top, width, label.font, label.inside, std::move(label.text)});
    }
    return out;
}

void draw_labels(const HoopFile &hoop, SvgOut &svg) {
    svg.text("<g class=\"labels\" font-family=\"monospace\" fill=\"#1f3f73\">\n");
    for (const HoopLabel &label : hoop_labels(hoop)) {
        if (label.backed) {
            // Readable over the design's own stitches.
            svg.format("<rect x=\"%" PRId64 "\" y=\"%" PRId64 "\" width=\"%" PRId64
                       "\" height=\"%" PRId64 "\" fill=\"#ffffff\" fill-opacity=\"0.8\"/>\n",
                       label.left, label.top, label.width, label.font * 5 / 4);
        }
        // A text's y is its baseline, so it sits one font size below the top; the remaining
        // quarter of the line is left for descenders.
        svg.format("<text class=\"label\" x=\"%" PRId64 "\" y=\"%" PRId64 "\" font-size=\"%" PRId64
                   "\">",
                   label.left, label.top + label.font, label.font);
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
    // Placed by its corner, so half the side is taken off both ways to centre it on the last
    // stitch.
    svg.format("<rect class=\"end\" x=\"%" PRId64 "\" y=\"%" PRId64 "\" width=\"%" PRId64
               "\" height=\"%" PRId64 "\" fill=\"none\" stroke=\"#c8102e\" stroke-width=\"%" PRId64
               "\"/>\n",
               s.last_x - 3 * mm / 2, -s.last_y - 3 * mm / 2, 3 * mm, 3 * mm, guide_width);
}

HoopField hoop_field(const HoopFile &hoop, const BoundingBox &layout) {
    HoopField f;
    // The four edges are not set in this case, so test known before reading them.
    if (hoop.hoop_height <= 0) {
        return f;
    }
    f.known = true;
    // Centred on the layout, as the hoop's centre is on the design.
    const std::int64_t cx = (std::int64_t{layout.min_x} + layout.max_x) / 2;
    const std::int64_t cy = (std::int64_t{layout.min_y} + layout.max_y) / 2;
    f.left = cx - hoop.hoop_width / 2;
    // Derived from the left edge, not from the centre, so an odd width stays exact: 1001 around 0
    // runs from -500 to 501.
    f.right = f.left + hoop.hoop_width;
    f.bottom = cy - hoop.hoop_height / 2;
    f.top = f.bottom + hoop.hoop_height;
    // Sizes alone decide, as the field is centred on the layout; an equal size still fits.
    f.fits = std::int64_t{layout.max_x} - layout.min_x <= hoop.hoop_width &&
             std::int64_t{layout.max_y} - layout.min_y <= hoop.hoop_height;
    return f;
}

void draw_hoop(SvgOut &svg, const HoopFile &hoop, const HoopField &field, std::int64_t y0,
               std::int64_t y1) {
    if (field.known) {
        svg.format("<g class=\"hoop\" fill=\"none\" stroke=\"#8a8a8a\" stroke-width=\"%" PRId64
                   "\" stroke-dasharray=\"%" PRId64 " %" PRId64 "\">\n",
                   guide_width, 3 * mm, 2 * mm);
        svg.format("<rect class=\"field\" x=\"%" PRId64 "\" y=\"%" PRId64 "\" width=\"%" PRId64
                   "\" height=\"%" PRId64 "\"/>\n",
                   field.left, -field.top, field.right - field.left, field.top - field.bottom);
        svg.text("</g>\n");
        return;
    }
    if (hoop.hoop_width <= 0) {
        return;
    }
    // The hoop's left and right limits over the layout's height: its
    // height is not known.
    svg.format("<g class=\"hoop\" stroke=\"#8a8a8a\" stroke-width=\"%" PRId64
               "\" stroke-dasharray=\"%" PRId64 " %" PRId64 "\">\n",
               guide_width, 3 * mm, 2 * mm);
    // These limits stand at 0 and the hoop's width in file coordinates, not centred on the layout.
    // y0 and y1 are file units too and matter in this case alone.
    for (std::int64_t gx : {std::int64_t{0}, std::int64_t{hoop.hoop_width}}) {
        svg.format("<line x1=\"%" PRId64 "\" y1=\"%" PRId64 "\" x2=\"%" PRId64 "\" y2=\"%" PRId64
                   "\"/>\n",
                   gx, -y1, gx, -y0);
    }
    svg.text("</g>\n");
}

void draw_centre(SvgOut &svg, const HoopField &field) {
    if (!field.known) {
        return;
    }
    const std::int64_t cx = (field.left + field.right) / 2;
    const std::int64_t cy = (field.bottom + field.top) / 2;
    // Over the stitches, light under dark, so that it shows on any thread.
    for (const char *stroke : {"#ffffff", "#333333"}) {
        // Told apart by the first hex digit, so a change of either colour must keep this test
        // true. The white goes first at three times the width, leaving one guide width showing on
        // both sides of the dark line.
        const std::int64_t width = stroke[1] == 'f' ? 3 * guide_width : guide_width;
        svg.format("<g class=\"centre\" stroke=\"%s\" stroke-width=\"%" PRId64 "\">\n", stroke,
                   width);
        svg.format("<line x1=\"%" PRId64 "\" y1=\"%" PRId64 "\" x2=\"%" PRId64 "\" y2=\"%" PRId64
                   "\"/>\n",
                   cx - 4 * mm, -cy, cx + 4 * mm, -cy);
        svg.format("<line x1=\"%" PRId64 "\" y1=\"%" PRId64 "\" x2=\"%" PRId64 "\" y2=\"%" PRId64
                   "\"/>\n",
                   cx, -cy - 4 * mm, cx, -cy + 4 * mm);
        svg.text("</g>\n");
    }
}

} // namespace preview
