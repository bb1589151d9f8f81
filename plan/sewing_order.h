// The sewing order of a hoop sewn colour by colour: its colour blocks
// grouped into units that keep their order, the colour order over them and
// each colour's pieces by the shortest route; and what an order costs in
// thread changes, stitch records and jumps to cut. Pure: blocks in, an
// order out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plan/box.h"
#include "plan/jumps.h"

// A stretch of one design's records sewn in one colour.
struct Block {
    std::uint64_t first, end; // its records, after its leading colour change
    int key;
    std::size_t design;
    bool starts_with_stitch = false;
    std::int32_t first_x = 0, first_y = 0, last_x = 0, last_y = 0;
    std::uint32_t changes = 0; // its stops
    bool follows = false;      // it comes right after the design's block before
    // Its jumps to cut after its first stitch, where that stitch and its
    // last are, and whether it begins or ends with a move.
    JumpTally inner{};
    bool lead_jump = false;
    std::int32_t stitch_x = 0, stitch_y = 0; // its first stitch
};

// The squares of half a millimetre, on one grid for the whole hoop, that a
// design's sewn segments pass through: two designs whose stitches come
// closer than that meet in one of them, while designs nested by shape,
// whose boxes alone overlap, do not.
class SewnCells {
  public:
    // A stitch sewn from (x0, y0) to (x1, y1), or a stitch on its own.
    void segment(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    void point(std::int32_t x, std::int32_t y) { segment(x, y, x, y); }
    // Whether a square is sewn by both.
    bool meets(SewnCells &other);

  private:
    void settle();
    std::vector<std::int64_t> cells_;
    bool settled_ = true;
};

// Designs whose boxes overlap are one unit, sewn in the plain order: a
// design laid over another must stay over it. Where `sewn` holds each
// design's cells, designs whose boxes overlap but whose stitches do not
// meet are apart. Returns each design's unit, numbered by their first
// design.
std::vector<std::size_t> units_of(const std::vector<BoundingBox> &boxes,
                                  std::vector<SewnCells> *sewn = nullptr);

// What sewing the blocks in this order writes: colour changes, and stitch
// records with the jumps that reach each moved block.
struct SewingCost {
    std::uint64_t changes = 0, stitches = 0;
    JumpTally jumps; // the jumps to cut
};

// The first block sews from where the machine starts, as in the plain
// merge; one that goes on from the block its design sewed before it starts
// as the design has it; any other that starts with a stitch elsewhere is
// reached by a jump. `b` and `before` are of one list of blocks.
bool jump_needed(const Block &b, const Block *before, std::int32_t x, std::int32_t y);

SewingCost cost_of(const std::vector<Block> &blocks, const std::vector<std::size_t> &sequence,
                   std::uint64_t stitches);

// The blocks in sewing order: colour by colour, each unit's blocks of a
// colour in the order the unit has them; of the colour orders with the
// fewest changes, the one whose jumps are shortest. `unit` is each
// design's unit.
std::vector<std::size_t> planned_order(const std::vector<Block> &blocks,
                                       const std::vector<std::size_t> &unit);
