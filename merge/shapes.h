// The designs' footprints, read from their files as each would be sewn: for
// the arrangement by shape.
#pragma once

#include "design/input_block.h"
#include "design/storage.h"
#include "merge/small_designs.h"
#include "plan/footprint.h"
#include "plan/turn.h"

// The footprint of the design at `path`, turned by `turn`, on cells of
// `cell` units, grown for `space` units between designs, its sure cells for
// designs kept `apart`; false when it cannot be read as it was measured.
bool read_footprint(Storage &storage, InputBlock &input, const char *path, const Turn &turn,
                    std::int64_t cell, std::int64_t space, std::int64_t apart,
                    shape::Footprint &out, SmallDesigns *held = nullptr);
