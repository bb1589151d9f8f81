// The merged file read back as the machine will sew it: its records in
// order, its stops, and what the picture states about them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "design/input_stream.h"
#include "merge/hoop_file.h"
#include "plan/jumps.h"

namespace preview {

// A design with millions of colour changes would make a list no one reads.
constexpr std::uint64_t listed_stops_limit = 100;

// One stop of the machine: it threads one colour and sews on until the next
// colour change.
struct Stop {
    int colour = 0;
    std::uint32_t stitches = 0;
    const MergedDesign *design = nullptr;
    // The thread the design asked for, when the palette was full and the
    // machine shows another entry.
    const WantedColour *wanted = nullptr;
    // Other designs it sews in, as when colours are gathered across designs.
    std::uint32_t other_designs = 0;
    // It starts at a thread change: a colour change after the file's first
    // stitch. One before it only selects the first thread.
    bool changed = false;
    // What the machine shows for it, where the file's format names threads
    // by a maker's chart; null otherwise, and for a stop that sews nothing.
    const MachineThread *machine = nullptr;
};

// The colour the design asked for at a colour change, for changes in file order.
struct WantedFinder {
    const std::vector<WantedColour> &wanted;
    std::size_t next = 0;

    const WantedColour *at(std::uint64_t record) {
        while (next < wanted.size() && wanted[next].record < record) {
            ++next;
        }
        return next < wanted.size() && wanted[next].record == record ? &wanted[next] : nullptr;
    }
};

// Whether the file cuts the thread before a record, for records in file order.
struct TrimFinder {
    const std::vector<std::uint64_t> &trims;
    std::size_t next = 0;

    bool before(std::uint64_t record) {
        while (next < trims.size() && trims[next] < record) {
            ++next;
        }
        return next < trims.size() && trims[next] == record;
    }
};

// The design that wrote a record of the output, for records in file order.
struct DesignFinder {
    const HoopFile &hoop;
    std::size_t next = 0;

    const MergedDesign *owner(std::uint64_t record) {
        const std::vector<RecordSpan> &spans = hoop.spans;
        while (next + 1 < spans.size() && spans[next + 1].first <= record) {
            ++next;
        }
        if (next < spans.size() && spans[next].first <= record && record < spans[next].end) {
            return &hoop.designs[spans[next].design];
        }
        return nullptr;
    }
};

// Calls visit(record) for each record of the merged file; false when the
// file cannot be read back whole.
template <class Visit> bool each_record(InputStream &in, std::uint32_t stitches, Visit visit) {
    if (!rewind_to(in, pcs::merged_header_size)) {
        return false;
    }
    std::uint32_t counted = 0;
    while (counted < stitches) {
        if (!have_record(in)) {
            return false;
        }
        const StitchRecord r = decode_record(in.buf + in.pos);
        in.pos += pcs::record_size;
        counted += r.command != pcs::command_colour_change;
        visit(r);
    }
    return true;
}

// A merged file's header: its palette and its stitch count.
struct MergedHeader {
    PaletteEntry palette[pcs::palette_size];
    std::uint32_t stitches;
};
// Reads it from the file's start; false when the file is shorter.
bool read_merged_header(InputStream &in, MergedHeader &header);

// The name a picture shows for a design: "star.pcs", or "star.pcs (2)".
std::string shown_name(const MergedDesign &d);

// A thread as a person buys it: "Janome 002 Black"; for a colour no design
// named, its colour and why: "#c81e28, no thread named", "#e6194b, made-up
// colour" (the format names none).
std::string thread_text(const PaletteEntry &colour, const DesignThread &thread);
// The thread of a hoop's palette entry.
const DesignThread &entry_thread(const HoopFile &hoop, int entry);
// The thread to put on for a stop: the one the design wanted where the
// palette was full, else its entry's.
std::string stop_thread_text(const HoopFile &hoop, const PaletteEntry &entry, const Stop &stop);
// The thread the machine shows for a stop, in words ("Brother 5 Red"),
// where it is not the thread to put on; empty where the machine shows that
// one, the design's colour, or none.
std::string machine_shows(const HoopFile &hoop, const Stop &stop);

// Every thread the run sews, once, with the hoops it is sewn in: what to
// take out before starting. A thread is one by its name where it has one,
// else by its colour.
struct Spool {
    PaletteEntry colour;
    // Its distance from the colours it stands for is the largest over the
    // run; `distances` holds each hooping's own, beside `hoops`.
    DesignThread thread;
    std::vector<int> hoops;
    std::vector<double> distances;
    // What the sheet says of them, bounded however many there are: "hoops 1,
    // 2, 3 and 97 more", made once for every picture.
    std::string hoops_text;
};
// The hoops of a spool in words: the first three, and how many more.
std::string hoops_in_words(const std::vector<int> &hoops);
std::vector<Spool> spools_of(const std::vector<HoopFile> &hoops);
// The spool as one hooping's sheet lists it: with the distance of that
// hooping's own colours from it.
Spool spool_in_hooping(const Spool &spool, int hoop);

// The colour a colour-change record selects; a bad index keeps the colour.
int changed_colour(const StitchRecord &r, int colour);

// Calls visit(stop) for every stop in the order the machine makes them, and
// sewn(record, colour, cut) for each record that is not a colour change,
// `cut` when the file cuts the thread before it. The
// colour in force at the start counts only when it sews: a file that begins
// with a colour change starts there.
template <class Visit, class Sewn>
bool each_stop(const HoopFile &hoop, InputStream &in, std::uint32_t stitches, Visit visit,
               Sewn sewn) {
    DesignFinder finder{hoop};
    WantedFinder wanted{hoop.wanted};
    TrimFinder trims{hoop.trims};
    std::uint64_t record = 0;
    Stop stop{0, 0, finder.owner(0), nullptr, 0, false};
    const MergedDesign *last = stop.design;
    bool first = true, sewn_any = false;
    // Each stop that sews is the next colour block of the file.
    std::size_t block = 0;
    auto close = [&](Stop &s) {
        if (s.stitches > 0 && block < hoop.machine.size()) {
            s.machine = &hoop.machine[block];
        }
        block += s.stitches > 0 ? 1 : 0;
        visit(s);
    };
    const bool ok = each_record(in, stitches, [&](const StitchRecord &r) {
        if (r.command == pcs::command_colour_change) {
            if (!first || stop.stitches > 0) {
                close(stop);
            }
            stop = Stop{changed_colour(r, stop.colour),
                        0,
                        finder.owner(record),
                        wanted.at(record),
                        0,
                        sewn_any};
            last = stop.design;
            first = false;
        } else {
            const MergedDesign *owner = finder.owner(record);
            if (owner != last && owner != nullptr) {
                if (stop.design == nullptr) {
                    stop.design = owner;
                } else {
                    ++stop.other_designs;
                }
                last = owner;
            }
            ++stop.stitches;
            sewn_any = true;
            sewn(r, stop.colour, trims.before(record));
        }
        ++record;
    });
    if (ok && (!first || stop.stitches > 0)) {
        close(stop);
    }
    return ok;
}

// What the picture states about the merge, found in a pass before drawing.
struct Summary {
    int used_order[pcs::palette_size];
    int used = 0;
    std::uint64_t stops = 0;
    std::uint64_t changes = 0;       // thread changes: stops after the first
    std::uint64_t listed_wanted = 0; // listed stops that show another thread
    // The lines that say, of listed stops, which other thread of its maker's
    // chart the machine shows.
    std::uint64_t listed_machine = 0;
    std::uint64_t listed_lines = 0; // lines more that listed stops' threads take
    bool have_stitch = false;
    std::int64_t first_x = 0, first_y = 0, last_x = 0, last_y = 0;
    int designs = 0;
    BoundingBox layout{0, 0, 0, 0};
    JumpTally jumps; // the threads a person cuts by hand
};

// One pass over the merged file before drawing.
bool summarise(const HoopFile &hoop, InputStream &in, std::uint32_t stitches, Summary &s);

} // namespace preview
