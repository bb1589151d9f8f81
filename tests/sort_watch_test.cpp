// The colour-sort watch alone: small sequences of what a file is told, and
// where staging it becomes due.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "plan/sort_watch.h"

namespace {

// Runs `events` through a watch, the entry in force starting at 0, as a
// file's does: a number is a change to that entry, "s" a stitch, "D" a
// design after the first, "F" a colour that found the palette full.
// Returns the place of each event after which staging was said to be due.
std::vector<int> due_after(const std::string &events, bool watching = true) {
    SortWatch watch{watching};
    std::istringstream in(events);
    std::vector<int> due;
    int colour = 0, at = 0;
    for (std::string e; in >> e; ++at) {
        bool said = false;
        if (e == "s") {
            watch.stitch();
        } else if (e == "D") {
            said = watch.another_design();
        } else if (e == "F") {
            watch.palette_full();
        } else {
            const int to = std::stoi(e);
            said = watch.change(colour, to);
            colour = to;
        }
        if (said) {
            due.push_back(at);
            EXPECT_FALSE(watch.watching()) << events;
        }
    }
    return due;
}

TEST(SortWatch, StagingIsDueWhereSortingCouldBetterThePlainOrder) {
    struct Case {
        const char *name;
        const char *events;
        std::vector<int> due; // at most one: the watch then stops
    };
    const Case cases[] = {
        {"one design alone is never staged", "1 s 2 s 1 s 2 s F 3 s", {}},
        {"colours one after another are the fewest changes", "1 s 2 s D 3 s 4 s", {}},
        {"a stop inside a design gains nothing", "1 s 1 s D 2 s", {}},
        {"changes before the first stitch only select it", "1 2 3 s D 4 s", {}},
        {"a colour comes back in the next design", "1 s 2 s D 1 s", {5}},
        {"a colour comes back in a later design", "1 s 2 s D 3 s D 1 s", {8}},
        {"a colour came back before the second design", "1 s 2 s 1 s D 2 s", {6}},
        // The same entry is written again only as a stop.
        {"the colour in force goes on into the next design", "1 s D s 2 s", {}},
        {"a stop with nothing of its design sewn", "1 s D 1 s", {3}},
        {"a change with nothing sewn before the next", "1 s D 2 3 s", {4}},
        {"such a change in the first design", "1 s 2 3 s D 4 s", {5}},
        {"the design before ends on a change", "1 s 2 D 3 s", {3}},
        {"a thread found the palette full before", "1 s F 1 s D 2 s", {5}},
        {"the palette is full in the second design", "1 s D 2 s F 2 s", {6}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(due_after(c.events), c.due) << c.name << ": " << c.events;
    }
    for (const Case &c : cases) {
        EXPECT_EQ(due_after(c.events, false), std::vector<int>{}) << "not watching: " << c.name;
    }
}

} // namespace
