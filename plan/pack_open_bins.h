// The open hoops of a long packing, indexed so that the first ones that may
// hold a box are found without trying every hoop: a tree over the hoops in
// the order they were opened, each node keeping the roomiest free side and
// the fewest stitches below it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace packing {

class OpenBins {
  public:
    // Adds the next hoop, or sets what an existing one still offers.
    void set(std::size_t bin, std::int64_t room, std::uint64_t stitches);
    // Up to `most` hoops, first opened first, whose roomiest free side is at
    // least `side` and whose stitches are at most `stitches`.
    // `latest`: the last opened instead, last first; each call adds to `out`.
    // A hoop met that nothing still to come can use (roomiest side under
    // `least_side`, or no room for `least_stitches` more) is closed for good.
    void first(std::int64_t side, std::uint64_t stitches, std::size_t most,
               std::vector<std::size_t> &out, std::int64_t least_side, std::uint64_t least_stitches,
               std::uint64_t limit, bool latest = false);

  private:
    void grow(std::size_t bins);
    struct Query {
        std::int64_t side;
        std::uint64_t stitches;
        std::size_t most;
        std::int64_t least_side;
        std::uint64_t least_stitches, limit;
        bool latest;
    };
    // True when it closed a hoop below `node`.
    bool visit(std::size_t node, std::size_t low, std::size_t high, const Query &q,
               std::vector<std::size_t> &out);
    std::size_t leaves_ = 0, used_ = 0;
    std::vector<std::int64_t> room_;      // the most of a node's hoops
    std::vector<std::uint64_t> stitches_; // the fewest of a node's hoops
};

} // namespace packing
