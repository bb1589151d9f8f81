// A hooping with more stitches than one file counts, broken into files sewn
// one after another in the same hooping.
#pragma once

#include <cstdint>
#include <vector>

#include "design/pcs_format.h"

// The records of one hooping broken into files of at most `limit` stitch
// records each, sewn one after another: at a colour change where one lies
// near the limit, else before a jump, else between two stitches with tie
// stitches on both sides. Each file after the first starts with a change to
// the colour in force.
std::vector<std::vector<StitchRecord>> break_into_files(const std::vector<StitchRecord> &records,
                                                        std::uint32_t limit);
