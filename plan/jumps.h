// The jumps a person cuts by hand: a move without sewing from one stitch to
// the next that no trim comes before leaves a thread across the fabric (PCS
// has no trim at all). Moves of 3 mm or less are sewn over or fall away, and
// are not counted.
#pragma once

#include <cmath>
#include <cstdint>

#include "design/pcs_format.h"

constexpr double cut_jump_length = 3.0 * pcs::units_per_mm;

struct JumpTally {
    std::uint64_t count = 0; // jumps to cut
    double length = 0;       // theirs in all, in design units
    // Where the last stitch left the needle, whether it has moved since, and
    // whether the machine cut the thread before it moved.
    bool sewn = false, moving = false, cut = false;
    std::int32_t x = 0, y = 0;

    void stitch(std::int32_t sx, std::int32_t sy) {
        if (sewn && moving && !cut) {
            const double d = std::hypot(static_cast<double>(std::int64_t{sx} - x),
                                        static_cast<double>(std::int64_t{sy} - y));
            if (d > cut_jump_length) {
                ++count;
                length += d;
            }
        }
        sewn = true;
        moving = cut = false;
        x = sx;
        y = sy;
    }
    void jump() { moving = sewn; }
    // The thread is cut before the next record.
    void trim() { cut = true; }
    // A record of the merged file; colour changes move nothing.
    void record(const StitchRecord &r) {
        if (r.command == pcs::command_jump) {
            jump();
        } else if (r.command != pcs::command_colour_change) {
            stitch(r.x, r.y);
        }
    }
};

inline double metres(double units) {
    return units / pcs::units_per_mm / 1000.0;
}
