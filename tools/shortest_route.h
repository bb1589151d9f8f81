// The shortest moves through some legs, worked out the plain way, by every
// subset: what the tests and the benchmark hold the tool's route against.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

#include "plan/route.h"

inline double shortest_by_subsets(const std::optional<RoutePoint> &from,
                                  const std::vector<RouteLeg> &legs) {
    const std::size_t n = legs.size(), all = (std::size_t{1} << n) - 1;
    std::vector<double> best((all + 1) * n, std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < n; ++i) {
        best[(std::size_t{1} << i) * n + i] = from ? route_distance(*from, legs[i].start) : 0;
    }
    for (std::size_t m = 1; m <= all; ++m) {
        for (std::size_t a = 0; a < n; ++a) {
            for (std::size_t b = 0; b < n; ++b) {
                if (!(m & (std::size_t{1} << b))) {
                    double &to = best[(m | (std::size_t{1} << b)) * n + b];
                    to = std::min(to, best[m * n + a] + route_distance(legs[a].end, legs[b].start));
                }
            }
        }
    }
    return *std::min_element(best.begin() + static_cast<long>(all * n), best.end());
}
