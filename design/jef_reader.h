// The Janome JEF reader: a little-endian header with a thread table, then
// 2-byte displacements in 0.1 mm, y up, and commands behind 0x80.
#pragma once

#include <memory>

#include "design/design_reader.h"

std::unique_ptr<DesignReader> make_jef_reader();
