// The Pfaff / Husqvarna Viking VP3 reader: nested big-endian blocks, one
// per colour, each with its thread's RGB, its start in micrometres (y up)
// and its stitches in 0.1 mm (y down).
#pragma once

#include <memory>

#include "design/design_reader.h"

std::unique_ptr<DesignReader> make_vp3_reader();
