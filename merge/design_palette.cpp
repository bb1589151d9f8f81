/*
 * Remembers where each palette entry landed in the current merged file, so that only unplaced
 * entries go through the writer's full selection; a reset must come before the first selection.
 */
#include "merge/design_palette.h"

#include <new>

bool reset_for_file(DesignPalette &palette) {
    if (palette.count <= 0) {
        return true;
    }
    // Allocated once and refilled for later files, so count must not grow in between.
    if (palette.merged == nullptr) {
        palette.merged.reset(new (std::nothrow) signed char[palette.count]);
        if (palette.merged == nullptr) {
            return false;
        }
    }
    for (int i = 0; i < palette.count; ++i) {
        palette.merged[i] = -1;
    }
    palette.sewn.assign(static_cast<std::size_t>(palette.count), false);
    palette.colours = 0;
    return true;
}

void select_design_colour(HoopWriter &writer, DesignPalette &palette, int i, Change change) {
    // Counts distinct entries: selecting 2, 5, 2 leaves colours at 2.
    if (!palette.sewn[static_cast<std::size_t>(i)]) {
        palette.sewn[static_cast<std::size_t>(i)] = true;
        ++palette.colours;
    }
    if (palette.merged[i] >= 0) {
        writer.use_colour_fast(palette.merged[i], change);
        return;
    }
    // The "Too many colors" path returns -1 and so runs again next time.
    palette.merged[i] = static_cast<signed char>(
        writer.select_colour(palette.entries[i], change,
                             palette.threads != nullptr ? palette.threads[i] : DesignThread{}));
}
