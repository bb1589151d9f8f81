// Writes the example designs of the demo: five small designs of different
// sizes and colours. Run as: make_examples DIR
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "design/pcs_format.h"
#include "tools/design_file.h"
#include "tools/format_writers.h"

namespace {

constexpr double pi = 3.14159265358979323846;

struct Design {
    unsigned char hoop = pcs::hoop_large;
    std::vector<PaletteEntry> palette;
    std::vector<StitchRecord> records;

    void color(int index) { records.push_back({index, 0, pcs::command_colour_change}); }
    // The shapes below are drawn as on a screen, y down; a design file's y
    // grows upward, so it is turned over here, once.
    void stitch(double x_mm, double y_mm, unsigned char command = pcs::command_stitch) {
        records.push_back({static_cast<std::int32_t>(std::lround(x_mm * pcs::units_per_mm)),
                           static_cast<std::int32_t>(std::lround(-y_mm * pcs::units_per_mm)),
                           command});
    }
    // Running stitches along a closed curve, about 2 mm apart.
    template <class Curve> void run_along(Curve curve, int steps, bool jump_first = true) {
        for (int i = 0; i <= steps; ++i) {
            double x, y;
            curve(static_cast<double>(i) / steps, &x, &y);
            stitch(x, y, (i == 0 && jump_first) ? pcs::command_jump : pcs::command_stitch);
        }
    }
};

PaletteEntry rgb(unsigned r, unsigned g, unsigned b, unsigned extra = 0) {
    return PaletteEntry{{static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                         static_cast<unsigned char>(b), static_cast<unsigned char>(extra)}};
}

bool save(const Design &d, const std::string &path) {
    return save_file(path, design_file_bytes(d.hoop, d.palette, d.records));
}

// A five-pointed star, 60 mm across: red outline, yellow rays.
Design star() {
    Design d;
    d.palette = {rgb(200, 30, 40), rgb(250, 200, 20)};
    auto point = [](int k, double *x, double *y) {
        double r = (k % 2 == 0) ? 30.0 : 12.0;
        double a = -pi / 2 + k * pi / 5;
        *x = r * std::cos(a);
        *y = r * std::sin(a);
    };
    d.color(0);
    d.run_along(
        [&](double t, double *x, double *y) {
            double pos = t * 10.0;
            int k = static_cast<int>(pos) % 10;
            double f = pos - std::floor(pos);
            double x0, y0, x1, y1;
            point(k, &x0, &y0);
            point(k + 1, &x1, &y1);
            *x = x0 + (x1 - x0) * f;
            *y = y0 + (y1 - y0) * f;
        },
        60);
    d.color(1);
    for (int k = 0; k < 10; k += 2) {
        double x, y;
        point(k, &x, &y);
        d.stitch(0, 0, pcs::command_jump);
        d.stitch(x * 0.5, y * 0.5);
        d.stitch(x * 0.8, y * 0.8);
    }
    return d;
}

// A heart, 50 mm across, in the star's red (another fourth byte) and pink.
Design heart() {
    Design d;
    d.palette = {rgb(255, 170, 190), rgb(200, 30, 40, 7)};
    auto curve = [](double scale) {
        return [scale](double t, double *x, double *y) {
            double a = t * 2 * pi;
            *x = scale * 25.0 * std::pow(std::sin(a), 3);
            *y = -scale * 25.0 / 16.0 *
                 (13 * std::cos(a) - 5 * std::cos(2 * a) - 2 * std::cos(3 * a) - std::cos(4 * a));
        };
    };
    d.color(1);
    d.run_along(curve(1.0), 80);
    d.color(0);
    d.run_along(curve(0.6), 50);
    return d;
}

// A square frame of 40 mm with a cross: blue and green.
Design frame() {
    Design d;
    d.palette = {rgb(30, 60, 200), rgb(40, 160, 60)};
    d.color(0);
    d.run_along(
        [](double t, double *x, double *y) {
            double s = t * 4.0;
            int side = static_cast<int>(s) % 4;
            double f = s - std::floor(s);
            const double cx[5] = {0, 40, 40, 0, 0}, cy[5] = {0, 0, 40, 40, 0};
            *x = cx[side] + (cx[side + 1] - cx[side]) * f;
            *y = cy[side] + (cy[side + 1] - cy[side]) * f;
        },
        80);
    d.color(1);
    d.run_along(
        [](double t, double *x, double *y) {
            *x = 5 + 30 * t;
            *y = 5 + 30 * t;
        },
        20);
    d.run_along(
        [](double t, double *x, double *y) {
            *x = 35 - 30 * t;
            *y = 5 + 30 * t;
        },
        20);
    return d;
}

// A circle round (cx, cy), as a curve for run_along.
auto circle(double cx, double cy, double r) {
    return [=](double t, double *x, double *y) {
        *x = cx + r * std::cos(2 * pi * t);
        *y = cy + r * std::sin(2 * pi * t);
    };
}

// A flower of 70 mm: orange petals round a green centre (the frame's green).
Design flower() {
    Design d;
    d.palette = {rgb(240, 130, 20), rgb(40, 160, 60)};
    d.color(0);
    for (int p = 0; p < 6; ++p) {
        double a = p * pi / 3;
        d.run_along(circle(23 * std::cos(a), 23 * std::sin(a), 12), 36);
    }
    d.color(1);
    d.run_along(circle(0, 0, 9), 28);
    return d;
}

// A crescent moon of 30 mm for the small hoop, in silver.
Design moon() {
    Design d;
    d.hoop = pcs::hoop_small;
    d.palette = {rgb(190, 190, 200)};
    d.color(0);
    d.run_along(
        [](double t, double *x, double *y) {
            double a = pi / 2 + t * pi;
            *x = 15 * std::cos(a);
            *y = 15 * std::sin(a);
        },
        30);
    d.run_along(
        [](double t, double *x, double *y) {
            double a = 3 * pi / 2 - t * pi;
            *x = 9 * std::cos(a);
            *y = 15 * std::sin(a);
        },
        30, false);
    return d;
}

// The same design as a shape for the other formats' writers, in 0.1 mm.
writers::Shape shape_of(const Design &d, std::vector<writers::Thread> threads) {
    writers::Shape shape;
    shape.threads = std::move(threads);
    bool sewn = false;
    for (const StitchRecord &r : d.records) {
        if (r.command == pcs::command_colour_change) {
            // The first block needs no change.
            if (sewn) {
                shape.steps.push_back({writers::Step::change});
            }
            continue;
        }
        sewn = true;
        shape.steps.push_back(
            {r.command == pcs::command_jump ? writers::Step::jump : writers::Step::stitch,
             static_cast<int>(std::lround(r.x * 10.0 / pcs::units_per_mm)),
             static_cast<int>(std::lround(r.y * 10.0 / pcs::units_per_mm))});
    }
    return shape;
}

// A leaf of 40 mm: its outline, then the vein. Saved as DST, which holds no
// colours: the tool gives it placeholder threads.
Design leaf() {
    Design d;
    d.color(0);
    d.run_along(
        [](double t, double *x, double *y) {
            const double u = t < 0.5 ? 2 * t : 2 - 2 * t;
            *x = -20 + 40 * u;
            *y = (t < 0.5 ? 8 : -8) * std::sin(pi * u);
        },
        44);
    d.color(1);
    d.run_along(
        [](double t, double *x, double *y) {
            *x = -20 + 44 * t;
            *y = 0;
        },
        22, false);
    return d;
}

// A sun of 44 mm: a yellow disc's edge and orange rays. Saved as PES, with
// the PEC threads Yellow (13) and Orange (12).
Design sun() {
    Design d;
    d.color(0);
    d.run_along(circle(0, 0, 12), 40);
    d.color(1);
    for (int k = 0; k < 8; ++k) {
        const double a = k * pi / 4;
        d.stitch(15 * std::cos(a), 15 * std::sin(a), pcs::command_jump);
        for (int s = 0; s <= 4; ++s) {
            d.stitch((15 + 1.75 * s) * std::cos(a), (15 + 1.75 * s) * std::sin(a));
        }
    }
    return d;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const struct {
        const char *name;
        Design design;
    } designs[] = {
        {"star.pcs", star()},     {"heart.pcs", heart()}, {"frame.pcs", frame()},
        {"flower.pcs", flower()}, {"moon.pcs", moon()},
    };
    for (const auto &d : designs) {
        if (!save(d.design, dir + "/" + d.name)) {
            std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), d.name);
            return 1;
        }
    }
    const struct {
        const char *name;
        std::string bytes;
    } others[] = {
        {"leaf.dst", writers::dst(shape_of(leaf(), {}))},
        {"sun.pes", writers::pes(shape_of(sun(), {{13, 0, 0, 0, 0}, {12, 0, 0, 0, 0}}))},
    };
    for (const auto &o : others) {
        if (!save_file(dir + "/" + o.name, o.bytes)) {
            std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), o.name);
            return 1;
        }
    }
    return 0;
}
