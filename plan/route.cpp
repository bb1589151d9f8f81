#include "plan/route.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

constexpr std::size_t exact_legs = 12;

double from_cost(const std::optional<RoutePoint> &from, const RouteLeg &leg) {
    return from ? route_distance(*from, leg.start) : 0.0;
}

// The legs at places [first, first + count) of the order put in their best
// order between the leg before them and the one after, by subsets.
bool improve_window(const std::optional<RoutePoint> &from, const std::vector<RouteLeg> &legs,
                    std::vector<std::size_t> &order, std::size_t first, std::size_t count) {
    const std::optional<RoutePoint> in =
        first == 0 ? from : std::optional<RoutePoint>{legs[order[first - 1]].end};
    const bool has_out = first + count < order.size();
    const RoutePoint out = has_out ? legs[order[first + count]].start : RoutePoint{};
    std::vector<RouteLeg> part;
    for (std::size_t k = 0; k < count; ++k) {
        part.push_back(legs[order[first + k]]);
    }
    const std::size_t states = std::size_t{1} << count;
    constexpr double none = std::numeric_limits<double>::infinity();
    std::vector<double> best(states * count, none);
    std::vector<unsigned char> before(states * count, 0);
    // Each distance once, not once for every subset.
    std::vector<double> apart(count * count);
    for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t b = 0; b < count; ++b) {
            apart[a * count + b] = route_distance(part[a].end, part[b].start);
        }
    }
    double now = from_cost(in, part[0]);
    for (std::size_t k = 1; k < count; ++k) {
        now += apart[(k - 1) * count + k];
    }
    now += has_out ? route_distance(part[count - 1].end, out) : 0.0;
    // No part of a route already as long as the order given can lead to a
    // shorter one: such states are not carried on.
    const double bound = now - 1e-9;
    for (std::size_t i = 0; i < count; ++i) {
        best[(std::size_t{1} << i) * count + i] = from_cost(in, part[i]);
    }
    const std::size_t all = states - 1;
    for (std::size_t mask = 1; mask < states; ++mask) {
        for (std::size_t left = mask; left != 0; left &= left - 1) {
            const auto last = static_cast<std::size_t>(std::countr_zero(left));
            const double here = best[mask * count + last];
            if (here >= bound) {
                continue;
            }
            const double *from_last = &apart[last * count];
            for (std::size_t rest = all & ~mask; rest != 0; rest &= rest - 1) {
                const auto next = static_cast<std::size_t>(std::countr_zero(rest));
                const std::size_t to = (mask | (std::size_t{1} << next)) * count + next;
                const double d = here + from_last[next];
                if (d < best[to]) {
                    best[to] = d;
                    before[to] = static_cast<unsigned char>(last);
                }
            }
        }
    }
    auto total = [&](std::size_t last) {
        return best[all * count + last] + (has_out ? route_distance(part[last].end, out) : 0.0);
    };
    std::size_t last = 0;
    for (std::size_t i = 1; i < count; ++i) {
        if (total(i) < total(last)) {
            last = i;
        }
    }
    if (!(total(last) < bound)) {
        return false;
    }
    std::vector<std::size_t> reordered(count);
    std::size_t mask = all;
    for (std::size_t k = count; k-- > 0;) {
        reordered[k] = order[first + last];
        const std::size_t prev = before[mask * count + last];
        mask &= ~(std::size_t{1} << last);
        last = prev;
    }
    std::copy(reordered.begin(), reordered.end(), order.begin() + static_cast<long>(first));
    return true;
}

// The nearest leg each time from `from`, beginning with `first` (n: the
// nearest), then improved.
void improve(const std::optional<RoutePoint> &from, const std::vector<RouteLeg> &legs,
             std::vector<std::size_t> &order);

std::vector<std::size_t> nearest_from(const std::optional<RoutePoint> &from,
                                      const std::vector<RouteLeg> &legs, std::size_t first) {
    const std::size_t n = legs.size();
    std::vector<bool> used(n, false);
    std::vector<std::size_t> order;
    std::optional<RoutePoint> at = from;
    if (first < n) {
        used[first] = true;
        order.push_back(first);
        at = legs[first].end;
    }
    for (std::size_t k = order.size(); k < n; ++k) {
        std::size_t pick = n;
        double d = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!used[i] && (pick == n || from_cost(at, legs[i]) < d)) {
                pick = i;
                d = from_cost(at, legs[i]);
            }
        }
        used[pick] = true;
        order.push_back(pick);
        at = legs[pick].end;
    }
    return order;
}

std::vector<std::size_t> improved_route(const std::optional<RoutePoint> &from,
                                        const std::vector<RouteLeg> &legs, std::size_t first) {
    std::vector<std::size_t> order = nearest_from(from, legs, first);
    improve(from, legs, order);
    return order;
}

// Shortens an order by local moves until none helps.
void improve(const std::optional<RoutePoint> &from, const std::vector<RouteLeg> &legs,
             std::vector<std::size_t> &order) {
    const std::size_t n = legs.size();
    // Runs of one to three legs moved elsewhere where the moves shrink,
    // each move weighed by the few distances it changes.
    const auto link = [&](std::size_t a, std::size_t b) {
        // From the end of the leg at place a (or the start) to the leg at b.
        if (b >= order.size()) {
            return 0.0;
        }
        return a == n ? from_cost(from, legs[order[b]])
                      : route_distance(legs[order[a]].end, legs[order[b]].start);
    };
    // Moving runs weighs every place for each: for many pieces, windows only.
    const bool move_runs = n <= 200;
    for (int round = 0; round < (move_runs ? 20 : 3); ++round) {
        bool better = false;
        for (std::size_t len = 1; move_runs && len <= 3 && len < n; ++len) {
            for (std::size_t i = 0; i + len <= n; ++i) {
                const std::size_t before_run = i == 0 ? n : i - 1, after_run = i + len;
                const double removed = link(before_run, i) + link(i + len - 1, after_run) -
                                       link(before_run, after_run);
                double best_gain = 1e-9;
                std::size_t best_at = n + 1;
                // Between the legs at places a and a + 1 of the order without the run.
                for (std::size_t a = 0; a + 1 <= n; ++a) {
                    if (a + 1 >= i && a < i + len) {
                        continue;
                    }
                    const std::size_t next = a + 1 == i ? i + len : a + 1;
                    const double added = link(a, i) + link(i + len - 1, next) - link(a, next);
                    if (removed - added > best_gain) {
                        best_gain = removed - added;
                        best_at = a;
                    }
                }
                // Or first of all.
                if (i > 0) {
                    const double added =
                        (from ? from_cost(from, legs[order[i]]) : 0.0) +
                        route_distance(legs[order[i + len - 1]].end, legs[order[0]].start) -
                        link(n, 0);
                    if (removed - added > best_gain) {
                        best_gain = removed - added;
                        best_at = n;
                    }
                }
                if (best_at == n + 1) {
                    continue;
                }
                const double was = route_travel(from, legs, order);
                std::vector<std::size_t> run(order.begin() + static_cast<long>(i),
                                             order.begin() + static_cast<long>(i + len));
                std::vector<std::size_t> moved = order;
                moved.erase(moved.begin() + static_cast<long>(i),
                            moved.begin() + static_cast<long>(i + len));
                const std::size_t at =
                    best_at == n ? 0 : (best_at < i ? best_at + 1 : best_at + 1 - len);
                moved.insert(moved.begin() + static_cast<long>(at), run.begin(), run.end());
                // Kept only where the whole route is shorter.
                if (route_travel(from, legs, moved) + 1e-9 < was) {
                    order = std::move(moved);
                    better = true;
                }
            }
        }
        // Few pieces: any stretch of them visited the other way round, each
        // weighed by its links kept up as the stretch grows.
        for (std::size_t i = 0; n <= 40 && i + 1 < n; ++i) {
            double forward = 0, backward = 0; // the stretch's own links, each way
            for (std::size_t j = i + 1; j < n; ++j) {
                const RouteLeg &a = legs[order[j - 1]], &b = legs[order[j]];
                forward += route_distance(a.end, b.start);
                backward += route_distance(b.end, a.start);
                const double into = link(i == 0 ? n : i - 1, i);
                const double into_turned =
                    i == 0 ? from_cost(from, b) : route_distance(legs[order[i - 1]].end, b.start);
                const double out = link(j, j + 1);
                const double out_turned =
                    j + 1 < n ? route_distance(legs[order[i]].end, legs[order[j + 1]].start) : 0.0;
                if (into_turned + backward + out_turned + 1e-9 < into + forward + out) {
                    std::reverse(order.begin() + static_cast<long>(i),
                                 order.begin() + static_cast<long>(j + 1));
                    better = true;
                    forward = backward = 0;
                    for (std::size_t k = i + 1; k <= j; ++k) {
                        forward += route_distance(legs[order[k - 1]].end, legs[order[k]].start);
                        backward += route_distance(legs[order[k]].end, legs[order[k - 1]].start);
                    }
                }
            }
        }
        // Many pieces, where runs are not moved: windows of a few put in
        // their best order.
        constexpr std::size_t window = 8, step = 4;
        for (std::size_t first = 0; !move_runs && first + 1 < n; first += step) {
            better =
                improve_window(from, legs, order, first, std::min(window, n - first)) || better;
        }
        if (!better) {
            break;
        }
    }
}

// Several beginnings, each improved; the shortest kept (the earliest of
// equals, so the order is the same every time).
std::vector<std::size_t> greedy_route(const std::optional<RoutePoint> &from,
                                      const std::vector<RouteLeg> &legs) {
    const std::size_t n = legs.size();
    // More beginnings for fewer pieces: the search costs about the square
    // of the pieces for each.
    const std::size_t beginnings = n <= 40 ? n : n <= 200 ? 8 : 0;
    std::vector<std::size_t> firsts(n);
    std::iota(firsts.begin(), firsts.end(), 0);
    std::stable_sort(firsts.begin(), firsts.end(), [&](std::size_t a, std::size_t b) {
        return from_cost(from, legs[a]) < from_cost(from, legs[b]);
    });
    firsts.resize(std::min(n, beginnings));
    std::vector<std::size_t> best = improved_route(from, legs, n);
    double shortest = route_travel(from, legs, best);
    for (std::size_t first : firsts) {
        std::vector<std::size_t> order = improved_route(from, legs, first);
        const double d = route_travel(from, legs, order);
        if (d + 1e-9 < shortest) {
            best = std::move(order);
            shortest = d;
        }
    }
    // Few pieces: the best order shaken and shortened again, a fixed number
    // of times with a fixed sequence of shakes, so the answer is the same
    // every time.
    if (n >= 8 && n <= 40) {
        std::uint32_t seed = static_cast<std::uint32_t>(n) * 2654435761u;
        const auto next = [&](std::size_t below) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<std::size_t>(seed >> 8) % below;
        };
        // Fewer pieces settle sooner.
        const int kicks = n < 13 ? 20 : 80;
        for (int kick = 0; kick < kicks; ++kick) {
            // Three cuts: A B C D becomes A C B D.
            std::size_t cut[3] = {1 + next(n - 1), 1 + next(n - 1), 1 + next(n - 1)};
            std::sort(cut, cut + 3);
            if (cut[0] == cut[1] || cut[1] == cut[2]) {
                continue;
            }
            std::vector<std::size_t> shaken(best.begin(), best.begin() + static_cast<long>(cut[0]));
            shaken.insert(shaken.end(), best.begin() + static_cast<long>(cut[1]),
                          best.begin() + static_cast<long>(cut[2]));
            shaken.insert(shaken.end(), best.begin() + static_cast<long>(cut[0]),
                          best.begin() + static_cast<long>(cut[1]));
            shaken.insert(shaken.end(), best.begin() + static_cast<long>(cut[2]), best.end());
            improve(from, legs, shaken);
            const double d = route_travel(from, legs, shaken);
            if (d + 1e-9 < shortest) {
                best = std::move(shaken);
                shortest = d;
            }
        }
    }
    return best;
}

} // namespace

double route_distance(const RoutePoint &a, const RoutePoint &b) {
    const double dx = static_cast<double>(a.x - b.x), dy = static_cast<double>(a.y - b.y);
    return std::sqrt(dx * dx + dy * dy);
}

double route_travel(const std::optional<RoutePoint> &from, const std::vector<RouteLeg> &legs,
                    const std::vector<std::size_t> &order) {
    double d = 0;
    std::optional<RoutePoint> at = from;
    for (std::size_t i : order) {
        d += from_cost(at, legs[i]);
        at = legs[i].end;
    }
    return d;
}

std::vector<std::size_t> nearest_route(const std::optional<RoutePoint> &from,
                                       const std::vector<RouteLeg> &legs) {
    return nearest_from(from, legs, legs.size());
}

std::vector<std::size_t> shortest_route(const std::optional<RoutePoint> &from,
                                        const std::vector<RouteLeg> &legs) {
    if (legs.size() <= 1) {
        std::vector<std::size_t> order(legs.size());
        std::iota(order.begin(), order.end(), 0);
        return order;
    }
    if (legs.size() > exact_legs) {
        return greedy_route(from, legs);
    }
    // The whole order as one window: its best order, exactly, beginning
    // from the nearest leg each time, whose length bounds the search.
    std::vector<std::size_t> order = nearest_route(from, legs);
    improve_window(from, legs, order, 0, order.size());
    return order;
}
