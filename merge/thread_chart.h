// A thread chart of the user's: the threads they buy, by colour. Read from a
// GIMP palette (".gpl": "R G B name" lines) or a CSV file ("brand,number,
// name,#rrggbb" after a header line); each colour of a merge is given the
// chart's nearest thread: as its name where no design names it, else beside
// the design's own name.
#pragma once

#include <string>
#include <vector>

#include "design/thread_colours.h"
#include "plan/colour_difference.h"

struct ChartEntry {
    PaletteEntry colour;
    ThreadName name;
    Lab lab;
};

struct ThreadChart {
    std::vector<ChartEntry> threads;
};

enum class ChartKind { gpl, csv };

// The kind a file's name gives; false for a name of neither kind.
bool chart_kind(const char *path, ChartKind *kind);
// Reads a chart from its text; false on the first bad line, with `why` as
// "line 7: not a colour: #12345".
bool parse_chart(const std::string &text, ChartKind kind, ThreadChart &chart, std::string &why);
// The chart's thread nearest to the colour (the first on a tie); the chart
// must hold one.
const ChartEntry &nearest_in_chart(const ThreadChart &chart, const PaletteEntry &colour,
                                   double *distance = nullptr);
// Names a thread the designs did not name by the chart's nearest thread,
// keeping how far off it is where that is over 3. A thread any will do is
// left as it is.
void name_by_chart(const ThreadChart &chart, const PaletteEntry &colour, DesignThread &thread);
