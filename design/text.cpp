#include "design/text.h"

#include <cstdio>
#include <limits>

#include "design/pcs_format.h"

std::string ascii_lower(std::string s) {
    for (char &c : s) {
        c = ascii_lower(c);
    }
    return s;
}

bool ends_with_ignoring_case(std::string_view s, std::string_view lower_suffix) {
    if (s.size() < lower_suffix.size()) {
        return false;
    }
    const std::string_view tail = s.substr(s.size() - lower_suffix.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (ascii_lower(tail[i]) != lower_suffix[i]) {
            return false;
        }
    }
    return true;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string grouped(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

std::string millimetres_text(std::int64_t units, int decimals, Rounding rounding) {
    const std::uint64_t size =
        units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    const std::uint64_t scale = decimals == 0 ? 1 : 10;
    constexpr auto per_mm = static_cast<std::uint64_t>(pcs::units_per_mm);
    if (size > std::numeric_limits<std::uint64_t>::max() / scale) {
        // Past any length a design has: as printf writes the nearest.
        char text[64];
        std::snprintf(text, sizeof text, decimals == 0 ? "%.0f" : "%.1f",
                      static_cast<double>(units) / pcs::units_per_mm);
        return text;
    }
    std::uint64_t q = size * scale / per_mm;
    const std::uint64_t r = size * scale % per_mm;
    const bool away = rounding == Rounding::nearest
                          ? 2 * r > per_mm || (2 * r == per_mm && (q & 1) != 0)
                          : rounding == Rounding::up && r != 0 && units > 0;
    q += away ? 1 : 0;
    std::string text = units < 0 ? "-" : "";
    text += std::to_string(q / scale);
    if (decimals != 0) {
        text += '.';
        text += static_cast<char>('0' + q % scale);
    }
    return text;
}
