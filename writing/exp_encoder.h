// The EXP encoder: stitches and jumps within 127 an axis, a colour change
// or stop, a trim, and nothing before or after the records.
#pragma once

#include <memory>

#include "writing/format_encoder.h"

// `trims`: false leaves the trims out, which some machines misread (they
// shift the stitches after them).
std::unique_ptr<FormatEncoder> make_exp_encoder(bool trims = true);
