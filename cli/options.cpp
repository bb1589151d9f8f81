// Length values with their units, and the usage text.
#include <cmath>
#include <cstdlib>
#include <string>

#include "cli/options.h"
#include "merge/merge.h"

namespace {

struct LengthUnit {
    const char *suffix;
    double units_per_one;
};

// Searched in this order; a suffix that matches none is taken as millimetres.
constexpr LengthUnit length_units[] = {
    {"", 1536.0},
    {"mm", 1536.0},
    {"cm", 15360.0},
    {"in", 39014.4},
};

char lower_ascii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(const char *a, const char *b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (lower_ascii(*a) != lower_ascii(*b)) {
            return false;
        }
    }
    return *a == *b;
}

bool in_number_run(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '-';
}

const char *suffix_of(const char *text) {
    while (in_number_run(*text)) {
        ++text;
    }
    return text;
}

bool known_unit(const char *suffix) {
    for (const LengthUnit &unit : length_units) {
        if (equal_ignoring_case(suffix, unit.suffix)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool parse_length(const char *text, std::int32_t *length) {
    const char *suffix = suffix_of(text);
    // The number is found apart from the run: a sign or an exponent ends the
    // run but still belongs to the number.
    const double number = std::strtod(text, nullptr);
    double factor = length_units[0].units_per_one;
    for (const LengthUnit &unit : length_units) {
        if (equal_ignoring_case(suffix, unit.suffix)) {
            factor = unit.units_per_one;
            break;
        }
    }
    const double value = std::trunc(number * factor + 0.5);
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) {
        return false;
    }
    *length = static_cast<std::int32_t>(value);
    return true;
}

bool parse_hoop(const char *text, std::int32_t *width, std::int32_t *height) {
    const char *x = text;
    while (*x != '\0' && *x != 'x' && *x != 'X') {
        ++x;
    }
    if (*x == '\0') {
        return false;
    }
    std::string w(text, x);
    const char *h = x + 1;
    const char *h_unit = suffix_of(h);
    if (*suffix_of(w.c_str()) == '\0') {
        w += h_unit;
    }
    std::int32_t wu = 0, hu = 0;
    if (!known_unit(suffix_of(w.c_str())) || !known_unit(h_unit) || !parse_length(w.c_str(), &wu) ||
        !parse_length(h, &hu) || wu <= 0 || hu <= 0) {
        return false;
    }
    *width = wu;
    *height = hu;
    return true;
}

void print_usage(Run &run) {
    report(run.console, "%s",
           "This tool merges several pcs files into a single pcs file.\n"
           "Usage:\n"
           "  hoopjoin [options] files...\n"
           "Options:\n"
           "  -o filename\n"
           "    specifies output file name, default is pcsout.pcs\n"
           "  -w number[mm|cm|in]\n"
           "    width of a hoop (in mm)\n"
           "  -f character\n"
           "    p for .ps output\n"
           "    t for text output\n"
           "    (currently ignored)\n"
           "  -s number\n"
           "    additional space between designs\n");
}
