// The run's report: every message goes to standard output, or to a string
// when a test captures it.
#pragma once

#include <string>

struct Report {
    std::string *capture = nullptr;
    // Says nothing at all: for a design read only to be measured.
    bool quiet = false;
};

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void report(Report &console, const char *format, ...);
