// The merged palette alone: each design colour in turn, the entry it gets,
// and what the palette keeps of its threads and of the colours it had no
// room for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcs_fixture.h"
#include "plan/merged_palette.h"

using fixture::rgb;

namespace {

struct Step {
    PaletteEntry colour;
    std::string name{}; // the thread's name as the design gives it; "" for none
    bool made_up = false;
};

DesignThread thread_of(const Step &s) {
    DesignThread t;
    t.name.name = s.name;
    t.made_up = s.made_up;
    return t;
}

// Sixteen colours far apart, each named by its number.
std::vector<Step> sixteen() {
    std::vector<Step> steps;
    for (int i = 0; i < MergedPalette::capacity; ++i) {
        steps.push_back(
            Step{rgb(static_cast<unsigned char>(i * 16), static_cast<unsigned char>(255 - i * 16),
                     static_cast<unsigned char>(i % 2 * 200)),
                 "thread " + std::to_string(i)});
    }
    return steps;
}

std::vector<Step> plus(std::vector<Step> steps, std::initializer_list<Step> more) {
    steps.insert(steps.end(), more);
    return steps;
}

const PaletteEntry red = rgb(200, 0, 0), blue = rgb(0, 0, 200);
// Next to entries 5 and 10 of sixteen(), which look nearest to them.
const PaletteEntry near_five = rgb(82, 173, 200), near_ten = rgb(162, 93, 2);
// Entry 3 of sixteen().
const PaletteEntry entry_three = rgb(48, 207, 200);

TEST(MergedPalette, EachColourFindsItsEntry) {
    struct Wanted {
        std::uint64_t record;
        std::string name;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;         // step k is the change at record k
        std::vector<PaletteChoice> last; // the choices of the last steps
        std::vector<std::string> names;  // each entry's thread name after
        std::vector<bool> made_up;       // each entry's, where checked
        std::vector<Wanted> wanted;
    };
    const PaletteChoice first_entry{0, false};
    const Case cases[] = {
        {"the same colour reuses its entry",
         {{red}, {blue}, {red}},
         {{0, false}, {1, false}, {0, false}},
         {"", ""},
         {},
         {}},
        {"the fourth byte is no part of the colour",
         {{rgb(200, 0, 0, 0)}, {rgb(200, 0, 0, 9)}},
         {first_entry, first_entry},
         {""},
         {},
         {}},
        {"a name is given to an entry that had none",
         {{red}, {red, "Madeira 1147"}},
         {first_entry, first_entry},
         {"Madeira 1147"},
         {},
         {}},
        {"the first name given stays", {{red, "first"}, {red, "second"}}, {}, {"first"}, {}, {}},
        {"made up by both stays made up", {{red, "", true}, {red, "", true}}, {}, {""}, {true}, {}},
        {"made up, then named by a design",
         {{red, "", true}, {red, "Red"}},
         {},
         {"Red"},
         {false},
         {}},
        {"named, then made up by another",
         {{red, "Red"}, {red, "", true}},
         {},
         {"Red"},
         {false},
         {}},
        {"a full palette still finds its own colours",
         plus(sixteen(), {{entry_three}}),
         {{3, false}},
         {},
         {},
         {}},
        {"the 17th colour goes to the nearest entry, noted with its record",
         plus(sixteen(), {{near_five, "wanted"}}),
         {{5, true}},
         // Entry 5 keeps its own thread: the wanted one is said beside it.
         {"thread 0", "thread 1", "thread 2", "thread 3", "thread 4", "thread 5", "thread 6",
          "thread 7", "thread 8", "thread 9", "thread 10", "thread 11", "thread 12", "thread 13",
          "thread 14", "thread 15"},
         {},
         {{16, "wanted"}}},
        {"each colour past the 16th is noted, the same one again too",
         plus(sixteen(), {{near_five, "a"}, {near_ten, "b"}, {near_five, "a"}}),
         {{5, true}, {10, true}, {5, true}},
         {},
         {},
         {{16, "a"}, {17, "b"}, {18, "a"}}},
    };
    for (const Case &c : cases) {
        MergedPalette palette;
        std::vector<PaletteChoice> choices;
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            choices.push_back(palette.choose(c.steps[k].colour, thread_of(c.steps[k]), k));
        }
        ASSERT_GE(choices.size(), c.last.size()) << c.name;
        for (std::size_t k = 0; k < c.last.size(); ++k) {
            const PaletteChoice &got = choices[choices.size() - c.last.size() + k];
            EXPECT_EQ(got.index, c.last[k].index) << c.name << ": choice " << k;
            EXPECT_EQ(got.full, c.last[k].full) << c.name << ": choice " << k;
        }
        if (!c.names.empty()) {
            ASSERT_EQ(palette.count(), static_cast<int>(c.names.size())) << c.name;
        }
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(palette.threads()[i].name.name, c.names[i]) << c.name << ": entry " << i;
        }
        for (std::size_t i = 0; i < c.made_up.size(); ++i) {
            EXPECT_EQ(palette.threads()[i].made_up, c.made_up[i]) << c.name << ": entry " << i;
        }
        ASSERT_EQ(palette.wanted().size(), c.wanted.size()) << c.name;
        for (std::size_t k = 0; k < c.wanted.size(); ++k) {
            const WantedColour &w = palette.wanted()[k];
            EXPECT_EQ(w.record, c.wanted[k].record) << c.name;
            EXPECT_EQ(w.thread.name.name, c.wanted[k].name) << c.name;
            EXPECT_TRUE(same_colour(w.entry, c.steps[w.record].colour)) << c.name;
        }
    }
}

// The entries stand in the file's header in the order they came, and the
// rest of its sixteen stay zero.
TEST(MergedPalette, EntriesInTheOrderTheyCameTheRestZero) {
    MergedPalette palette;
    palette.choose(blue, {}, 0);
    palette.choose(red, {}, 1);
    palette.choose(blue, {}, 2);
    ASSERT_EQ(palette.count(), 2);
    EXPECT_TRUE(same_colour(palette.entries()[0], blue));
    EXPECT_TRUE(same_colour(palette.entries()[1], red));
    for (int i = 2; i < MergedPalette::capacity; ++i) {
        EXPECT_EQ(rgb_key(palette.entries()[i]), 0u) << i;
        EXPECT_EQ(palette.entries()[i].bytes[3], 0) << i;
    }
}

// Sorting takes the wanted colours to write the file again: they are gone
// from the palette, its entries are not, and a colour that finds it full
// later is noted alone.
TEST(MergedPalette, WantedColoursHandedOverAreForgotten) {
    MergedPalette palette;
    std::uint64_t record = 0;
    for (const Step &s : plus(sixteen(), {{near_five, "wanted"}})) {
        palette.choose(s.colour, thread_of(s), record++);
    }
    const std::vector<WantedColour> taken = palette.take_wanted();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].record, 16u);
    EXPECT_TRUE(palette.wanted().empty());
    EXPECT_EQ(palette.count(), MergedPalette::capacity);
    const PaletteChoice again = palette.choose(near_five, {}, 40);
    EXPECT_TRUE(again.full);
    EXPECT_EQ(again.index, 5);
    ASSERT_EQ(palette.wanted().size(), 1u);
    EXPECT_EQ(palette.wanted()[0].record, 40u);
}

// The writer clears the palette for each new file: nothing of the file
// before is left, not a thread's name, an entry or a wanted colour.
TEST(MergedPalette, ClearedForANewFileKeepsNothingOfTheLast) {
    MergedPalette palette;
    std::uint64_t record = 0;
    for (const Step &s : plus(sixteen(), {{near_five, "wanted"}})) {
        palette.choose(s.colour, thread_of(s), record++);
    }
    palette.clear();
    EXPECT_EQ(palette.count(), 0);
    EXPECT_TRUE(palette.wanted().empty());
    const PaletteChoice first = palette.choose(blue, {}, 0);
    EXPECT_EQ(first.index, 0);
    EXPECT_FALSE(first.full);
    EXPECT_TRUE(palette.threads()[0].name.empty()) << palette.threads()[0].name.name;
    for (int i = 1; i < MergedPalette::capacity; ++i) {
        EXPECT_EQ(rgb_key(palette.entries()[i]), 0u) << i;
        EXPECT_TRUE(palette.threads()[i].name.empty()) << i;
    }
}

} // namespace
