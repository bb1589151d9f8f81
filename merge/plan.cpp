#include "merge/plan.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <numeric>
#include <optional>

#include "merge/jumps.h"
#include "merge/route.h"
#include "merge/supersequence.h"
#include "merge/writer.h"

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
        for (std::size_t u = 0; u < units.size(); ++u) {
            const std::size_t pos = s / stride[u] % (units[u].size() + 1);
            if (pos < units[u].size() &&
                std::find(heads.begin(), heads.end(), units[u][pos]) == heads.end()) {
                heads.push_back(units[u][pos]);
            }
        }
        for (int c : heads) {
            std::size_t t = s;
            for (std::size_t u = 0; u < units.size(); ++u) {
                const std::size_t pos = s / stride[u] % (units[u].size() + 1);
                if (pos < units[u].size() && units[u][pos] == c) {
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

// A colour a block is sewn in: the palette entry the machine shows, and the
// thread the design asked for where the palette was full. Blocks gather
// only when both agree.
struct Key {
    int index;
    bool wanted;
    WantedColour want; // its entry and thread, where wanted
};

struct Block {
    std::uint64_t first, end; // its records, after its leading colour change
    int key;
    std::size_t design;
    bool starts_with_stitch = false;
    std::int32_t first_x = 0, first_y = 0, last_x = 0, last_y = 0;
    std::uint32_t changes = 0; // its stops
    bool follows = false;      // it comes right after the design's block before
    // Its jumps to cut after its first stitch, where that stitch and its
    // last are, and whether it begins or ends with a move.
    JumpTally inner{};
    bool lead_jump = false;
    std::int32_t stitch_x = 0, stitch_y = 0; // its first stitch
};

struct Plan {
    std::vector<Key> keys;
    std::vector<Block> blocks;
    const std::vector<WantedColour> *wanted;

    int key_of(int index, const WantedColour *want) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const Key &key = keys[k];
            if (key.index == index && key.wanted == (want != nullptr) &&
                (want == nullptr || same_colour(key.want.entry, want->entry))) {
                return static_cast<int>(k);
            }
        }
        keys.push_back(Key{index, want != nullptr, want ? *want : WantedColour{}});
        return static_cast<int>(keys.size() - 1);
    }

    const WantedColour *wanted_at(std::uint64_t record) const {
        auto it =
            std::lower_bound(wanted->begin(), wanted->end(), record,
                             [](const WantedColour &w, std::uint64_t r) { return w.record < r; });
        return it != wanted->end() && it->record == record ? &*it : nullptr;
    }
};

// Calls visit(at, record) for the staged records from `first` up to `end`,
// read back a block at a time, until it returns false; false when they
// cannot be read back.
template <class Visit>
bool each_staged(Run &run, std::uint64_t first, std::uint64_t end, Visit visit) {
    if (run.staged_buffer == nullptr) {
        run.staged_buffer.reset(new unsigned char[io_block_size]);
    }
    unsigned char *buf = run.staged_buffer.get();
    constexpr std::size_t per_read = io_block_size / pcs::record_size;
    for (std::uint64_t at = first; at < end;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(per_read, end - at));
        if (read_staged(run, at, buf, want) != want) {
            return false;
        }
        for (std::size_t k = 0; k < want; ++k, ++at) {
            if (!visit(at, decode_record(buf + k * pcs::record_size))) {
                return true;
            }
        }
    }
    return true;
}

// Splits the staged records into colour blocks: a new one at each design
// and at each change to another colour; a change to the same colour stays
// inside its block as the stop it is.
bool find_blocks(Run &run, Plan &plan, std::uint64_t records) {
    const std::vector<MergedDesign> &designs = run.merged;
    if (designs.empty()) {
        return records == 0;
    }
    std::size_t design = 0;
    int key = plan.key_of(0, nullptr);
    bool open = false, sewn = false;
    Block block{};
    auto close = [&](std::uint64_t at) {
        if (open) {
            block.end = at;
            plan.blocks.push_back(block);
            open = false;
        }
    };
    const bool read = each_staged(run, 0, records, [&](std::uint64_t at, const StitchRecord &r) {
        while (design + 1 < designs.size() && designs[design + 1].first_record <= at) {
            ++design;
        }
        if (at == designs[design].first_record) {
            close(at);
            block = Block{at, at, key, design, false, 0, 0, 0, 0, 0, false};
            open = true;
            sewn = false;
        }
        if (r.command == pcs::command_colour_change) {
            const int changed = plan.key_of(r.x, plan.wanted_at(at));
            if (!sewn) {
                block.key = changed;
                block.first = at + 1;
            } else if (changed != key) {
                close(at);
                block = Block{at + 1, at + 1, changed, design, false, 0, 0, 0, 0, 0, true};
                open = true;
                sewn = false;
            } else {
                ++block.changes;
            }
            key = changed;
            return true;
        }
        if (!sewn) {
            block.starts_with_stitch = r.command != pcs::command_jump;
            block.first_x = r.x;
            block.first_y = r.y;
            sewn = true;
        }
        block.last_x = r.x;
        block.last_y = r.y;
        if (r.command == pcs::command_jump) {
            block.lead_jump = block.lead_jump || !block.inner.sewn;
        } else if (!block.inner.sewn) {
            block.stitch_x = r.x;
            block.stitch_y = r.y;
        }
        block.inner.record(r);
        return true;
    });
    close(records);
    return read;
}

// Designs whose boxes overlap are one unit, sewn in the plain order: a
// design laid over another must stay over it.
std::vector<std::size_t> units_of(const std::vector<MergedDesign> &designs) {
    std::vector<std::size_t> parent(designs.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](std::size_t d) {
        while (parent[d] != d) {
            d = parent[d] = parent[parent[d]];
        }
        return d;
    };
    // A sweep from left to right: each box is compared only with the boxes
    // still open where it begins, about a column of a row layout.
    std::vector<std::size_t> by_left(designs.size());
    std::iota(by_left.begin(), by_left.end(), 0);
    std::stable_sort(by_left.begin(), by_left.end(), [&](std::size_t a, std::size_t b) {
        return designs[a].box.min_x < designs[b].box.min_x;
    });
    std::vector<std::size_t> open;
    for (std::size_t b : by_left) {
        const BoundingBox &q = designs[b].box;
        for (std::size_t k = 0; k < open.size();) {
            const BoundingBox &p = designs[open[k]].box;
            if (p.max_x <= q.min_x) {
                // Ends before this box, and so before every later one.
                open[k] = open.back();
                open.pop_back();
                continue;
            }
            if (p.min_x < q.max_x && p.min_y < q.max_y && q.min_y < p.max_y) {
                parent[root(b)] = root(open[k]);
            }
            ++k;
        }
        open.push_back(b);
    }
    // Numbered by their first design.
    std::vector<std::size_t> unit(designs.size()), number(designs.size(), SIZE_MAX);
    std::size_t next = 0;
    for (std::size_t d = 0; d < designs.size(); ++d) {
        const std::size_t r = root(d);
        if (number[r] == SIZE_MAX) {
            number[r] = next++;
        }
        unit[d] = number[r];
    }
    return unit;
}

// What sewing the blocks in this order writes: colour changes, and stitch
// records with the jumps that reach each moved block.
struct Cost {
    std::uint64_t changes = 0, stitches = 0;
    JumpTally jumps; // the jumps to cut
};

// The first block sews from where the machine starts, as in the plain
// merge; one that goes on from the block its design sewed before it starts
// as the design has it; any other that starts with a stitch elsewhere is
// reached by a jump.
bool jump_needed(const Block &b, const Block *before, std::int32_t x, std::int32_t y) {
    if (before == nullptr || (b.follows && before == &b - 1)) {
        return false;
    }
    return b.starts_with_stitch && (b.first_x != x || b.first_y != y);
}

Cost cost_of(const Plan &plan, const std::vector<std::size_t> &sequence, std::uint64_t stitches) {
    Cost c;
    c.stitches = stitches;
    int key = 0;
    const Block *before = nullptr;
    std::int32_t x = 0, y = 0;
    for (std::size_t b : sequence) {
        const Block &block = plan.blocks[b];
        // Selecting the first block's thread is no thread change.
        c.changes += (before != nullptr && block.key != key) + block.changes;
        const bool jump = jump_needed(block, before, x, y);
        c.stitches += jump;
        // The move into the block, and its own jumps.
        JumpTally &t = c.jumps;
        if (block.lead_jump || jump) {
            t.jump();
        }
        if (block.inner.sewn) {
            t.stitch(block.stitch_x, block.stitch_y);
            t.count += block.inner.count;
            t.length += block.inner.length;
            t.x = block.inner.x;
            t.y = block.inner.y;
            t.moving = block.inner.moving;
        }
        key = block.key;
        x = block.last_x;
        y = block.last_y;
        before = &block;
    }
    return c;
}

// The blocks in the colour order, each colour's pieces by the shortest route
// (`quick`: by the nearest piece each time).
std::vector<std::size_t>
route_through(bool quick, const Plan &plan, const std::vector<std::vector<int>> &colours,
              const std::vector<std::vector<std::vector<std::size_t>>> &elements,
              const std::vector<int> &order) {
    const std::size_t units = colours.size();
    std::vector<std::size_t> at(units, 0), sequence;
    // Each colour's pieces, one per unit that sews it next, in the order
    // whose moves between them are shortest, from where the last one ended;
    // the first piece of the file is sewn where the machine starts.
    std::optional<RoutePoint> needle;
    for (int c : order) {
        std::vector<const std::vector<std::size_t> *> pieces;
        std::vector<RouteLeg> legs;
        for (std::size_t u = 0; u < units; ++u) {
            if (at[u] < colours[u].size() && colours[u][at[u]] == c) {
                const std::vector<std::size_t> &piece = elements[u][at[u]];
                const Block &first = plan.blocks[piece.front()];
                const Block &last = plan.blocks[piece.back()];
                pieces.push_back(&piece);
                legs.push_back(
                    RouteLeg{{first.first_x, first.first_y}, {last.last_x, last.last_y}});
                ++at[u];
            }
        }
        for (std::size_t k : quick ? nearest_route(needle, legs) : shortest_route(needle, legs)) {
            for (std::size_t b : *pieces[k]) {
                sequence.push_back(b);
            }
            needle = legs[k].end;
        }
    }
    return sequence;
}

// The blocks in sewing order: colour by colour, each unit's blocks of a
// colour in the order the unit has them.
std::vector<std::size_t> planned_order(Run &run, const Plan &plan) {
    const std::vector<std::size_t> unit = units_of(run.merged);
    const std::size_t units = unit.empty() ? 0 : *std::max_element(unit.begin(), unit.end()) + 1;
    // Each unit's colours, one element per stretch of blocks of one colour.
    std::vector<std::vector<int>> colours(units);
    std::vector<std::vector<std::vector<std::size_t>>> elements(units);
    for (std::size_t b = 0; b < plan.blocks.size(); ++b) {
        const std::size_t u = unit[plan.blocks[b].design];
        if (colours[u].empty() || colours[u].back() != plan.blocks[b].key) {
            colours[u].push_back(plan.blocks[b].key);
            elements[u].emplace_back();
        }
        elements[u].back().push_back(b);
    }
    // Of the orders with the fewest changes, the one with the shortest jumps.
    Cost best_cost;
    const std::vector<std::vector<int>> orders = colour_orders(colours, 0);
    std::size_t fewest = SIZE_MAX;
    for (const std::vector<int> &order : orders) {
        fewest = std::min(fewest, colour_changes_in(order, 0));
    }
    // Weighed by a quick route, then the one chosen routed with care.
    const std::vector<int> *chosen = nullptr;
    for (const std::vector<int> &order : orders) {
        if (colour_changes_in(order, 0) > fewest) {
            continue;
        }
        const std::vector<std::size_t> sequence =
            route_through(true, plan, colours, elements, order);
        const Cost c = cost_of(plan, sequence, 0);
        if (chosen == nullptr || c.changes < best_cost.changes ||
            (c.changes == best_cost.changes && c.jumps.length < best_cost.jumps.length)) {
            chosen = &order;
            best_cost = c;
        }
    }
    return route_through(false, plan, colours, elements, *chosen);
}

bool sew(Run &run, const Plan &plan, const std::vector<std::size_t> &sequence) {
    OutputState &out = run.output;
    int key = 0;
    const Block *before = nullptr;
    for (std::size_t b : sequence) {
        const Block &block = plan.blocks[b];
        RecordSpan span{records_written(out), 0, block.design};
        if (block.key != key) {
            const Key &k = plan.keys[static_cast<std::size_t>(block.key)];
            if (k.wanted) {
                out.wanted.push_back(
                    WantedColour{records_written(out), k.want.entry, k.want.thread});
            }
            use_color(run, k.index, Change::always);
            out.substitute_in_force = k.wanted;
            key = block.key;
        }
        if (jump_needed(block, before, out.needle_x, out.needle_y)) {
            write_stitch(run, block.first_x, block.first_y, pcs::command_jump);
        }
        const bool read =
            each_staged(run, block.first, block.end, [&](std::uint64_t at, const StitchRecord &r) {
                if (r.command == pcs::command_colour_change) {
                    if (const WantedColour *w = plan.wanted_at(at)) {
                        out.wanted.push_back(
                            WantedColour{records_written(out), w->entry, w->thread});
                    }
                    use_color(run, r.x, Change::always);
                } else {
                    write_stitch_fast(run, r.x, r.y, r.command);
                }
                return !out.failed;
            });
        if (!read) {
            return false;
        }
        out.needle_x = block.last_x;
        out.needle_y = block.last_y;
        span.end = records_written(out);
        out.spans.push_back(span);
        before = &block;
        if (out.failed) {
            return false;
        }
    }
    return true;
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
    std::vector<int> exact;
    if (exact_order(units, initial, exact_state_limit, &exact) >= 0) {
        return {exact};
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

bool sew_in_planned_order(Run &run) {
    OutputState &out = run.output;
    if (!out.open || !out.staged) {
        return !out.failed;
    }
    const std::uint64_t records = records_written(out);
    const std::uint64_t plain_changes = thread_changes(out);
    const std::uint64_t plain_stitches = static_cast<std::uint64_t>(out.stitch_count);
    const std::vector<WantedColour> staged_wanted = std::move(out.wanted);
    if (!unstage_output(run)) {
        return false;
    }
    Plan plan;
    plan.wanted = &staged_wanted;
    if (!find_blocks(run, plan, records)) {
        report(run.console, "Cannot create file: %s\n", out.name);
        out.failed = true;
        return false;
    }
    std::vector<std::size_t> sequence = planned_order(run, plan);
    std::vector<std::size_t> given(plan.blocks.size());
    std::iota(given.begin(), given.end(), 0);
    const Cost plain = cost_of(plan, given, plain_stitches);
    const Cost sorted = cost_of(plan, sequence, plain_stitches);
    // Sewn as the plain merge sews it when sorting gains too little: its
    // jumps would only add threads to cut.
    const bool long_jumps =
        sorted.jumps.length > 3 * plain.jumps.length && sorted.changes + 1 >= plain_changes;
    const char *kept_plain =
        sorted.stitches > pcs::stitch_limit ? "its jumps would take it past 65535 stitches"
        : sorted.changes >= plain_changes   ? "sorting saves no thread change"
        : long_jumps ? "its jumps would be more than 3 times as long, for one thread change"
                     : nullptr;
    if (kept_plain != nullptr) {
        sequence = given;
    }
    if (!sew(run, plan, sequence)) {
        if (!out.failed) {
            report(run.console, "Cannot create file: %s\n", out.name);
            out.failed = true;
        }
        return false;
    }
    run.sort_counts.push_back(Run::SortCount{thread_changes(out), plain_changes, out.hoop,
                                             kept_plain, (kept_plain ? plain : sorted).jumps.length,
                                             plain.jumps.length});
    return true;
}
