// The palette of a merged file: its entries, what the designs say of each
// entry's thread, and the rule by which a design's colour finds an entry.
// Pure: colours in, entries out.
#pragma once

#include <cstdint>
#include <vector>

#include "design/pcs_format.h"
#include "design/thread_colours.h"

// A colour change written where the palette was full: the entry it shows is
// not the thread the design asked for.
struct WantedColour {
    std::uint64_t record = 0; // the change's place among the output's records
    PaletteEntry entry{};
    DesignThread thread;
};

// Where a design's colour went: the entry of the same colour, found or
// added; or, where the palette had no room, the entry nearest to it.
struct PaletteChoice {
    int index;
    bool full; // the entry shows another colour than the one asked for
};

class MergedPalette {
  public:
    static constexpr int capacity = pcs::palette_size;

    // The entry for `colour`: the entry of the same colour, which takes the
    // thread's name where it had none and stays made up only while every
    // design that sews it made it up; else a new entry while there is
    // room; else the nearest entry, full, with the colour noted as wanted
    // at the change `record`.
    PaletteChoice choose(const PaletteEntry &colour, const DesignThread &thread,
                         std::uint64_t record);

    // Empty again, for a new file.
    void clear();

    int count() const { return count_; }
    // Every entry of the file's palette; those past count() are zero.
    const PaletteEntry *entries() const { return entries_; }
    const DesignThread *threads() const { return threads_; }

    // The colours that found the palette full, in record order.
    const std::vector<WantedColour> &wanted() const { return wanted_; }
    // A change written again at another record that still shows another
    // thread than the one asked for.
    void note_wanted(const WantedColour &w) { wanted_.push_back(w); }
    // The colours noted as wanted, handed over and forgotten here.
    std::vector<WantedColour> take_wanted();

  private:
    PaletteEntry entries_[capacity] = {};
    DesignThread threads_[capacity];
    int count_ = 0;
    // At most one per stitch record, as a change is written only before one.
    std::vector<WantedColour> wanted_;
};
