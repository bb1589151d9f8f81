// The designs after --arrange: measured, packed into the fewest hoops the
// search finds, then merged hoop by hoop where the packing put them.
#pragma once

#include <cstdint>
#include <vector>

#include "merge/merge.h"

struct ArrangedDesign {
    const char *path;
    DesignSettings design;     // in force where it was named
    std::uint32_t copy;        // from 1 among copies; 0 for a design given once
    bool fill = false;         // as many copies as one hoop holds
    std::uint32_t ordinal = 0; // its place among the design arguments
};

// Merges the group and empties it; false when a file could not be written.
bool merge_arranged(RunServices &services, HoopSequence &hoops, RunResults &results,
                    std::vector<ArrangedDesign> &group);
