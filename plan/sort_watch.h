// Whether sorting could better a file's plain order, followed as the file
// is written: told of each colour change, stitch and design start, it says
// when the order could be bettered, and so when the file must be kept aside
// to be sewn colour by colour. Until then the plain order is already the
// one with fewest changes, and the file is written as it comes.
#pragma once

#include <cstdint>

class SortWatch {
  public:
    SortWatch() = default;
    // Watching or not: a run that does not sort never stages a file.
    explicit SortWatch(bool watching) : watching_(watching) {}

    // Still watching: staging was not due yet.
    bool watching() const { return watching_; }
    // A stitch or jump record written.
    void stitch() { run_sewn_ = design_sewn_ = true; }
    // A colour found the palette full and shows another entry: sorting may
    // gather its stitches with others of its thread.
    void palette_full() { may_gain_ = true; }
    // A change from the entry in force to `to` (the same entry: a stop).
    // True once staging is due: a colour comes back after another, a change
    // or stop has nothing sewn before the next, or a thread found the
    // palette full, and a second design is in the file. The watch then
    // stops, and says nothing more.
    bool change(int from, int to);
    // A design after the first begins; true once staging is due, as above.
    bool another_design();

  private:
    bool due();

    bool watching_ = false;
    bool run_sewn_ = false;    // a stitch since the last change
    bool design_sewn_ = false; // a stitch since the design began
    bool file_sewn_ = false;   // a stitch before the last change or design start
    bool second_design_ = false, may_gain_ = false;
    std::uint32_t colours_left_ = 0; // entries sewn, then left for another
};
