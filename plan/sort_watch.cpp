#include "plan/sort_watch.h"

bool SortWatch::change(int from, int to) {
    if (!watching_) {
        return false;
    }
    // A stitch sets both marks and only these calls clear them, so the file
    // has sewn when either is still set or it had sewn before.
    file_sewn_ = file_sewn_ || run_sewn_ || design_sewn_;
    if (file_sewn_) {
        const bool back = to != from && (colours_left_ >> to & 1u) != 0;
        const bool stop_unsewn = to == from && !design_sewn_;
        may_gain_ = may_gain_ || back || stop_unsewn || !run_sewn_;
    }
    if (to != from && run_sewn_) {
        colours_left_ |= 1u << from;
    }
    run_sewn_ = false;
    return due();
}

bool SortWatch::another_design() {
    if (!watching_) {
        return false;
    }
    file_sewn_ = file_sewn_ || run_sewn_ || design_sewn_;
    second_design_ = true;
    design_sewn_ = false;
    // A change the design before ended with, nothing sewn after it.
    may_gain_ = may_gain_ || (file_sewn_ && !run_sewn_);
    return due();
}

bool SortWatch::due() {
    if (may_gain_ && second_design_) {
        watching_ = false;
        return true;
    }
    return false;
}
