// The free rectangles of every open hoop of a long packing, indexed by
// their sides, so that the best place of all hoops for a box by the
// shorter leftover side is found in log time, as trying every hoop would
// find it: the shorter leftover side, then the longer, then the first hoop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include "plan/pack_free_space.h"

namespace packing {

class FreeIndex {
  public:
    // Sides up to `most` units.
    explicit FreeIndex(std::int64_t most);

    // What the index holds of `bin` from now on: the free rectangles a
    // design may still use, in place of those it held.
    void set(std::size_t bin, std::vector<Rect> free);

    struct Place {
        std::size_t bin = 0;
        Rect at{};
        std::int64_t s1 = 0, s2 = 0;
    };
    // The best free place for a w by h box of `stitches`, of the hoops
    // (`bins`, as indexed) with room for its stitches under `limit`; false
    // when none holds it. A hoop without the room is passed over, up to
    // `most_refused` of them; past that, false with `gave_up` set.
    bool best(std::int64_t w, std::int64_t h, const std::vector<Bin> &bins, std::uint64_t stitches,
              std::uint64_t limit, Place &out, bool &gave_up);

  private:
    // A free rectangle as one side's tree sees it: its other side, hoop and
    // corner.
    struct Entry {
        std::int64_t other;
        std::size_t bin;
        std::int64_t y, x;
        bool operator<(const Entry &o) const;
    };
    // The rectangles by one side: for each length, those of that side;
    // over the lengths, a tree of the longest other side.
    struct Side {
        std::size_t leaves = 1;
        std::vector<std::int64_t> longest; // -1 where none
        std::unordered_map<std::int64_t, std::set<Entry>> at;
        void grow(std::int64_t most);
        void add(std::int64_t side, const Entry &e);
        void remove(std::int64_t side, const Entry &e);
        void set_leaf(std::int64_t side);
        // The shortest side at least `from` with another side at least
        // `other`; -1 when none.
        std::int64_t first(std::int64_t from, std::int64_t other) const;
    };
    void add(std::size_t bin, const std::vector<Rect> &free);
    void remove(std::size_t bin, const std::vector<Rect> &free);
    bool best_once(std::int64_t w, std::int64_t h, Place &out) const;
    Side by_w_, by_h_;
    std::vector<std::vector<Rect>> held_; // each bin's, as indexed
    static constexpr int most_refused = 64;
};

} // namespace packing
