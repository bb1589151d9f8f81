// The DST encoder: the 512-byte header filled in from the records written,
// balanced-ternary records within 121 an axis, a cut as three jumps that
// come back to where they began, and the end record.
#pragma once

#include <memory>

#include "writing/format_encoder.h"

// `trims`: false leaves the cuts out, for machines that misread them. A
// move of three jumps or more still cuts on most machines, as DST has it.
std::unique_ptr<FormatEncoder> make_dst_encoder(bool trims = true);
