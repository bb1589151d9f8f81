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

// The moves between the legs of one route, each weighed once where the legs
// are few enough for all of them to be kept: the search weighs the same
// pairs many times over.
class Gaps {
  public:
    Gaps(const std::optional<RoutePoint> &from, const std::vector<RouteLeg> &legs)
        : from_(from), legs_(legs), n_(legs.size()), first_(n_) {
        for (std::size_t i = 0; i < n_; ++i) {
            first_[i] = from_cost(from, legs[i]);
        }
        if (n_ <= kept_legs) {
            between_.resize(n_ * n_);
            for (std::size_t a = 0; a < n_; ++a) {
                for (std::size_t b = 0; b < n_; ++b) {
                    between_[a * n_ + b] = route_distance(legs[a].end, legs[b].start);
                }
            }
        }
    }
    std::size_t size() const { return n_; }
    bool has_from() const { return from_.has_value(); }
    // Into leg i where the route begins.
    double first(std::size_t i) const { return first_[i]; }
    // From the end of leg a to the start of leg b.
    double between(std::size_t a, std::size_t b) const {
        return between_.empty() ? route_distance(legs_[a].end, legs_[b].start)
                                : between_[a * n_ + b];
    }
    // The same, where the legs are few enough to have been kept.
    double kept(std::size_t a, std::size_t b) const { return between_[a * n_ + b]; }
    const double *kept_from(std::size_t a) const { return &between_[a * n_]; }
    double travel(const std::vector<std::size_t> &order) const {
        double d = 0;
        for (std::size_t k = 0; k < order.size(); ++k) {
            d += k == 0 ? first(order[0]) : between(order[k - 1], order[k]);
        }
        return d;
    }
    const std::optional<RoutePoint> &from() const { return from_; }
    const std::vector<RouteLeg> &legs() const { return legs_; }

  private:
    static constexpr std::size_t kept_legs = 200;
    const std::optional<RoutePoint> &from_;
    const std::vector<RouteLeg> &legs_;
    std::size_t n_;
    std::vector<double> first_, between_;
};

// Shortens an order by local moves until none helps.
void improve(const Gaps &g, std::vector<std::size_t> &order);

// The nearest leg each time from where the route is, beginning with
// `first` (n: the nearest).
std::vector<std::size_t> nearest_from(const Gaps &g, std::size_t first) {
    const std::size_t n = g.size();
    std::vector<bool> used(n, false);
    std::vector<std::size_t> order;
    if (first < n) {
        used[first] = true;
        order.push_back(first);
    }
    for (std::size_t k = order.size(); k < n; ++k) {
        std::size_t pick = n;
        double d = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (used[i]) {
                continue;
            }
            const double to = k == 0 ? g.first(i) : g.between(order.back(), i);
            if (pick == n || to < d) {
                pick = i;
                d = to;
            }
        }
        used[pick] = true;
        order.push_back(pick);
    }
    return order;
}

std::vector<std::size_t> improved_route(const Gaps &g, std::size_t first) {
    std::vector<std::size_t> order = nearest_from(g, first);
    improve(g, order);
    return order;
}

// From the end of the leg at place a of the order (n: where the route
// begins) to the leg at place b; nothing past the end.
double link(const Gaps &g, const std::vector<std::size_t> &order, std::size_t a, std::size_t b) {
    if (b >= order.size()) {
        return 0.0;
    }
    return a == order.size() ? g.first(order[b]) : g.kept(order[a], order[b]);
}

// Moves the run of `len` legs at place i to where the moves shrink most,
// each place weighed by the few distances it changes; kept only where the
// whole route is shorter. Returns the places whose links changed (none: no
// move), the run's old neighbours and its new ones.
bool move_run(const Gaps &g, std::vector<std::size_t> &order, std::size_t i, std::size_t len,
              std::vector<std::size_t> &scratch, std::size_t changed[4]) {
    const std::size_t n = order.size();
    const std::size_t before_run = i == 0 ? n : i - 1, after_run = i + len;
    const double removed = link(g, order, before_run, i) + link(g, order, i + len - 1, after_run) -
                           link(g, order, before_run, after_run);
    double best_gain = 1e-9;
    std::size_t best_at = n + 1;
    const std::size_t head = order[i], tail = order[i + len - 1];
    // Between the legs at places a and a + 1 of the order without the run;
    // right before it or inside it changes nothing: a from 0 up to the run,
    // then on from after it, the last place (nothing after it) apart.
    const double *from_tail = g.kept_from(tail);
    const auto weigh = [&](std::size_t a) {
        const double *from_a = g.kept_from(order[a]);
        const double added = from_a[head] + from_tail[order[a + 1]] - from_a[order[a + 1]];
        if (removed - added > best_gain) {
            best_gain = removed - added;
            best_at = a;
        }
    };
    for (std::size_t a = 0; a + 1 < i; ++a) {
        weigh(a);
    }
    for (std::size_t a = i + len; a + 1 < n; ++a) {
        weigh(a);
    }
    if (i + len < n) {
        const double added = g.kept(order[n - 1], head);
        if (removed - added > best_gain) {
            best_gain = removed - added;
            best_at = n - 1;
        }
    }
    // Or first of all.
    if (i > 0) {
        const double added = (g.has_from() ? g.first(order[i]) : 0.0) +
                             g.kept(order[i + len - 1], order[0]) - link(g, order, n, 0);
        if (removed - added > best_gain) {
            best_gain = removed - added;
            best_at = n;
        }
    }
    if (best_at == n + 1) {
        return false;
    }
    const double was = g.travel(order);
    const std::size_t at = best_at == n ? 0 : (best_at < i ? best_at + 1 : best_at + 1 - len);
    scratch.assign(order.begin(), order.begin() + static_cast<long>(i));
    scratch.insert(scratch.end(), order.begin() + static_cast<long>(i + len), order.end());
    scratch.insert(scratch.begin() + static_cast<long>(at), order.begin() + static_cast<long>(i),
                   order.begin() + static_cast<long>(i + len));
    if (!(g.travel(scratch) + 1e-9 < was)) {
        return false;
    }
    changed[0] = i == 0 ? order[0] : order[i - 1];
    changed[1] = after_run < n ? order[after_run] : order[n - 1];
    changed[2] = head;
    changed[3] = best_at < n ? order[best_at] : scratch[len < n ? len : 0];
    order.swap(scratch);
    return true;
}

// Visits any stretch from place i on the other way round where that is
// shorter, each weighed by its links kept up as the stretch grows; true
// where one was.
bool turn_stretches(const Gaps &g, std::vector<std::size_t> &order, std::size_t i) {
    const std::size_t n = order.size();
    bool better = false;
    double forward = 0, backward = 0; // the stretch's own links, each way
    for (std::size_t j = i + 1; j < n; ++j) {
        forward += g.kept(order[j - 1], order[j]);
        backward += g.kept(order[j], order[j - 1]);
        const double into = link(g, order, i == 0 ? n : i - 1, i);
        const double into_turned = i == 0 ? g.first(order[j]) : g.kept(order[i - 1], order[j]);
        const double out = link(g, order, j, j + 1);
        const double out_turned = j + 1 < n ? g.kept(order[i], order[j + 1]) : 0.0;
        if (into_turned + backward + out_turned + 1e-9 < into + forward + out) {
            std::reverse(order.begin() + static_cast<long>(i),
                         order.begin() + static_cast<long>(j + 1));
            better = true;
            forward = backward = 0;
            for (std::size_t k = i + 1; k <= j; ++k) {
                forward += g.kept(order[k - 1], order[k]);
                backward += g.kept(order[k], order[k - 1]);
            }
        }
    }
    return better;
}

void improve(const Gaps &g, std::vector<std::size_t> &order) {
    const std::size_t n = g.size();
    // Moving runs weighs every place for each: for many pieces, windows only.
    const bool move_runs = n <= 200;
    std::vector<std::size_t> scratch;
    std::size_t changed[4];
    for (int round = 0; round < (move_runs ? 20 : 3); ++round) {
        bool better = false;
        // Runs of one to three legs moved elsewhere where the moves shrink.
        for (std::size_t len = 1; move_runs && len <= 3 && len < n; ++len) {
            for (std::size_t i = 0; i + len <= n; ++i) {
                better = move_run(g, order, i, len, scratch, changed) || better;
            }
        }
        // Few pieces: any stretch of them visited the other way round.
        for (std::size_t i = 0; n <= 40 && i + 1 < n; ++i) {
            better = turn_stretches(g, order, i) || better;
        }
        // Many pieces, where runs are not moved: windows of a few put in
        // their best order.
        constexpr std::size_t window = 8, step = 4;
        for (std::size_t first = 0; !move_runs && first + 1 < n; first += step) {
            better =
                improve_window(g.from(), g.legs(), order, first, std::min(window, n - first)) ||
                better;
        }
        if (!better) {
            break;
        }
    }
}

// Shortens an order changed only near the legs given (few pieces): moves
// that involve a leg whose links changed are tried, and the legs each move
// touches are tried again, until none helps. Cheaper than weighing every
// move again where a shake changed three links.
void improve_near(const Gaps &g, std::vector<std::size_t> &order,
                  std::vector<std::size_t> pending) {
    const std::size_t n = order.size();
    std::vector<char> queued(n, 0);
    for (std::size_t leg : pending) {
        queued[leg] = 1;
    }
    std::vector<std::size_t> scratch, place(n);
    std::size_t changed[4];
    const auto requeue = [&](std::size_t leg) {
        if (!queued[leg]) {
            queued[leg] = 1;
            pending.push_back(leg);
        }
    };
    while (!pending.empty()) {
        const std::size_t leg = pending.back();
        pending.pop_back();
        queued[leg] = 0;
        for (std::size_t k = 0; k < n; ++k) {
            place[order[k]] = k;
        }
        const std::size_t at = place[leg];
        bool moved = false;
        // The runs that begin or end with the leg.
        for (std::size_t len = 1; !moved && len <= 3 && len < n; ++len) {
            for (std::size_t i : {at, at + 1 >= len ? at + 1 - len : n}) {
                if (i + len <= n && move_run(g, order, i, len, scratch, changed)) {
                    for (std::size_t c : changed) {
                        requeue(c);
                    }
                    requeue(leg);
                    moved = true;
                    break;
                }
            }
        }
        if (!moved && turn_stretches(g, order, at)) {
            // The stretch's ends are where its links changed most.
            requeue(order[at]);
            if (at > 0) {
                requeue(order[at - 1]);
            }
        }
    }
}

// Several beginnings, each improved; the shortest kept (the earliest of
// equals, so the order is the same every time).
std::vector<std::size_t> greedy_route(const std::optional<RoutePoint> &from,
                                      const std::vector<RouteLeg> &legs) {
    const Gaps g(from, legs);
    const std::size_t n = legs.size();
    // More beginnings for fewer pieces: the search costs about the square
    // of the pieces for each.
    const std::size_t beginnings = n <= 40 ? std::min<std::size_t>(n, 8) : n <= 200 ? 8 : 0;
    std::vector<std::size_t> firsts(n);
    std::iota(firsts.begin(), firsts.end(), 0);
    std::stable_sort(firsts.begin(), firsts.end(),
                     [&](std::size_t a, std::size_t b) { return g.first(a) < g.first(b); });
    firsts.resize(std::min(n, beginnings));
    std::vector<std::size_t> best = improved_route(g, n);
    double shortest = g.travel(best);
    for (std::size_t first : firsts) {
        std::vector<std::size_t> order = improved_route(g, first);
        const double d = g.travel(order);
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
        // Fewer pieces settle sooner; each shake is shortened only near
        // its cuts, which finds as short routes as weighing every move.
        const int kicks = n < 13 ? 20 : 40;
        std::vector<std::size_t> shaken;
        for (int kick = 0; kick < kicks; ++kick) {
            // Three cuts: A B C D becomes A C B D.
            std::size_t cut[3] = {1 + next(n - 1), 1 + next(n - 1), 1 + next(n - 1)};
            std::sort(cut, cut + 3);
            if (cut[0] == cut[1] || cut[1] == cut[2]) {
                continue;
            }
            shaken.assign(best.begin(), best.begin() + static_cast<long>(cut[0]));
            shaken.insert(shaken.end(), best.begin() + static_cast<long>(cut[1]),
                          best.begin() + static_cast<long>(cut[2]));
            shaken.insert(shaken.end(), best.begin() + static_cast<long>(cut[0]),
                          best.begin() + static_cast<long>(cut[1]));
            shaken.insert(shaken.end(), best.begin() + static_cast<long>(cut[2]), best.end());
            // Shortened where its links changed: at both ends of A, B and C.
            improve_near(g, shaken,
                         {best[cut[0] - 1], best[cut[0]], best[cut[1] - 1], best[cut[1]],
                          best[cut[2] - 1], best[cut[2]]});
            const double d = g.travel(shaken);
            if (d + 1e-9 < shortest) {
                best.swap(shaken);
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
    return nearest_from(Gaps(from, legs), legs.size());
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
