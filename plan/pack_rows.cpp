// The packing's floor: rows in the order given, as the plain merge lays out.
#include <algorithm>

#include "plan/pack.h"

// The row layout in the order given: each design to the right of the one
// before, a new row above when the width is full, a new hoop when the
// height or the stitches are.
Arrangement in_rows(const std::vector<PackItem> &items, const PackHoop &hoop) {
    Arrangement a;
    a.places.assign(items.size(), PackPlace{});
    a.hoops = items.empty() ? 0 : 1;
    std::int64_t x = 0, row_y = 0, row_top = 0;
    std::uint64_t stitches = 0;
    bool row_empty = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PackItem &it = items[i];
        const bool turned = !fits_upright(it, hoop);
        const std::int64_t w = turned ? it.height : it.width, h = turned ? it.width : it.height;
        if (!row_empty && x + w > hoop.width) {
            row_y = row_top + hoop.gap;
            x = 0;
            row_empty = true;
        }
        if (row_y + h > hoop.height || stitches + it.stitches > hoop.stitch_limit) {
            ++a.hoops;
            x = row_y = row_top = 0;
            stitches = 0;
            row_empty = true;
        }
        a.places[i] = PackPlace{a.hoops - 1, x, row_y, turned};
        row_top = std::max(row_top, row_y + h);
        x += w + hoop.gap;
        stitches += it.stitches;
        row_empty = false;
    }
    return a;
}

std::size_t hoops_in_rows(const std::vector<PackItem> &items, const PackHoop &hoop) {
    return in_rows(items, hoop).hoops;
}
