#include "plan/merged_palette.h"

#include <utility>

#include "plan/colour_difference.h"

PaletteChoice MergedPalette::choose(const PaletteEntry &colour, const DesignThread &thread,
                                    std::uint64_t record) {
    for (int i = 0; i < count_; ++i) {
        if (same_colour(entries_[i], colour)) {
            // A name for a colour that had none, or that was made up.
            DesignThread &known = threads_[i];
            if (known.name.empty() && !thread.name.empty()) {
                known.name = thread.name;
            }
            known.made_up = known.made_up && thread.made_up;
            // An entry a design sews too is no longer any thread at all.
            known.any_thread = known.any_thread && thread.any_thread;
            return PaletteChoice{i, false};
        }
    }
    if (count_ < capacity) {
        const int i = count_++;
        entries_[i] = colour;
        threads_[i] = thread;
        return PaletteChoice{i, false};
    }
    // The machine will show the entry that looks nearest, and the picture
    // names the thread the design asked for beside it.
    wanted_.push_back(WantedColour{record, colour, thread});
    return PaletteChoice{nearest_entry(entries_, capacity, colour), true};
}

std::vector<WantedColour> MergedPalette::take_wanted() {
    std::vector<WantedColour> taken = std::move(wanted_);
    wanted_.clear();
    return taken;
}

void MergedPalette::clear() {
    // Entries past the count were never given.
    for (int i = 0; i < count_; ++i) {
        entries_[i] = PaletteEntry{};
        threads_[i] = DesignThread{};
    }
    count_ = 0;
    wanted_.clear();
}
