// The end of a run that used more than -o, -w, -s and -f: which files to
// take to the machine and in what order, what was left out and why, and
// where the thread list is; and the stitching sheet as plain text.
#pragma once

#include <string>
#include <vector>

#include "merge/merge.h"

// Where the run writes its thread lists: null where it writes none.
struct ThreadLists {
    const char *preview = nullptr;
    const char *sheet = nullptr;
    bool chart = false; // --threads was given
};

// The closing summary, before the summary line; the run's hoops complete.
void report_closing(Report &console, const RunResults &results, const ThreadLists &lists);
// The run's last line where designs were left out; nothing otherwise.
void report_left_out_last(Report &console, const RunResults &results);

// Writes the stitching sheet of the run's hoops to `path`, kept aside with
// the run's files; never over a design, a list, a chart, a hoop file or a
// picture of the run. False after "Cannot create file".
bool write_sheet(RunServices &services, const std::vector<HoopFile> &hoops, const char *path,
                 const char *preview);
