// printf's plain conversions written without printf: most of the report and
// the picture is numbers and words, and printf costs more than the text.
#pragma once

#include <cstdarg>
#include <string>

// Appends what vsnprintf would write for `fmt` where every conversion is a
// plain one: %d, %i, %u (with l, ll or z) and %s (of char), each with a width at most,
// and %%. Any other leaves `out` as it was and gives false, with `args` read
// in part: the caller formats from a copy of its own.
bool append_plain(std::string &out, const char *fmt, std::va_list args);
