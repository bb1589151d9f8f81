// printf's plain conversions written without printf: most of the report and
// the picture is numbers and words, and printf costs more than the text.
#pragma once

#include <cstdarg>
#include <string>

// Whether every conversion of `fmt` is one append_plain writes as printf
// does: %d, %i, %u (with l, ll or z) and %s, each with a width at most, and
// %%.
bool is_plain_format(const char *fmt);
// Appends what vsnprintf would write for a plain format.
void append_plain(std::string &out, const char *fmt, std::va_list args);
