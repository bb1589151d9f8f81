// One walk over a design's records, from where its reader stands, for every
// pass the merge makes: measuring, copying, reading for parts, footprints.
#pragma once

#include <cstdint>

#include "design/design_reader.h"
#include "design/pcs_format.h"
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
namespace walk {

// Records of a block, decoded or as a PCS file packs them.
struct Decoded {
    const Record *records;
    Record operator[](std::size_t i) const { return records[i]; }
};
struct Packed {
    const unsigned char *bytes;
    Record operator[](std::size_t i) const {
        return pcs::read_record(bytes + i * pcs::record_size);
    }
};

// The walk over one block: how many of its records it used, and whether
// the visitor stopped it.
template <class Records, class Visitor>
std::size_t walk_block(DesignFile &d, Records records, std::size_t count, const Turn &turn,
                       int colours, std::uint32_t &counted, Visitor &visit, bool &stopped) {
    // In locals: the visitor's stores could otherwise be taken to change
    // them, and they would be read again for each record.
    const std::uint32_t most = d.stitches;
    const Turn turned = turn;
    const bool turns = turned.active();
    std::uint32_t n = counted;
    std::size_t i = 0;
    for (; i < count && n < most; ++i) {
        Record r = records[i];
        if (moves_needle(r.kind)) {
            ++n;
            if (turns && !turn_point(turned, r.x, r.y)) {
                visit.out_of_range();
            } else if (!visit.needle(r)) {
                stopped = true;
                ++i;
                break;
            }
        } else if (r.kind == RecordKind::colour_change) {
            if (colours < 0 || r.colour < colours) {
                visit.colour(r.colour);
            } else {
                report(*d.console, "Color index is out of range: %d\n", r.colour);
            }
        } else if (r.kind == RecordKind::trim) {
            visit.trim(r);
        } else {
            ++n;
            report_bad_record(*d.console, r);
        }
    }
    counted = n;
    return i;
}

} // namespace walk

template <class Visitor>
std::uint32_t walk_records(DesignFile &d, DesignReader &reader, const Turn &turn, int colours,
                           Visitor &visit) {
    std::uint32_t counted = 0;
    bool stopped = false;
    RecordBlock block;
    while (!stopped && counted < d.stitches && visit.more() && reader.next_records(d, block)) {
        const std::size_t used =
            block.packed != nullptr ? walk::walk_block(d, walk::Packed{block.packed}, block.count,
                                                       turn, colours, counted, visit, stopped)
                                    : walk::walk_block(d, walk::Decoded{block.records}, block.count,
                                                       turn, colours, counted, visit, stopped);
        reader.used_up_to(d, used);
    }
    return counted;
}
