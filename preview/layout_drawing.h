// The layout as the machine sews it: the stitches, the designs' boxes and
// labels, the first and last stitch, and the hoop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "preview/stitch_plan.h"
#include "preview/svg_text.h"

namespace preview {

// The stitches, one path per stretch of one colour; a jump moves without a
// line. A pale thread gets a darker outline under it, so that white shows.
bool draw_stitches(SvgOut &svg, InputStream &in, const PaletteEntry *palette,
                   std::uint32_t stitches);
void draw_designs(const HoopFile &hoop, SvgOut &svg);
// Another file's stitches, moved by `move`, faint under this file's: the
// rest of a design sewn in parts, where this hooping lies among them.
bool draw_faint(SvgOut &svg, InputStream &in, std::uint32_t stitches, Offsets move);
// The jumps a person cuts, as thin dashed lines from stitch to stitch; none
// where the file cuts the thread before the move (`trims`, the records a
// trim comes before).
bool draw_jumps(SvgOut &svg, InputStream &in, std::uint32_t stitches,
                const std::vector<std::uint64_t> &trims);
// Each design's name and size by its box, where they meet neither another
// label nor another design; or on its own stitches where the arrangement
// found them. In picture units (y down): the label's left and top, its
// width and font size, whether it stands on a pale ground over stitches,
// and its words.
struct HoopLabel {
    std::int64_t left = 0, top = 0, width = 0, font = 0;
    bool backed = false;
    std::string text;
};
std::vector<HoopLabel> hoop_labels(const HoopFile &hoop);
void draw_labels(const HoopFile &hoop, SvgOut &svg);
// A circle at the first stitch, a square at the last.
void draw_marks(SvgOut &svg, const Summary &s);

// The hoop on the sheet: with a height, its sewing field centred on the
// layout, with a cross at its centre; else its left and right limits.
struct HoopField {
    bool known = false;                    // a height is in force
    std::int64_t left, bottom, right, top; // file units, y up
    bool fits = true;
};
HoopField hoop_field(const HoopFile &hoop, const BoundingBox &layout);
void draw_hoop(SvgOut &svg, const HoopFile &hoop, const HoopField &field, std::int64_t y0,
               std::int64_t y1);
// The cross at the centre of a hoop of known height, where the fabric is
// marked; drawn over the stitches.
void draw_centre(SvgOut &svg, const HoopField &field);

} // namespace preview
