// What only the writer of a Janome JEF hoop file needs: the header's other
// fields, the thread numbers it may use and the size of the stitch data.
// What the reader shares is in design/jef_format.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "design/jef_format.h"

namespace jef {

// The header: the stitch data's offset, a flag word, the date, the thread
// count, the size of the stitch data, the hoop code, the extents and four
// hoop rectangles, little-endian, then the two tables of a 4-byte entry for
// each colour block, the threads' and their types'.
constexpr std::size_t flags_at = 4;
constexpr std::size_t date_at = 8;
constexpr std::size_t date_size = 14; // YYYYMMDDHHMMSS
constexpr std::size_t data_units_at = 28;
constexpr std::size_t hoop_code_at = 32;
constexpr std::size_t extents_at = 36; // left, top, right, bottom
constexpr std::size_t rectangles_at = 52;
constexpr std::size_t rectangle_size = 16;

// Nearly every file has this flag word; what it means is not known.
constexpr std::uint32_t flags = 0x0A;
// The date of a file whose caller gives none, so that its bytes are the
// same every time.
constexpr char fixed_date[] = "20000101000000";

// The Janome chart numbers a thread table may hold: numbers past the chart
// crash Janome's software. The type table holds the same type for every
// entry.
constexpr std::int32_t first_thread = 1;
constexpr std::int32_t last_thread = 78;
constexpr std::int32_t thread_type = 0x0D;

// The size of the stitch data in 2-byte units, as machines check it: a
// stitch is one, a command two, the end one.
constexpr std::size_t unit_size = 2;

// A hoop's sewing field as half its width and height from its middle, in
// 0.1 mm: a design fits it where its extents from the origin are no larger.
struct HalfField {
    std::int64_t x, y;
};
// The rectangles the header holds, in their order: hoop A (110 x 110), hoop
// C (50 x 50), hoop B (140 x 200), and a fourth that files repeat B in.
constexpr HalfField field_a{550, 550};
constexpr HalfField field_c{250, 250};
constexpr HalfField field_b{700, 1000};
constexpr HalfField rectangle_fields[] = {field_a, field_c, field_b, field_b};
// A rectangle of a hoop the design does not fit.
constexpr std::int32_t no_fit = -1;

// The hoop codes: A, B and the 200 x 200 hoop; the code of a design no
// hoop of them holds, as large designs' files have it.
constexpr HalfField field_d{1000, 1000};
constexpr std::uint32_t hoop_a = 0;
constexpr std::uint32_t hoop_b = 2;
constexpr std::uint32_t hoop_d = 4;
constexpr std::uint32_t hoop_unknown = 0xFFFFFFFF;

} // namespace jef
