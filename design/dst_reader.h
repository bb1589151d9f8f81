// The Tajima DST reader: a 512-byte text header, then 3-byte records of
// balanced-ternary displacements in 0.1 mm, y up.
#pragma once

#include <memory>

#include "design/design_reader.h"

std::unique_ptr<DesignReader> make_dst_reader();
