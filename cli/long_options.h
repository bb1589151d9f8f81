// The long options: the ones the tool knows, those that hold for the whole
// run wherever they stand, and the check that refuses any other before
// anything is read.
#pragma once

#include <string>

#include "design/report.h"

// Options that hold for the whole run, wherever they stand.
struct LongOptions {
    bool help = false;
    bool version = false;
    bool center = false;
    bool color_sort = false;
    // Hoop files that can cut get no cut before the moves between designs.
    bool no_trims = false;
    const char *preview = nullptr;
    const char *threads = nullptr;
    // The stitching sheet as plain text.
    const char *sheet = nullptr;
    // The last -o on the command line: the merged files' name.
    const char *output = nullptr;
};

// The value of a long option written as "--name=value", or null.
const char *long_value(const char *arg, const char *prefix);

// -o, -w and -s take a value, from the same argument or the next.
bool takes_value(char letter);
// The value written in the same argument as the option letter, after any
// spaces; empty when the value is the next argument.
const char *same_argument_value(const char *arg);
bool value_in_next_argument(const char *arg);
// "--" alone: every argument after it is a design file.
bool ends_options(const char *arg);

// Looks only at arguments in the place of an option: a value taken from the
// next argument (-o --help) stays a value, and nothing after "--" is one.
LongOptions find_long_options(int argc, const char *const *argv);

// Empty when every argument that begins with "--" is one of the tool's long
// options with what it needs; else the line that says what is wrong:
// "Unknown option: --centre (did you mean --center?)" or "--hoop needs a
// value: --hoop=100x100".
std::string long_option_fault(int argc, const char *const *argv);

void print_long_options(Report &console);
