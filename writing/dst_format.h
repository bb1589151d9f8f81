// What only the writer of a Tajima DST file needs: the header's fields as
// it fills them, and the jumps it cuts with. What the reader shares is in
// design/dst_format.h.
#pragma once

#include <cstddef>

#include "design/dst_format.h"

namespace dst {

// The header is padded with spaces after its last field.
constexpr char header_pad = ' ';
// The label field holds 16 characters, but machines keep no more than 8.
constexpr std::size_t label_field = 16;
constexpr std::size_t label_kept = 8;
// The digits of each number, right-aligned and padded with spaces; the
// end position's numbers have a sign before them.
constexpr int count_digits = 7;                    // ST: the records, the end's included
constexpr int changes_digits = 3;                  // CO: the colour changes
constexpr int extent_digits = 5;                   // +X -X +Y -Y: the extents, as magnitudes
constexpr int end_digits = 5;                      // AX AY: the end position; MX MY: 0
constexpr const char *no_previous_file = "******"; // PD: one file alone

// A cut is jumps that end where they began.
constexpr int trim_jumps[jumps_for_trim][2] = {{2, 2}, {-4, -4}, {2, 2}};

} // namespace dst
