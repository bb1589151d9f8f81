// Small text helpers the whole tool shares: ASCII case folding, where a
// file's name or a user's spelling may differ in case, numbers grouped by
// thousands as people read them, lengths in millimetres, and a file's name
// as it is shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Only A to Z fold: names in other scripts are compared as they are.
constexpr char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lower(std::string s);
// True when `s` ends in `lower_suffix` (given in lower case) in any case.
bool ends_with_ignoring_case(std::string_view s, std::string_view lower_suffix);
bool equal_ignoring_case(std::string_view a, std::string_view b);
// "12,345".
std::string grouped(std::uint64_t n);

// How a length is rounded to the places it is written with.
enum class Rounding {
    nearest, // half to even, as printf writes it
    up,      // a design's size: a hair too large never reads as its hoop's
    down,    // a hoop's size
};
// A length of the tool's units in millimetres, to `decimals` places (0 or
// 1): "12.5". A negative length has its minus sign, though it rounds to
// nothing.
std::string millimetres_text(std::int64_t units, int decimals,
                             Rounding rounding = Rounding::nearest);

// A file name as valid UTF-8: bytes that XML cannot carry (control
// characters, broken UTF-8) become U+FFFD.
std::string clean_utf8(const char *name);
// Text as the report prints it: control characters written as escapes
// ("\n", "\t", "\x1b", "\u009b"), and bytes that are not UTF-8 as "\xff",
// so that a name can neither break a line of the report nor drive the
// terminal. Everything else, a backslash too, stays as it is.
std::string escape_controls(std::string_view text);
// The file's name without its folders, as the user would call it.
std::string base_name(const char *path);
