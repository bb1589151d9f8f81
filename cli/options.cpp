// Length values with their units, and the usage text.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/hoop_names.h"
#include "cli/options.h"
#include "design/text.h"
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

namespace {

// The unit a person most likely meant by a word after the number.
const char *meant_unit(std::string word) {
    word = ascii_lower(std::move(word));
    if (!word.empty() && word.back() == 's') {
        word.pop_back();
    }
    struct Spelling {
        const char *word, *unit;
    };
    static const Spelling spellings[] = {
        {"in", "in"},         {"inch", "in"},       {"inche", "in"},      {"\"", "in"},
        {"mm", "mm"},         {"millimetre", "mm"}, {"millimeter", "mm"}, {"cm", "cm"},
        {"centimetre", "cm"}, {"centimeter", "cm"},
    };
    for (const Spelling &s : spellings) {
        if (word == s.word) {
            return s.unit;
        }
    }
    return nullptr;
}

} // namespace

std::string length_unit_fault(const char *text) {
    char *end = nullptr;
    std::strtod(text, &end);
    if (end == text || *end == '\0' || known_unit(end)) {
        return {};
    }
    std::string number(text, static_cast<std::size_t>(end - text));
    number.erase(0, number.find_first_not_of(' '));
    std::string rest = end;
    // "10,5cm": a comma for the decimal point.
    std::string better;
    if (rest[0] == ',' && rest.size() > 1 && rest[1] >= '0' && rest[1] <= '9') {
        std::size_t digits = 1;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
            ++digits;
        }
        const std::string unit = rest.substr(digits);
        if (known_unit(unit.c_str())) {
            better = number + "." + rest.substr(1, digits - 1) + unit;
        }
    } else {
        // "4 inch", "5 mm": a unit's word, or a space before the unit.
        rest.erase(0, rest.find_first_not_of(' '));
        if (const char *unit = meant_unit(rest)) {
            better = number + unit;
        }
    }
    return "Unknown unit: " + std::string(text) + ": " +
           (better.empty() ? std::string() : "write " + better + "; ") +
           "a length is a number with mm, cm or in right after it (100, 10.5cm, 4in), or none "
           "for mm";
}

namespace {

// One side of a hoop size: one number, with at most one unit after it.
struct HoopSide {
    std::string number, unit;
};

bool read_side(const std::string &text, HoopSide &side) {
    std::size_t i = 0, digits = 0, points = 0;
    for (; i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.'); ++i) {
        (text[i] == '.' ? points : digits) += 1;
    }
    side.number = text.substr(0, i);
    side.unit = text.substr(i);
    return digits > 0 && points <= 1 &&
           (side.unit.empty() || (known_unit(side.unit.c_str()) && !side.unit.empty()));
}

} // namespace

HoopSize parse_hoop(const char *text, std::int32_t *width, std::int32_t *height) {
    if (const NamedHoop *named = hoop_named(text)) {
        *width = named->width * pcs::units_per_mm;
        *height = named->height * pcs::units_per_mm;
        return HoopSize::ok;
    }
    const std::string all = text;
    const std::size_t x = all.find_first_of("xX");
    if (x == std::string::npos || all.find_first_of("xX", x + 1) != std::string::npos) {
        return HoopSize::bad;
    }
    HoopSide w, h;
    if (!read_side(all.substr(0, x), w) || !read_side(all.substr(x + 1), h)) {
        return HoopSize::bad;
    }
    // A unit given on one side only is the unit of both.
    if (w.unit.empty()) {
        w.unit = h.unit;
    }
    if (h.unit.empty()) {
        h.unit = w.unit;
    }
    std::int32_t wu = 0, hu = 0;
    if (!parse_length((w.number + w.unit).c_str(), &wu) ||
        !parse_length((h.number + h.unit).c_str(), &hu) || wu <= 0 || hu <= 0) {
        return HoopSize::bad;
    }
    // No hoop is 20 mm or less on both sides: such numbers are inches or
    // centimetres written without their unit.
    constexpr std::int32_t smallest_side = 20 * 1536;
    if (w.unit.empty() && wu <= smallest_side && hu <= smallest_side) {
        return HoopSize::without_unit;
    }
    *width = wu;
    *height = hu;
    return HoopSize::ok;
}

void print_usage(Report &console) {
    report(console, "%s",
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
