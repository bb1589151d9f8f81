// The Brother PES and PEC readers: the PEC block that a PES file points to
// (or that a PEC file holds), its colour list and its bit-packed stitch list
// in 0.1 mm, y down; and, from PES version 5 on, the exact thread colours.
#pragma once

#include <memory>

#include "design/design_reader.h"

std::unique_ptr<DesignReader> make_pes_reader();
std::unique_ptr<DesignReader> make_pec_reader();
