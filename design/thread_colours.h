// Thread colours of the formats that name threads by number, and the
// placeholder threads of the formats that name none.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "design/pcs_format.h"

constexpr int placeholder_count = 16;

// What a design or a chart says of a thread, each part empty when unsaid.
struct ThreadName {
    std::string brand, number, name;
    bool empty() const { return brand.empty() && number.empty() && name.empty(); }
};

// What a design says of one of its palette entries' threads.
struct DesignThread {
    ThreadName name;
    // The format names no colour: the tool made this one up.
    bool made_up = false;
    // Named by the user's thread chart, whose nearest thread is this far
    // off (CIEDE2000) where that is over 3; 0 otherwise.
    double distance = 0;
    // The user's chart's nearest thread for a colour the design names itself:
    // what the user puts on for it, with its own colour, and how far off it
    // is where that is over 3. Empty without a chart.
    ThreadName yours;
    PaletteEntry yours_colour{};
    double yours_distance = 0;
    // The user's chart's thread colour of a colour the chart named.
    bool by_chart = false;
    PaletteEntry chart_colour{};
    // Any thread that shows will do (the alignment marks, pulled out
    // afterwards): no chart names one.
    bool any_thread = false;
};

// A thread as a design names it.
inline DesignThread named_thread(ThreadName name) {
    DesignThread t;
    t.name = std::move(name);
    return t;
}

// A colour block's thread as a reader finds it.
struct BlockThread {
    PaletteEntry colour;
    DesignThread thread;
};

// Colour block k's placeholder thread, made up.
BlockThread placeholder_thread(std::uint64_t block);

// A thread of a maker's chart.
struct ChartThread {
    PaletteEntry colour;
    const char *name;
    const char *number; // "" where the chart has none
};

// The PEC thread of a number (1 to 64); null for any other number.
const ChartThread *pec_thread(int number);
// The Janome thread of a number (1 to 78); null for any other number.
const ChartThread *jef_thread(int number);
// A chart thread as a design names it, with the chart's maker.
ThreadName chart_name(const ChartThread &t, const char *brand);
// The value of a hex digit, as colours are written ("#ed171f"); -1 for any
// other character.
int hex_digit(char c);
// Colour block k's placeholder: the 16 placeholders in turn, again after 16.
PaletteEntry placeholder_colour(std::uint64_t block);
