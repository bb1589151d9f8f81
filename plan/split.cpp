#include "plan/split.h"

#include "plan/ties.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Each window reaches this far over a line, so two neighbours share a band twice as wide around
// it.
constexpr std::int64_t margin = split_overlap / 2;
bool is_change(const StitchRecord &r) {
    return r.command == pcs::command_colour_change;
}

// The grid's lines and the cells they make, counted from the lower left.
struct Grid {
    BoundingBox box;
    // Both must ascend, since index_along and crossings search them by halves.
    std::vector<std::int64_t> xs, ys;
    int columns() const { return static_cast<int>(xs.size()) + 1; }
    int rows() const { return static_cast<int>(ys.size()) + 1; }
    static int index_along(const std::vector<std::int64_t> &cuts, std::int64_t v) {
        // Counts the lines strictly below v: with lines at 100 and 200, 100 gives 0, 101 gives 1
        // and 201 gives 2. A point outside the box falls to an outermost cell.
        return static_cast<int>(std::lower_bound(cuts.begin(), cuts.end(), v) - cuts.begin());
    }
    // A point on a line belongs to the cell below or to the left of it.
    int cell_of(std::int64_t x, std::int64_t y) const {
        return index_along(ys, y) * columns() + index_along(xs, x);
    }
    std::int64_t edge(const std::vector<std::int64_t> &cuts, int i, std::int64_t low,
                      std::int64_t high) const {
        // n lines have edges 0 to n + 1: with two lines, 0 is low, 1 and 2 are the lines and 3 is
        // high. Zero must be ruled out before cuts[i - 1] is read.
        return i == 0 ? low : i > static_cast<int>(cuts.size()) ? high : cuts[i - 1];
    }
    BoundingBox region(int cell) const {
        const int i = cell % columns(), j = cell / columns();
        return BoundingBox{static_cast<std::int32_t>(edge(xs, i, box.min_x, box.max_x)),
                           static_cast<std::int32_t>(edge(ys, j, box.min_y, box.max_y)),
                           static_cast<std::int32_t>(edge(xs, i + 1, box.min_x, box.max_x)),
                           static_cast<std::int32_t>(edge(ys, j + 1, box.min_y, box.max_y))};
    }
    BoundingBox window(int cell) const {
        const int i = cell % columns(), j = cell / columns();
        BoundingBox w = region(cell);
        // Only a side with a neighbour is widened; the outer sides stay on the design's box.
        w.min_x -= i > 0 ? margin : 0;
        w.max_x += i + 1 < columns() ? margin : 0;
        w.min_y -= j > 0 ? margin : 0;
        w.max_y += j + 1 < rows() ? margin : 0;
        return w;
    }
};

bool holds(const BoundingBox &outer, const BoundingBox &inner) {
    // Touching an edge still counts as inside.
    return inner.min_x >= outer.min_x && inner.max_x <= outer.max_x && inner.min_y >= outer.min_y &&
           inner.max_y <= outer.max_y;
}

// A point of a piece: a record of the design, or one the cut made.
struct Point {
    std::int32_t x, y;
    unsigned char command;
};

// What the walk hands on: a colour change, or a run (or a piece of one)
// that one cell sews, with whether it was cut at its start and its end.
struct Piece {
    int cell;
    std::vector<Point> points;
    bool cut_start = false, cut_end = false;
};

Point between(const Point &a, const Point &b, double t) {
    // The difference is taken in double, as that of two 32-bit coordinates could overflow. The new
    // point is a stitch even where a is a jump.
    return Point{static_cast<std::int32_t>(std::llround(a.x + (double(b.x) - a.x) * t)),
                 static_cast<std::int32_t>(std::llround(a.y + (double(b.y) - a.y) * t)),
                 pcs::command_stitch};
}

// Where the segment from a to b crosses the grid's lines, as fractions of it.
void crossings(const Grid &g, const Point &a, const Point &b, std::vector<double> &out) {
    out.clear();
    const auto along = [&](const std::vector<std::int64_t> &cuts, std::int64_t u, std::int64_t v) {
        const std::int64_t lo = std::min(u, v), hi = std::max(u, v);
        // A line through either end is no crossing. So u == v finds none, and v - u is never zero
        // in the division. Fractions follow the direction of sewing: from 100 to 0, a line at 40
        // gives 0.6.
        for (auto it = std::upper_bound(cuts.begin(), cuts.end(), lo); it != cuts.end() && *it < hi;
             ++it) {
            out.push_back(double(*it - u) / double(v - u));
        }
    };
    along(g.xs, a.x, b.x);
    along(g.ys, a.y, b.y);
    // Brings both axes, and lines met from high to low, into sewing order. A segment through a
    // corner of the grid can give one fraction twice; walk skips the second.
    std::sort(out.begin(), out.end());
}

// Walks the design's runs in order: a run is a jump or the first record
// after a colour change and the stitches after it. A run the window of one
// cell holds whole goes to that cell whole; any other is cut where it
// passes from cell to cell.
template <class OnChange, class OnPiece>
void walk(const std::vector<StitchRecord> &records, const Grid &g, OnChange on_change,
          OnPiece on_piece) {
    std::vector<double> ts;
    std::vector<Point> run;
    // Where the needle stands after the records walked: a run that begins
    // with a stitch (after a colour change) sews from there, and that
    // stitch is the run's as much as the rest.
    bool placed = false;
    Point needle{0, 0, pcs::command_jump};
    std::size_t i = 0;
    while (i < records.size()) {
        if (is_change(records[i])) {
            on_change(records[i].x);
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < records.size() && !is_change(records[end]) &&
               records[end].command != pcs::command_jump) {
            ++end;
        }
        run.clear();
        if (placed && records[i].command != pcs::command_jump &&
            (records[i].x != needle.x || records[i].y != needle.y)) {
            run.push_back(Point{needle.x, needle.y, pcs::command_jump});
        }
        for (std::size_t k = i; k < end; ++k) {
            run.push_back(Point{records[k].x, records[k].y, records[k].command});
        }
        needle = run.back();
        placed = true;
        i = end;
        BoundingBox box{run[0].x, run[0].y, run[0].x, run[0].y};
        for (const Point &pt : run) {
            take_in(box, BoundingBox{pt.x, pt.y, pt.x, pt.y});
        }
        int home = g.cell_of(run[0].x, run[0].y);
        bool whole = holds(g.window(home), box);
        for (int c = 0; !whole && c < g.columns() * g.rows(); ++c) {
            if (holds(g.window(c), box)) {
                home = c;
                whole = true;
            }
        }
        if (whole) {
            on_piece(Piece{home, run, false, false});
            continue;
        }
        Piece p{home, {run[0]}, false, false};
        for (std::size_t k = 1; k < run.size(); ++k) {
            const Point a = run[k - 1], b = run[k];
            crossings(g, a, b, ts);
            double from = 0, before = 0;
            ts.push_back(1.0);
            // The overlap past a cut, as a share of this stitch.
            const double length = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
            const double reach = length > 0 ? seam_overlap / length : 0;
            for (double t : ts) {
                if (t <= from) {
                    continue;
                }
                const Point mid = between(a, b, (from + t) / 2);
                const int cell = g.cell_of(mid.x, mid.y);
                const Point at = from == 0 ? a : between(a, b, from);
                const bool only_at =
                    p.points.size() == 1 && p.points[0].x == at.x && p.points[0].y == at.y;
                if (cell != p.cell && only_at) {
                    // Cut where the piece begins: it is the next cell's.
                    p.cell = cell;
                } else if (cell != p.cell) {
                    // Each side sews on past the line, no further than the
                    // stitch's next crossing or back than its last.
                    const Point past = from == 0 ? at : between(a, b, std::min(t, from + reach));
                    const Point back =
                        from == 0 ? at : between(a, b, std::max(before, from - reach));
                    if (p.points.back().x != past.x || p.points.back().y != past.y) {
                        p.points.push_back(past);
                    }
                    p.cut_end = true;
                    on_piece(p);
                    p = Piece{cell, {back}, true, false};
                }
                before = from;
                from = t;
            }
            p.points.push_back(b);
        }
        on_piece(p);
    }
}

// The two crosses of the band between cells a and b, which share an edge:
// on the line between them, on bare fabric where the band has room (no
// stitch of the design within `mark_clearance` of a cross's arms, so that
// each can be seen and pulled out, and no later part sews over it), as far
// apart along the line as the band allows; where it has none, at its
// quarters.
std::vector<Mark> band_marks(const Grid &g, int a, int b,
                             const std::vector<StitchRecord> &records) {
    const BoundingBox wa = g.window(a), wb = g.window(b);
    const bool side_by_side = a / g.columns() == b / g.columns();
    const std::int64_t half = mark_size / 2, reach = half + mark_clearance;
    // The line, and the stretch of it the band covers.
    std::int64_t line = 0, lo = 0, hi = 0;
    if (side_by_side) {
        line = g.xs[static_cast<std::size_t>(std::min(a, b) % g.columns())];
        lo = std::max(wa.min_y, wb.min_y);
        hi = std::min(wa.max_y, wb.max_y);
    } else {
        line = g.ys[static_cast<std::size_t>(std::min(a, b) / g.columns())];
        lo = std::max(wa.min_x, wb.min_x);
        hi = std::min(wa.max_x, wb.max_x);
    }
    // Across the line (u) and along it (v).
    const auto across = [&](const StitchRecord &r) -> std::int64_t {
        return side_by_side ? r.x : r.y;
    };
    const auto along = [&](const StitchRecord &r) -> std::int64_t {
        return side_by_side ? r.y : r.x;
    };
    // Where along the line a cross's middle would come too near a stitch:
    // each stitch that passes within reach of the line blocks the stretch
    // its part near the line spans, widened by the reach.
    std::vector<std::pair<std::int64_t, std::int64_t>> blocked;
    bool placed = false;
    StitchRecord at{};
    for (const StitchRecord &r : records) {
        if (r.command == pcs::command_colour_change) {
            continue;
        }
        if (placed && r.command != pcs::command_jump) {
            const std::int64_t u0 = across(at), u1 = across(r), v0 = along(at), v1 = along(r);
            const std::int64_t ulo = std::min(u0, u1), uhi = std::max(u0, u1);
            if (uhi >= line - reach && ulo <= line + reach) {
                // The stitch's part within the strip, along the line.
                double t0 = 0, t1 = 1;
                if (u1 != u0) {
                    const double ta = double(line - reach - u0) / double(u1 - u0);
                    const double tb = double(line + reach - u0) / double(u1 - u0);
                    t0 = std::max(0.0, std::min(ta, tb));
                    t1 = std::min(1.0, std::max(ta, tb));
                }
                const double va = v0 + (double(v1) - v0) * t0, vb = v0 + (double(v1) - v0) * t1;
                blocked.emplace_back(
                    static_cast<std::int64_t>(std::floor(std::min(va, vb))) - reach,
                    static_cast<std::int64_t>(std::ceil(std::max(va, vb))) + reach);
            }
        }
        at = r;
        placed = true;
    }
    std::sort(blocked.begin(), blocked.end());
    // The stretches left free for a cross's middle.
    std::vector<std::pair<std::int64_t, std::int64_t>> free;
    std::int64_t from = lo + half;
    for (const auto &[b0, b1] : blocked) {
        if (b0 > from) {
            free.emplace_back(from, std::min(b0 - 1, hi - half));
        }
        from = std::max(from, b1 + 1);
    }
    if (from <= hi - half) {
        free.emplace_back(from, hi - half);
    }
    free.erase(
        std::remove_if(free.begin(), free.end(), [](const auto &f) { return f.second < f.first; }),
        free.end());
    const auto spread = [&](std::int64_t quarter) {
        std::int64_t v = lo + (hi - lo) * quarter / 4;
        if (hi - lo >= mark_size) {
            v = std::clamp(v, lo + half, hi - half);
        }
        return v;
    };
    std::int64_t first = spread(1), last = spread(3);
    if (!free.empty() && free.back().second - free.front().first >= mark_size) {
        first = free.front().first;
        last = free.back().second;
    }
    const auto mark = [&](std::int64_t v) {
        return side_by_side ? Mark{static_cast<std::int32_t>(line), static_cast<std::int32_t>(v)}
                            : Mark{static_cast<std::int32_t>(v), static_cast<std::int32_t>(line)};
    };
    // As the marks were: the upper first beside a vertical line, the left
    // first on a level one.
    return side_by_side ? std::vector<Mark>{mark(last), mark(first)}
                        : std::vector<Mark>{mark(first), mark(last)};
}

// Rebuilt from the plan's own box and lines, so that part_records meets the same cells as
// plan_split.
Grid grid_of(const SplitPlan &plan) {
    return Grid{plan.box, plan.x_cuts, plan.y_cuts};
}

// A part's cell, counted from the lower left as the grid counts them.
int cell_of_part(const SplitPlan &plan, const SplitPart &part) {
    // With 3 rows and 2 columns, the part in row 0, column 1 is cell (3 - 1 - 0) * 2 + 1 = 5.
    return (plan.rows - 1 - part.row) * plan.columns + part.column;
}

void put_cross(std::vector<StitchRecord> &out, const Mark &m) {
    const std::int32_t h = mark_size / 2, q = mark_size / 4;
    const std::int32_t x = m.x, y = m.y;
    // One jump, then a single unbroken thread: left to right, back to the centre, down, and up to
    // the top, where the needle is left.
    out.push_back(StitchRecord{x - h, y, pcs::command_jump});
    for (const auto &[dx, dy] : {std::pair{-q, 0},
                                 {0, 0},
                                 {q, 0},
                                 {h, 0},
                                 {q, 0},
                                 {0, 0},
                                 {0, -q},
                                 {0, -h},
                                 {0, -q},
                                 {0, 0},
                                 {0, q},
                                 {0, h}}) {
        out.push_back(StitchRecord{x + dx, y + dy, pcs::command_stitch});
    }
}

// A piece's tie at its start (into it) or at its end (back along it): the
// tie length along its points; none where the piece is too short for one.
bool tie_of(const std::vector<Point> &points, bool at_end, StitchRecord &tie) {
    const std::size_t n = points.size();
    const auto point = [&](std::size_t k) {
        const Point &p = at_end ? points[n - 1 - k] : points[k];
        return std::pair{p.x, p.y};
    };
    tie.command = pcs::command_stitch;
    return tie_along(n, point, tie.x, tie.y);
}

} // namespace

SplitPlan plan_split(const std::vector<StitchRecord> &records, const BoundingBox &box,
                     const Hoop &hoop, bool search) {
    SplitPlan plan;
    plan.box = box;
    bool x_ok = false, y_ok = false;
    plan.x_cuts = axis_lines(records, true, box.min_x, box.max_x, hoop.width, search, x_ok);
    plan.y_cuts = axis_lines(records, false, box.min_y, box.max_y, hoop.height, search, y_ok);
    if (!x_ok || !y_ok) {
        return SplitPlan{};
    }
    plan.columns = static_cast<int>(plan.x_cuts.size()) + 1;
    plan.rows = static_cast<int>(plan.y_cuts.size()) + 1;
    const Grid g = grid_of(plan);
    const int cells = plan.columns * plan.rows;
    std::vector<bool> sews(static_cast<std::size_t>(cells), false);
    // Each cell's cut runs by the edge they cross: a piece cut at its end is
    // followed by the piece of the cell the run goes on in, cut at its start.
    std::vector<std::array<std::uint32_t, 4>> cut_at(static_cast<std::size_t>(cells), {0, 0, 0, 0});
    const auto edge_of = [&](int cell, int other) {
        const int dc = other % plan.columns - cell % plan.columns;
        const int dr = other / plan.columns - cell / plan.columns;
        // Rows count from the bottom: a row above is the top edge.
        return dc < 0 ? 0 : dc > 0 ? 1 : dr > 0 ? 2 : dr < 0 ? 3 : -1;
    };
    int cut_from = -1;
    walk(
        records, g, [](std::int32_t) {},
        [&](const Piece &p) {
            plan.stitches_cut += p.cut_end ? 1 : 0;
            if (p.cut_start && cut_from >= 0 && cut_from != p.cell) {
                const int a = edge_of(cut_from, p.cell), b = edge_of(p.cell, cut_from);
                if (a >= 0 && b >= 0) {
                    ++cut_at[static_cast<std::size_t>(cut_from)][static_cast<std::size_t>(a)];
                    ++cut_at[static_cast<std::size_t>(p.cell)][static_cast<std::size_t>(b)];
                }
            }
            cut_from = p.cut_end ? p.cell : -1;
            const bool sewn = p.points.size() > 1 || p.points.front().command != pcs::command_jump;
            sews[static_cast<std::size_t>(p.cell)] = sews[static_cast<std::size_t>(p.cell)] || sewn;
        });
    // Row by row from the top, left to right; each part next to one sewn
    // before where one is, so that its crosses have something to fall on.
    const auto order_of = [&](int cell) {
        return (plan.rows - 1 - cell / plan.columns) * plan.columns + cell % plan.columns;
    };
    std::vector<int> pending;
    for (int c = 0; c < cells; ++c) {
        if (sews[static_cast<std::size_t>(c)]) {
            pending.push_back(c);
        }
    }
    std::sort(pending.begin(), pending.end(),
              [&](int a, int b) { return order_of(a) < order_of(b); });
    std::vector<int> part_of(static_cast<std::size_t>(cells), -1);
    const auto neighbours = [&](int a, int b) {
        const int ai = a % plan.columns, aj = a / plan.columns;
        const int bi = b % plan.columns, bj = b / plan.columns;
        return std::abs(ai - bi) + std::abs(aj - bj) == 1;
    };
    while (!pending.empty()) {
        std::size_t pick = 0;
        int parent = -1;
        for (std::size_t k = 0; k < pending.size() && parent < 0; ++k) {
            for (const SplitPart &done : plan.parts) {
                const int cell = cell_of_part(plan, done);
                if (neighbours(cell, pending[k])) {
                    pick = k;
                    parent = part_of[static_cast<std::size_t>(cell)];
                    break;
                }
            }
        }
        const int cell = pending[pick];
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(pick));
        SplitPart part;
        part.column = cell % plan.columns;
        part.row = plan.rows - 1 - cell / plan.columns;
        part.region = g.region(cell);
        part.window = g.window(cell);
        part.parent = parent;
        if (parent >= 0) {
            SplitPart &before = plan.parts[static_cast<std::size_t>(parent)];
            const int before_cell = cell_of_part(plan, before);
            part.first_marks = band_marks(g, before_cell, cell, records);
            before.last_marks.insert(before.last_marks.end(), part.first_marks.begin(),
                                     part.first_marks.end());
        }
        for (std::size_t e = 0; e < 4; ++e) {
            part.cut_at[e] = cut_at[static_cast<std::size_t>(cell)][e];
        }
        part_of[static_cast<std::size_t>(cell)] = static_cast<int>(plan.parts.size());
        plan.parts.push_back(part);
    }
    return plan;
}

std::vector<StitchRecord> part_records(const std::vector<StitchRecord> &records,
                                       const SplitPlan &plan, std::size_t k) {
    std::vector<StitchRecord> out;
    if (k >= plan.parts.size()) {
        return out;
    }
    const SplitPart &part = plan.parts[k];
    const Grid g = grid_of(plan);
    const int cell = cell_of_part(plan, part);
    const auto marks = [&](const std::vector<Mark> &ms) {
        if (ms.empty()) {
            return;
        }
        out.push_back(StitchRecord{mark_thread, 0, pcs::command_colour_change});
        for (const Mark &m : ms) {
            put_cross(out, m);
        }
    };
    if (!part.first_marks.empty()) {
        // Before anything is sewn, the needle over the middle of the first
        // cross and a stop: the person lowers it by hand onto the cross
        // sewn before, and moves the hoop until it meets.
        const Mark &m = part.first_marks.front();
        out.push_back(StitchRecord{mark_thread, 0, pcs::command_colour_change});
        out.push_back(StitchRecord{m.x, m.y, pcs::command_jump});
    }
    marks(part.first_marks);
    const bool began_with_marks = !out.empty();
    // The design's colour, the part's, and whether the design stopped for
    // the same thread while this part was sewing in it.
    std::int32_t design_colour = 0, part_colour = began_with_marks ? mark_thread : 0;
    bool any = began_with_marks, in_block = false, stop = false;
    std::int32_t pending = -2;
    bool needle_known = !out.empty();
    std::int32_t needle_x = out.empty() ? 0 : out.back().x,
                 needle_y = out.empty() ? 0 : out.back().y;
    // A piece that left the part at a line is tied off only once it is
    // known that the part does not go on from there: a run that crosses
    // the line back and forth (a fill's rows) comes back near where it
    // left, and goes on along the line instead, with no tie and no jump.
    bool tie_due = false, due_tied = false;
    StitchRecord due_tie{};
    Point due_end{};
    const auto tie_off = [&] {
        if (tie_due && due_tied) {
            out.push_back(due_tie);
            out.push_back(StitchRecord{due_end.x, due_end.y, pcs::command_stitch});
        }
        tie_due = false;
    };
    // Both ends on one line of the grid, near enough to sew between.
    const auto along_line = [&](const Point &a, const Point &b) {
        // A cut end lies past its line by the overlap, rounded to a unit.
        const auto near = [](std::int64_t u, std::int64_t c) {
            return u - c <= seam_overlap + 1 && c - u <= seam_overlap + 1;
        };
        const auto on = [&](const std::vector<std::int64_t> &cuts, std::int64_t u, std::int64_t v) {
            return std::any_of(cuts.begin(), cuts.end(),
                               [&](std::int64_t c) { return near(u, c) && near(v, c); });
        };
        return (on(plan.x_cuts, a.x, b.x) || on(plan.y_cuts, a.y, b.y)) &&
               std::hypot(double(b.x) - a.x, double(b.y) - a.y) <= longest_seam_step * 2.0;
    };
    walk(
        records, g, [&](std::int32_t colour) { pending = colour; },
        [&](const Piece &p) {
            // Only the last of several changes in a row counts.
            if (pending != -2) {
                if (pending == design_colour && in_block) {
                    stop = true;
                }
                design_colour = pending;
                pending = -2;
                in_block = false;
            }
            if (p.cell != cell) {
                return;
            }
            const bool sews = p.points.size() > 1 || p.points.front().command != pcs::command_jump;
            if (!sews) {
                return;
            }
            if (!any || design_colour != part_colour || stop) {
                tie_off();
                out.push_back(StitchRecord{design_colour, 0, pcs::command_colour_change});
                part_colour = design_colour;
                stop = false;
                in_block = false;
            }
            any = true;
            const Point &start = p.points.front();
            bool goes_on = false;
            if (tie_due && p.cut_start && along_line(due_end, start)) {
                // On from where the part left the line, along it.
                const double d =
                    std::hypot(double(start.x) - due_end.x, double(start.y) - due_end.y);
                if (d < shortest_tie && !out.empty() && out.back().x == due_end.x &&
                    out.back().y == due_end.y) {
                    // Too near for a stitch of its own: the stitch to the
                    // line ends where the part comes back instead.
                    out.back().x = start.x;
                    out.back().y = start.y;
                } else {
                    const int steps =
                        std::max(1, static_cast<int>(std::ceil(d / longest_seam_step)));
                    for (int q = 1; q <= steps; ++q) {
                        out.push_back(StitchRecord{
                            static_cast<std::int32_t>(std::llround(
                                due_end.x + (double(start.x) - due_end.x) * q / steps)),
                            static_cast<std::int32_t>(std::llround(
                                due_end.y + (double(start.y) - due_end.y) * q / steps)),
                            pcs::command_stitch});
                    }
                }
                tie_due = false;
                goes_on = true;
            }
            tie_off();
            const bool moved = needle_known && (needle_x != start.x || needle_y != start.y);
            if (!goes_on && (p.cut_start || (moved && start.command != pcs::command_jump))) {
                out.push_back(StitchRecord{start.x, start.y, pcs::command_jump});
            }
            // A cut piece begins where the jump put the needle.
            const std::size_t from = p.cut_start ? 1 : 0;
            StitchRecord tie{};
            if (!goes_on && p.cut_start && tie_of(p.points, false, tie)) {
                // Two tie-in stitches at the cut, forward along the run and back.
                out.push_back(tie);
                out.push_back(StitchRecord{start.x, start.y, pcs::command_stitch});
            }
            for (std::size_t q = from; q < p.points.size(); ++q) {
                const Point &pt = p.points[q];
                // A run that sews on from where the needle stands needs no move there.
                if (q == 0 && pt.command == pcs::command_jump && needle_known && pt.x == needle_x &&
                    pt.y == needle_y) {
                    continue;
                }
                out.push_back(StitchRecord{pt.x, pt.y, pt.command});
            }
            if (p.cut_end && p.points.size() > 1) {
                // Two tie-off stitches back along the run and forward again,
                // unless the part goes on from here.
                tie_due = true;
                due_tied = tie_of(p.points, true, due_tie);
                due_end = p.points.back();
            }
            in_block = true;
            needle_known = true;
            needle_x = p.points.back().x;
            needle_y = p.points.back().y;
        });
    tie_off();
    marks(part.last_marks);
    return out;
}
