// One walk over a design's records, from where its reader stands, for every
// pass the merge makes: measuring, copying, reading for parts, footprints.
#pragma once

#include <cstdint>

#include "design/design_reader.h"
#include "design/record.h"
#include "plan/turn.h"

// "Bad pcs command": a record that places no needle.
inline void report_bad_record(Report &console, const Record &r) {
    report(console, "Bad pcs command: %ld, %ld, %d\n", static_cast<long>(r.x),
           static_cast<long>(r.y), static_cast<int>(static_cast<signed char>(r.code)));
}

// What the walk hands on: a colour change to an entry the design has, a
// trim, and each stitch or jump turned by the walk's turn. A visitor has
//   bool more();                 // before each block of records: go on
//   void colour(int entry);
//   void trim(const Record &r);
//   bool needle(const Record &r); // false stops the walk
//   void out_of_range();         // a point no record holds once turned
// Every record but a colour change or a trim counts towards the design's
// own count, where the walk stops; an unknown one is reported and passed
// over. `colours`: the design's palette count, against which a change is
// checked and reported, or -1 in the first pass, before it is known.
// Returns the records counted.
template <class Visitor>
std::uint32_t walk_records(DesignFile &d, DesignReader &reader, const Turn &turn, int colours,
                           Visitor &visit) {
    std::uint32_t counted = 0;
    const Record *p, *end;
    while (counted < d.stitches && visit.more() && reader.next_records(d, &p, &end)) {
        for (; p != end && counted < d.stitches; ++p) {
            if (moves_needle(p->kind)) {
                ++counted;
                Record r = *p;
                if (turn.active() && !turn_point(turn, r.x, r.y)) {
                    visit.out_of_range();
                } else if (!visit.needle(r)) {
                    reader.used_up_to(d, p + 1);
                    return counted;
                }
            } else if (p->kind == RecordKind::colour_change) {
                if (colours < 0 || p->colour < colours) {
                    visit.colour(p->colour);
                } else {
                    report(*d.console, "Color index is out of range: %d\n", p->colour);
                }
            } else if (p->kind == RecordKind::trim) {
                visit.trim(*p);
            } else {
                ++counted;
                report_bad_record(*d.console, *p);
            }
        }
        reader.used_up_to(d, p);
    }
    return counted;
}
