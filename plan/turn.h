// How a design is turned on the hoop: mirrored left to right (x to -x)
// first, then turned a number of quarters clockwise, y up.
#pragma once

#include <cstdint>
#include <limits>

struct Turn {
    bool mirror = false;
    int quarters = 0;
    bool active() const { return mirror || quarters != 0; }
};

// The same turn and one quarter more, as the arrangement may ask.
Turn quarter_more(Turn turn);

// Turns a point exactly; false when it no longer fits a record.
inline bool turn_point(const Turn &turn, std::int32_t &x, std::int32_t &y) {
    std::int64_t a = turn.mirror ? -std::int64_t{x} : std::int64_t{x};
    std::int64_t b = y;
    switch (turn.quarters) {
    case 1: { // (x, y) to (y, -x)
        const std::int64_t t = a;
        a = b;
        b = -t;
        break;
    }
    case 2:
        a = -a;
        b = -b;
        break;
    case 3: { // (x, y) to (-y, x)
        const std::int64_t t = a;
        a = -b;
        b = t;
        break;
    }
    default:
        break;
    }
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    if (a < low || a > high || b < low || b > high) {
        return false;
    }
    x = static_cast<std::int32_t>(a);
    y = static_cast<std::int32_t>(b);
    return true;
}
