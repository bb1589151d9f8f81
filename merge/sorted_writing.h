// Colour sorting, the writing side: the plain merge of a hoop is staged
// first; its records are read back as colour blocks, the sewing order is
// planned over them, and they are written again through the writer in
// that order, so that the writer knows nothing of the plan.
#pragma once

#include <cstdint>

#include "merge/writer.h"

// A hoop's colour changes, sorted and plain.
struct SortCount {
    std::uint64_t sorted, plain;
    int hoop;
    // Why the plain order was kept; null when the sorted one is sewn.
    const char *kept_plain = nullptr;
    // The jumps to cut, in design units: sorted, and plain.
    double sorted_jumps = 0, plain_jumps = 0;
};

// Rewrites the staged file in the planned order; `count` is what sorting
// gave. False when the output cannot be written. Does nothing, and leaves
// `sorted` false, for a file that is not staged.
bool sew_in_planned_order(HoopWriter &writer, SortCount &count, bool &sorted);
