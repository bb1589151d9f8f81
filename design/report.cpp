#include "design/report.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "design/plain_format.h"

void report(Report &console, const char *format, ...) {
    if (console.quiet) {
        return;
    }
    std::va_list args, plain;
    va_start(args, format);
    va_copy(plain, args);
    std::string line;
    std::string &into = console.capture != nullptr ? *console.capture : line;
    const bool done = append_plain(into, format, plain);
    va_end(plain);
    if (done) {
        if (console.capture == nullptr) {
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
        va_end(args);
        return;
    }
    char small[512];
    std::va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    const char *text = small;
    std::vector<char> large;
    if (n >= static_cast<int>(sizeof small)) {
        // A long path: format again into room of the right size.
        large.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        text = large.data();
    }
    va_end(again);
    if (n <= 0) {
        return;
    }
    // The count, not a terminator, ends the text: a format character of NUL is
    // printed as a NUL byte.
    if (console.capture != nullptr) {
        console.capture->append(text, static_cast<std::size_t>(n));
    } else {
        std::fwrite(text, 1, static_cast<std::size_t>(n), stdout);
    }
}
