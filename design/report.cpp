#include "design/report.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "design/text.h"

namespace {

// One conversion of printf, `conversion` from its % to its letter, of one
// value.
template <class T> void append_one(std::string &out, const std::string &conversion, T value) {
    char small[64];
    const int n = std::snprintf(small, sizeof small, conversion.c_str(), value);
    if (n < 0) {
        return;
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.append(small, static_cast<std::size_t>(n));
        return;
    }
    std::vector<char> large(static_cast<std::size_t>(n) + 1);
    std::snprintf(large.data(), large.size(), conversion.c_str(), value);
    out.append(large.data(), static_cast<std::size_t>(n));
}

bool is(char c, const char *letters) {
    return c != 0 && std::strchr(letters, c) != nullptr;
}

// As vsnprintf would write `format`, but with every text argument's control
// characters shown escaped: the names and paths a line
// prints come from the user and the files. False, with `out` as it was, for
// a conversion it does not know; the caller formats from a copy of `args`.
bool append_escaped(std::string &out, const char *format, std::va_list args) {
    const std::size_t mark = out.size();
    for (const char *p = format; *p != 0; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const char *from = p++;
        p += std::strspn(p, "-+ #0");
        p += std::strspn(p, "0123456789");
        if (*p == '.') {
            ++p;
            p += std::strspn(p, "0123456789");
        }
        const std::size_t length = std::strspn(p, "hlzjtL");
        const std::string size(p, length);
        p += length;
        std::string conversion(from, static_cast<std::size_t>(p - from + 1));
        const char c = *p;
        if (c == '%' && p == from + 1) {
            out += '%';
        } else if (c == 's' && size.empty()) {
            const char *text = va_arg(args, const char *);
            append_one(out, conversion, escape_controls(text != nullptr ? text : "(null)").c_str());
        } else if (c == 'c' && size.empty()) {
            // A letter as the tool was given it, a NUL too (the summary
            // line's format letter): the count, not a terminator, ends it.
            append_one(out, conversion, va_arg(args, int));
        } else if (is(c, "di") && (size.empty() || size == "h" || size == "hh")) {
            append_one(out, conversion, va_arg(args, int));
        } else if (is(c, "di") && size == "l") {
            append_one(out, conversion, va_arg(args, long));
        } else if (is(c, "di") && size == "ll") {
            append_one(out, conversion, va_arg(args, long long));
        } else if (is(c, "uxXo") && (size.empty() || size == "h" || size == "hh")) {
            append_one(out, conversion, va_arg(args, unsigned));
        } else if (is(c, "uxXo") && size == "l") {
            append_one(out, conversion, va_arg(args, unsigned long));
        } else if (is(c, "uxXo") && size == "ll") {
            append_one(out, conversion, va_arg(args, unsigned long long));
        } else if (is(c, "uxXo") && size == "z") {
            append_one(out, conversion, va_arg(args, std::size_t));
        } else if (is(c, "fFeEgG") && size.empty()) {
            append_one(out, conversion, va_arg(args, double));
        } else {
            out.resize(mark);
            return false;
        }
    }
    return true;
}

void write(Report &console, const std::string &text) {
    if (console.capture != nullptr) {
        console.capture->append(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
}

} // namespace

void report(Report &console, const char *format, ...) {
    if (console.quiet) {
        return;
    }
    std::va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    std::string line;
    if (std::strcmp(format, "%s") == 0) {
        // A fixed text, written whole: the help's lines are its own.
        const char *text = va_arg(args, const char *);
        line = text != nullptr ? text : "(null)";
    } else if (!append_escaped(line, format, args)) {
        std::va_list twice;
        va_copy(twice, again);
        const int n = std::vsnprintf(nullptr, 0, format, again);
        if (n > 0) {
            std::vector<char> text(static_cast<std::size_t>(n) + 1);
            std::vsnprintf(text.data(), text.size(), format, twice);
            line.assign(text.data(), static_cast<std::size_t>(n));
        }
        va_end(twice);
    }
    va_end(again);
    va_end(args);
    write(console, line);
}
