// The Melco EXP reader: no header, 2-byte displacements in 0.1 mm, y up,
// and 4-byte commands behind the escape byte 0x80.
#pragma once

#include <memory>

#include "design/design_reader.h"

std::unique_ptr<DesignReader> make_exp_reader();
