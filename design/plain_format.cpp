/*
 * Formats text straight into a string for the simplest printf conversions, and hands anything else
 * back to the caller. The function copies literal runs between percent signs, parses width, length
 * and conversion letter, and reads the matching argument. On refusal it cuts the string back to
 * its earlier length, so the caller can format the whole message another way.
 */
#include "design/plain_format.h"

#include <charconv>
#include <cstddef>
#include <cstring>

bool append_plain(std::string &out, const char *fmt, std::va_list args) {
    const std::size_t mark = out.size();
    const char *run = fmt;
    for (const char *p = std::strchr(run, '%'); p != nullptr; p = std::strchr(run, '%')) {
        out.append(run, static_cast<std::size_t>(p - run));
        ++p;
        if (*p == '%') {
            out += '%';
            run = p + 1;
            continue;
        }
        std::size_t width = 0;
        while (*p >= '0' && *p <= '9') {
            width = width * 10 + static_cast<std::size_t>(*p - '0');
            ++p;
        }
        int longs = 0;
        bool size = false;
        if (*p == 'z') {
            size = true;
            ++p;
        } else {
            while (longs < 2 && *p == 'l') {
                ++longs;
                ++p;
            }
        }
        // Flags, precision, other letters and a lone % at the end of the format all stop here,
        // before an argument is read for them.
        if ((*p != 'd' && *p != 'i' && *p != 'u' && *p != 's') ||
            (*p == 's' && (size || longs > 0))) {
            out.resize(mark); // nothing of a format left to printf
            return false;
        }
        // Room for a sign and the digits of any 64-bit value; to_chars writes no terminator, so n
        // carries the length.
        char number[24];
        const char *from = number;
        std::size_t n = 0;
        if (*p == 's') {
            from = va_arg(args, const char *);
            if (from == nullptr) {
                from = "(null)"; // as the C library writes it
            }
            n = std::char_traits<char>::length(from);
        } else if (*p == 'u') {
            const unsigned long long v = size         ? va_arg(args, std::size_t)
                                         : longs == 2 ? va_arg(args, unsigned long long)
                                         : longs == 1 ? va_arg(args, unsigned long)
                                                      : va_arg(args, unsigned);
            n = static_cast<std::size_t>(std::to_chars(number, number + sizeof number, v).ptr -
                                         number);
        } else {
            const long long v = size         ? static_cast<long long>(va_arg(args, std::size_t))
                                : longs == 2 ? va_arg(args, long long)
                                : longs == 1 ? va_arg(args, long)
                                             : va_arg(args, int);
            n = static_cast<std::size_t>(std::to_chars(number, number + sizeof number, v).ptr -
                                         number);
        }
        // Width only pads on the left and never cuts: 42 with width 5 gets three spaces, while
        // 123456 is written whole.
        if (width > n) {
            out.append(width - n, ' ');
        }
        out.append(from, n);
        run = p + 1;
    }
    out.append(run);
    return true;
}
