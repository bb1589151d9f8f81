#include "plan/colour_order.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <numeric>

#include "plan/supersequence.h"

namespace {

// Units few and short enough for the exact search: the states it visits.
constexpr std::size_t exact_state_limit = 1 << 16;

// Each step takes one colour and moves on every unit whose next colour it
// is: taking it for fewer units never gives a shorter order. As no unit has
// a colour twice in a row, every step after the first changes colour.
long exact_order(const std::vector<std::vector<int>> &units, int initial, std::size_t limit,
                 std::vector<int> *order) {
    std::vector<std::size_t> stride(units.size());
    std::size_t states = 1;
    for (std::size_t u = 0; u < units.size(); ++u) {
        stride[u] = states;
        const std::size_t radix = units[u].size() + 1;
        if (states > limit / radix) {
            return -1;
        }
        states *= radix;
    }
    std::size_t goal = 0;
    for (std::size_t u = 0; u < units.size(); ++u) {
        goal += units[u].size() * stride[u];
    }
    constexpr std::uint32_t unseen = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> dist(states, unseen), parent(states, 0);
    std::vector<int> taken(states, 0);
    std::vector<bool> done(states, false);
    std::deque<std::size_t> queue{0};
    dist[0] = 0;
    std::vector<int> heads;
    // Each unit's next colour in the state at hand (-1: done), found once.
    std::vector<int> next(units.size());
    while (!queue.empty()) {
        const std::size_t s = queue.front();
        queue.pop_front();
        if (done[s]) {
            continue;
        }
        done[s] = true;
        if (s == goal) {
            break;
        }
        heads.clear();
        std::size_t rest = s;
        for (std::size_t u = 0; u < units.size(); ++u) {
            const std::size_t radix = units[u].size() + 1;
            const std::size_t pos = rest % radix;
            rest /= radix;
            next[u] = pos < units[u].size() ? units[u][pos] : -1;
            if (next[u] >= 0 && std::find(heads.begin(), heads.end(), next[u]) == heads.end()) {
                heads.push_back(next[u]);
            }
        }
        for (int c : heads) {
            std::size_t t = s;
            for (std::size_t u = 0; u < units.size(); ++u) {
                if (next[u] == c) {
                    t += stride[u];
                }
            }
            const std::uint32_t w = (s == 0 && c == initial) ? 0 : 1;
            if (dist[s] + w < dist[t]) {
                dist[t] = dist[s] + w;
                parent[t] = static_cast<std::uint32_t>(s);
                taken[t] = c;
                if (w == 0) {
                    queue.push_front(t);
                } else {
                    queue.push_back(t);
                }
            }
        }
    }
    if (order != nullptr) {
        order->clear();
        for (std::size_t s = goal; s != 0; s = parent[s]) {
            order->push_back(taken[s]);
        }
        std::reverse(order->begin(), order->end());
    }
    return static_cast<long>(dist[goal]);
}

// Beyond the exact search, while the units are few enough: the best orders
// so far, a fixed number of them, each step taking every colour that comes
// next for some unit, ranked by the changes so far and the most any unit
// has left (no order can take fewer steps). Each keeps only its last step
// and the one it came from, so that a long order is never copied.
constexpr std::size_t beam_width = 256;
constexpr std::size_t beam_work_limit = std::size_t{1} << 26; // width, units, blocks

struct Partial {
    std::vector<std::uint32_t> at;
    std::size_t step; // its last step in the history; 0 for none
    std::size_t cost, left;
    std::size_t done = 0; // blocks sewn in all
};

// `by_progress`: among orders as good so far, those that have sewn more
// blocks first, which lets the beam keep the orders that gather.
std::vector<int> beam_order(const std::vector<std::vector<int>> &units, int initial,
                            bool by_progress) {
    // Each step taken: its colour and the step before it.
    std::vector<std::pair<int, std::size_t>> history{{0, 0}};
    std::vector<Partial> beam{Partial{std::vector<std::uint32_t>(units.size(), 0), 0, 0, 0}};
    std::vector<Partial> next;
    std::vector<int> heads;
    const auto order_of = [&](std::size_t step) {
        std::vector<int> order;
        for (; step != 0; step = history[step].second) {
            order.push_back(history[step].first);
        }
        std::reverse(order.begin(), order.end());
        return order;
    };
    for (;;) {
        next.clear();
        for (const Partial &p : beam) {
            heads.clear();
            for (std::size_t u = 0; u < units.size(); ++u) {
                if (p.at[u] < units[u].size() &&
                    std::find(heads.begin(), heads.end(), units[u][p.at[u]]) == heads.end()) {
                    heads.push_back(units[u][p.at[u]]);
                }
            }
            if (heads.empty()) {
                return order_of(p.step); // the beam is ranked: the first done is the best
            }
            for (int c : heads) {
                Partial q{p.at, history.size(), p.cost, 0, p.done};
                for (std::size_t u = 0; u < units.size(); ++u) {
                    if (q.at[u] < units[u].size() && units[u][q.at[u]] == c) {
                        ++q.at[u];
                        ++q.done;
                    }
                    q.left = std::max<std::size_t>(q.left, units[u].size() - q.at[u]);
                }
                q.cost += !(p.step == 0 && c == initial);
                history.emplace_back(c, p.step);
                next.push_back(std::move(q));
            }
        }
        std::sort(next.begin(), next.end(), [](const Partial &a, const Partial &b) {
            return a.cost + a.left != b.cost + b.left ? a.cost + a.left < b.cost + b.left
                                                      : a.at < b.at;
        });
        // The same positions reached twice: keep the cheaper.
        next.erase(std::unique(next.begin(), next.end(),
                               [](const Partial &a, const Partial &b) { return a.at == b.at; }),
                   next.end());
        std::stable_sort(next.begin(), next.end(), [&](const Partial &a, const Partial &b) {
            if (a.cost + a.left != b.cost + b.left) {
                return a.cost + a.left < b.cost + b.left;
            }
            return by_progress && a.done > b.done;
        });
        if (next.size() > beam_width) {
            next.resize(beam_width);
        }
        beam.swap(next);
    }
}

} // namespace

std::size_t colour_changes_in(const std::vector<int> &order, int initial) {
    std::size_t changes = 0;
    for (int c : order) {
        changes += c != initial;
        initial = c;
    }
    return changes;
}

long fewest_colour_changes(const std::vector<std::vector<int>> &units, int initial,
                           std::size_t state_limit) {
    return exact_order(units, initial, state_limit, nullptr);
}

std::vector<int> greedy_colour_order(const std::vector<std::vector<int>> &units, int initial) {
    std::vector<std::size_t> at(units.size(), 0);
    std::vector<int> order;
    std::vector<std::pair<int, std::size_t>> counts; // colour, units it comes next for
    int current = initial;
    for (;;) {
        counts.clear();
        for (std::size_t u = 0; u < units.size(); ++u) {
            if (at[u] == units[u].size()) {
                continue;
            }
            const int c = units[u][at[u]];
            // A unit with more left to sew weighs more: it is what makes
            // the order long.
            const std::size_t weight = units[u].size() - at[u];
            auto it = std::find_if(counts.begin(), counts.end(),
                                   [c](const auto &p) { return p.first == c; });
            if (it == counts.end()) {
                counts.emplace_back(c, weight);
            } else {
                it->second += weight;
            }
        }
        if (counts.empty()) {
            return order;
        }
        // The most units; on a tie the colour in force, then the first met.
        auto best = counts.begin();
        for (auto it = counts.begin(); it != counts.end(); ++it) {
            if (it->second > best->second ||
                (it->second == best->second && it->first == current && best->first != current)) {
                best = it;
            }
        }
        const int c = best->first;
        for (std::size_t u = 0; u < units.size(); ++u) {
            if (at[u] < units[u].size() && units[u][at[u]] == c) {
                ++at[u];
            }
        }
        order.push_back(c);
        current = c;
    }
}

std::vector<std::vector<int>> colour_orders(const std::vector<std::vector<int>> &units,
                                            int initial) {
    // Units that sew the same colours always move on together, so the
    // exact search needs each sequence once: copies of a design cost it
    // nothing.
    std::vector<std::size_t> by_colours(units.size());
    std::iota(by_colours.begin(), by_colours.end(), 0);
    std::stable_sort(by_colours.begin(), by_colours.end(),
                     [&](std::size_t a, std::size_t b) { return units[a] < units[b]; });
    std::vector<bool> first_of_kind(units.size(), false);
    for (std::size_t k = 0; k < by_colours.size(); ++k) {
        first_of_kind[by_colours[k]] = k == 0 || units[by_colours[k]] != units[by_colours[k - 1]];
    }
    std::vector<std::vector<int>> distinct;
    for (std::size_t u = 0; u < units.size(); ++u) {
        if (first_of_kind[u]) {
            distinct.push_back(units[u]);
        }
    }
    std::vector<int> exact;
    if (exact_order(distinct, initial, exact_state_limit, &exact) >= 0) {
        if (distinct.size() == units.size()) {
            return {exact};
        }
        // Orders as short may differ in their moves: the step-by-step
        // order, weighing every unit, is weighed beside it.
        return {exact, greedy_colour_order(units, initial)};
    }
    std::vector<std::vector<int>> found{greedy_colour_order(units, initial)};
    if (units.size() == 2) {
        // Two long units: exactly, by their longest common subsequence.
        found.push_back(shortest_supersequence(units[0], units[1]));
        return found;
    }
    std::size_t blocks = 0;
    for (const std::vector<int> &u : units) {
        blocks += u.size();
    }
    if (units.size() * blocks <= beam_work_limit / beam_width) {
        found.push_back(beam_order(units, initial, false));
        found.push_back(beam_order(units, initial, true));
    }
    return found;
}

std::vector<int> colour_order(const std::vector<std::vector<int>> &units, int initial) {
    std::vector<std::vector<int>> found = colour_orders(units, initial);
    std::size_t best = 0;
    for (std::size_t k = 1; k < found.size(); ++k) {
        if (colour_changes_in(found[k], initial) < colour_changes_in(found[best], initial)) {
            best = k;
        }
    }
    return std::move(found[best]);
}
