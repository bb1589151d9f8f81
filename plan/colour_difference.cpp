/*
 * Measures how far apart two colours look and picks the closest entry of a palette or chart. An
 * entry's three bytes become a Lab value in lab_of, and ciede2000 turns two of those into a
 * distance, smaller being closer. nearest_entry converts the palette anew on each call, while
 * NearestInChart converts its chart once and remembers its answers, which hold only for the chart
 * it was built with.
 */
#include "plan/colour_difference.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// Undoes the sRGB curve, giving linear light from 0 to 1. Near black the curve is a straight line:
// byte 10 (0.0392) takes it, byte 11 (0.0431) takes the power.
double linear(unsigned char c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The cube root is too steep near 0, so a line replaces it there; both give 6/29 where they meet.
double lab_f(double t) {
    constexpr double d = 6.0 / 29.0;
    return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
}

double degrees(double radians) {
    return radians * 180.0 / pi;
}

double radians(double degrees) {
    return degrees * pi / 180.0;
}

// The hue angle in degrees, 0 to 360; 0 for a neutral colour.
double hue(double b, double a) {
    if (a == 0 && b == 0) {
        return 0;
    }
    const double h = degrees(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
}

} // namespace

Lab lab_of(const PaletteEntry &colour) {
    const double r = linear(colour.bytes[0]), g = linear(colour.bytes[1]),
                 b = linear(colour.bytes[2]);
    const double x = 0.4124 * r + 0.3576 * g + 0.1805 * b;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    // Dividing by the D65 white point brings white to about l 100 with a and b near 0.
    const double fx = lab_f(x / 0.95047), fy = lab_f(y / 1.0), fz = lab_f(z / 1.08883);
    return Lab{116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double ciede2000(const Lab &p, const Lab &q) {
    const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
    const double c_mean = (c1 + c2) / 2;
    const double c7 = std::pow(c_mean, 7);
    // Stretches a for weakly coloured pairs: g is 0.5 when both are neutral and nears 0 as chroma
    // grows.
    const double g = 0.5 * (1 - std::sqrt(c7 / (c7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
    const double cp1 = std::hypot(a1, p.b), cp2 = std::hypot(a2, q.b);
    const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);

    const double dl = q.l - p.l;
    const double dc = cp2 - cp1;
    double dh = 0;
    // A neutral colour has no hue, so dh stays 0. Otherwise the shorter way round is taken: hues
    // 350 and 10 give -340, then 20.
    if (cp1 * cp2 != 0) {
        dh = h2 - h1;
        if (dh > 180) {
            dh -= 360;
        } else if (dh < -180) {
            dh += 360;
        }
    }
    const double dh_big = 2 * std::sqrt(cp1 * cp2) * std::sin(radians(dh / 2));

    const double l_mean = (p.l + q.l) / 2;
    const double cp_mean = (cp1 + cp2) / 2;
    // With a neutral colour, whose hue is 0, the sum is already the other's hue. Hues 350 and 10
    // average to 0, not 180.
    double h_mean = h1 + h2;
    if (cp1 * cp2 != 0) {
        if (std::fabs(h1 - h2) <= 180) {
            h_mean = (h1 + h2) / 2;
        } else if (h1 + h2 < 360) {
            h_mean = (h1 + h2 + 360) / 2;
        } else {
            h_mean = (h1 + h2 - 360) / 2;
        }
    }
    const double t =
        1 - 0.17 * std::cos(radians(h_mean - 30)) + 0.24 * std::cos(radians(2 * h_mean)) +
        0.32 * std::cos(radians(3 * h_mean + 6)) - 0.20 * std::cos(radians(4 * h_mean - 63));
    const double d_theta = 30 * std::exp(-std::pow((h_mean - 275) / 25, 2));
    const double cp7 = std::pow(cp_mean, 7);
    const double rc = 2 * std::sqrt(cp7 / (cp7 + std::pow(25.0, 7)));
    const double l50 = (l_mean - 50) * (l_mean - 50);
    const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50);
    const double sc = 1 + 0.045 * cp_mean;
    const double sh = 1 + 0.015 * cp_mean * t;
    const double rt = -std::sin(radians(2 * d_theta)) * rc;
    const double tl = dl / sl, tc = dc / sc, th = dh_big / sh;
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

int nearest_entry(const PaletteEntry *palette, int count, const PaletteEntry &colour) {
    const Lab wanted = lab_of(colour);
    int best = 0;
    double best_distance = 0;
    for (int i = 0; i < count; ++i) {
        const double d = ciede2000(wanted, lab_of(palette[i]));
        // The strict comparison keeps the first of equal entries. An empty palette also returns 0.
        if (i == 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

NearestInChart::NearestInChart(std::vector<PaletteEntry> chart) : chart_(std::move(chart)) {
    for (const PaletteEntry &e : chart_) {
        labs_.push_back(lab_of(e));
    }
}

int NearestInChart::nearest(const PaletteEntry &colour, int avoid) {
    // The key leaves out `avoid`, so both the best and the runner-up are stored and one entry
    // serves every `avoid`.
    auto [known, added] = found_.try_emplace(rgb_key(colour), std::pair<int, int>{-1, -1});
    if (added) {
        const Lab wanted = lab_of(colour);
        std::vector<double> distance(labs_.size());
        int best = -1;
        for (std::size_t i = 0; i < labs_.size(); ++i) {
            distance[i] = ciede2000(wanted, labs_[i]);
            if (best < 0 || distance[i] < distance[static_cast<std::size_t>(best)]) {
                best = static_cast<int>(i);
            }
        }
        // Stays -1 in a chart of one entry, so avoiding that entry returns -1.
        int next = -1;
        for (std::size_t i = 0; i < labs_.size(); ++i) {
            if (static_cast<int>(i) != best &&
                (next < 0 || distance[i] < distance[static_cast<std::size_t>(next)])) {
                next = static_cast<int>(i);
            }
        }
        known->second = {best, next};
    }
    return known->second.first == avoid ? known->second.second : known->second.first;
}
