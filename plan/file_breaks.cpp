/*
 * Copies the records one by one into a growing file and, when that file is nearly full and the
 * rest would overflow it, cuts it and carries on in a new one. The cut may fall behind the newest
 * record; the tail after it then moves to the new file, with extra records to restore the colour
 * or the needle's place. The current file, the colours kept beside it and the running count have
 * to change together at a cut.
 */
#include "plan/file_breaks.h"

#include "plan/ties.h"

namespace {

// Changes are left out of the counts here; other commands, jumps included, count toward the limit.
bool is_change(const StitchRecord &r) {
    return r.command == pcs::command_colour_change;
}

struct Point {
    std::int32_t x, y;
    unsigned char command;
};

} // namespace

std::vector<std::vector<StitchRecord>> break_into_files(const std::vector<StitchRecord> &records,
                                                        std::uint32_t limit) {
    std::vector<std::vector<StitchRecord>> files;
    // Tie-off stitches need room before the limit.
    const std::uint32_t room = limit > 2 ? limit - 2 : limit;
    const std::uint32_t near = limit / 10;
    std::vector<StitchRecord> current;
    std::vector<std::int32_t> colour_at; // the colour in force before each record of current
    std::int32_t colour = 0;
    std::uint32_t count = 0;
    // Closes the file before index `at` and opens the next with `head`, then the records from `at`
    // on. The tail is copied out first, because current is then cut short and moved away.
    const auto restart = [&](std::size_t at, std::vector<StitchRecord> head) {
        std::vector<StitchRecord> rest(current.begin() + static_cast<std::ptrdiff_t>(at),
                                       current.end());
        std::vector<std::int32_t> rest_colours(colour_at.begin() + static_cast<std::ptrdiff_t>(at),
                                               colour_at.end());
        current.resize(at);
        files.push_back(std::move(current));
        current = std::move(head);
        colour_at.assign(current.size(), rest_colours.empty() ? colour : rest_colours.front());
        current.insert(current.end(), rest.begin(), rest.end());
        colour_at.insert(colour_at.end(), rest_colours.begin(), rest_colours.end());
        // Counted afresh, since jumps and ties in the head count too: the tie-in head below gives
        // 3.
        count = 0;
        for (const StitchRecord &r : current) {
            count += is_change(r) ? 0 : 1;
        }
    };
    std::uint64_t left = 0; // stitch records from here to the end
    for (const StitchRecord &r : records) {
        left += is_change(r) ? 0 : 1;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const StitchRecord &r = records[i];
        // With a limit of 100 this first matters at 98 records: 2 left still fit and go on uncut,
        // 3 left would make 101.
        if (!is_change(r) && count >= room && count + left > limit) {
            // Back to a colour change or a jump near the limit, else here.
            std::uint32_t seen = count;
            // The record about to be written may itself be the jump.
            std::size_t change_at = 0, jump_at = current.size();
            bool change = false, jump = r.command == pcs::command_jump;
            // With a limit of 100 the walk goes on while seen is at least 90. A change ends it and
            // wins even over a jump nearer the limit; k > 0 keeps the closed file from being
            // empty.
            for (std::size_t k = current.size(); k-- > 0 && seen + near >= limit;) {
                if (is_change(current[k]) && k > 0) {
                    change = true;
                    change_at = k;
                    break;
                }
                if (!jump && current[k].command == pcs::command_jump && k > 0) {
                    jump = true;
                    jump_at = k;
                }
                seen -= is_change(current[k]) ? 0 : 1;
            }
            if (change) {
                // Where the needle stood when the file ended: a block that
                // begins with a stitch sews it from there in the next file.
                std::size_t origin = change_at;
                // If only changes lie before the cut, origin wraps round to a huge value and
                // placed is false.
                while (origin-- > 0 && is_change(current[origin])) {
                }
                const bool placed = origin < change_at;
                // A copy, because restart moves current away.
                const StitchRecord from = placed ? current[origin] : StitchRecord{};
                restart(change_at, {});
                std::size_t first = 0;
                while (first < current.size() && is_change(current[first])) {
                    ++first;
                }
                const StitchRecord &next = first < current.size() ? current[first] : r;
                if (placed && next.command != pcs::command_jump &&
                    (next.x != from.x || next.y != from.y)) {
                    // Put after the leading changes, so the file still starts with its colour.
                    current.insert(current.begin() + static_cast<std::ptrdiff_t>(first),
                                   StitchRecord{from.x, from.y, pcs::command_jump});
                    colour_at.insert(colour_at.begin() + static_cast<std::ptrdiff_t>(first),
                                     first < colour_at.size() ? colour_at[first] : colour);
                    ++count;
                }
            } else if (jump) {
                const std::int32_t in_force =
                    jump_at < current.size() ? colour_at[jump_at] : colour;
                restart(jump_at, {StitchRecord{in_force, 0, pcs::command_colour_change}});
            } else {
                // Between two stitches: tie off here, tie in where the next file starts.
                std::size_t last = current.size();
                while (last-- > 0 && is_change(current[last])) {
                }
                const StitchRecord at = current[last];
                std::size_t before = last;
                while (before-- > 0 && is_change(current[before])) {
                }
                const Point p{at.x, at.y, at.command};
                // With no earlier stitch record, before has wrapped round and the tie is aimed at
                // p itself.
                const Point back =
                    before < current.size() ? Point{current[before].x, current[before].y, 0} : p;
                // The two tie records use the room held back: 98 + 2 = 100.
                current.push_back(tie_toward(p.x, p.y, back.x, back.y));
                current.push_back(StitchRecord{p.x, p.y, pcs::command_stitch});
                // restart slices both vectors at the same index, so their lengths must match
                // first.
                colour_at.resize(current.size(), colour);
                restart(current.size(),
                        {StitchRecord{colour, 0, pcs::command_colour_change},
                         StitchRecord{p.x, p.y, pcs::command_jump}, tie_toward(p.x, p.y, r.x, r.y),
                         StitchRecord{p.x, p.y, pcs::command_stitch}});
            }
        }
        current.push_back(r);
        colour_at.push_back(colour);
        if (is_change(r)) {
            // A change carries its new colour in x; colour_at has already taken the old one.
            colour = r.x;
        } else {
            ++count;
            --left;
        }
    }
    // False only when the input has no stitch records, as each cut is followed by the stitch
    // record that caused it; the result is then empty.
    bool sews = false;
    for (const StitchRecord &r : current) {
        sews = sews || !is_change(r);
    }
    if (sews) {
        files.push_back(std::move(current));
    }
    return files;
}
