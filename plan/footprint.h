// Where a design's needle goes: its sewn segments marked on a fine grid,
// the holes they enclose filled (so that no design is placed inside
// another), and the same grown by the space designs keep apart. Pure:
// segments in, cells out.
#pragma once

#include <cstdint>
#include <vector>

namespace shape {

// A stretch of cells [from, to] of one row.
struct Run {
    std::int32_t from = 0, to = 0;
};

// Cells of a grid, row by row from the bottom, each row its runs in order.
struct Cells {
    std::int32_t width = 0, height = 0;
    std::vector<std::vector<Run>> rows;
    std::int64_t count() const;
};

// A design as placed: `stitched` covers its box from the box's lower left
// corner, one cell per `cell` units; `grown` is the same grown on every
// side by `margin` cells, so that its cell (x, y) lies over stitched cell
// (x - margin, y - margin).
struct Footprint {
    std::int64_t cell = 0;
    std::int32_t margin = 0;
    Cells stitched, grown;
    // Where a name can stand on the design itself: the middle of its widest
    // stretch of stitched cells in the middle half of its height, in units
    // from the box's lower left corner.
    std::int64_t label_x = 0, label_y = 0;
    // The design's box, and where in it its sewn points reach, in units.
    std::int64_t width = 0, height = 0;
    std::int64_t sewn_x = 0, sewn_y = 0, sewn_width = 0, sewn_height = 0;
    // Cells that lie whole within half the space of a stitch: no other
    // design's can, whatever the placement. On a grid `sure_margin` cells
    // larger on every side than `stitched`'s; `sure_whole` is the same with
    // its holes filled; `sure_joined` where they are all one piece, corners
    // touching, so that every sewn point lies within half the space of it.
    // The cores of each are their cells whose block of two by two up and to
    // the right is whole in them: however they are moved by less than a
    // cell, each core cell's upper right neighbour on the grid they moved
    // from still lies within them.
    Cells sure, sure_whole, sure_core, whole_core;
    bool sure_joined = false;
    std::int32_t sure_margin = 0;
};

class Raster {
  public:
    // A design whose box is width x height units, on cells of `cell` units,
    // kept `apart` units from others.
    Raster(std::int64_t width, std::int64_t height, std::int64_t cell, std::int64_t apart);
    // A sewn segment, in units from the box's lower left corner: every cell
    // it passes through is marked.
    void segment(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
    void point(std::int64_t x, std::int64_t y);
    // The footprint: holes filled, and grown so that no stitch of another
    // design whose stitched cells stay clear of the grown ones comes closer
    // than `space` units.
    Footprint finish(std::int64_t space) const;

  private:
    void mark(std::int64_t x, std::int64_t y);
    void mark_sure(std::int64_t x, std::int64_t y);
    std::int64_t width_, height_, cell_;
    std::int32_t w_, h_;
    double sure_reach_; // in units
    std::int32_t sm_;   // the sure cells' margin
    std::int64_t last_x_ = INT64_MIN, last_y_ = INT64_MIN;
    std::int64_t min_x_, min_y_, max_x_, max_y_; // of the sewn points
    std::vector<std::uint8_t> on_;               // (w_ + 2) x (h_ + 2), a free border round it
    std::vector<std::uint8_t> sure_on_;          // (w_ + 2 sm_) x (h_ + 2 sm_)
};

} // namespace shape
