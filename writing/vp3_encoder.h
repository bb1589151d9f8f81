// A Pfaff / Husqvarna Viking VP3 hoop file: the file, its one design and a
// colour block for each block of the facts, each with its thread (RGB and
// what is known of its name) and its stitch data in 0.1 mm, y down; the
// headers in micrometres, y up.
#pragma once

#include <memory>

#include "writing/format_encoder.h"

std::unique_ptr<FormatEncoder> make_vp3_encoder();
