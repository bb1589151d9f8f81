// The packing's floor: rows in the order given, as the plain merge lays out.
#include <algorithm>

#include "plan/pack.h"

namespace {

// The row layout in the order given: each design to the right of the one
// before, a new row above when the width is full, a new hoop when the
// height or the stitches are.
struct Rows {
    const Hoop &hoop;
    const PackLimits &limits;
    std::size_t hoops = 0;
    std::int64_t x = 0, row_y = 0, row_top = 0;
    std::uint64_t stitches = 0;
    bool row_empty = true;

    PackPlace add(const PackItem &it) {
        hoops = std::max<std::size_t>(hoops, 1);
        const bool turned = !fits_upright(it, hoop);
        const std::int64_t w = turned ? it.height : it.width, h = turned ? it.width : it.height;
        if (!row_empty && x + w > hoop.width) {
            row_y = row_top + limits.gap;
            x = 0;
            row_empty = true;
        }
        if (row_y + h > hoop.height || stitches + it.stitches > limits.stitch_limit) {
            ++hoops;
            x = row_y = row_top = 0;
            stitches = 0;
            row_empty = true;
        }
        const PackPlace at{hoops - 1, x, row_y, turned};
        row_top = std::max(row_top, row_y + h);
        x += w + limits.gap;
        stitches += it.stitches;
        row_empty = false;
        return at;
    }
};

} // namespace

Arrangement in_rows(const std::vector<PackItem> &items, const Hoop &hoop,
                    const PackLimits &limits) {
    Arrangement a;
    Rows rows{hoop, limits};
    for (const PackItem &it : items) {
        a.places.push_back(rows.add(it));
    }
    a.hoops = rows.hoops;
    return a;
}

std::size_t hoops_in_rows(const std::vector<std::pair<const PackItem *, std::size_t>> &runs,
                          const Hoop &hoop, const PackLimits &limits) {
    Rows rows{hoop, limits};
    for (const auto &[item, count] : runs) {
        for (std::size_t k = 0; k < count; ++k) {
            rows.add(*item);
        }
    }
    return rows.hoops;
}
