/*
 * Folds and compares ASCII text byte by byte through the header's one-character ascii_lower, and
 * writes numbers with thousands commas.
 */
#include "design/text.h"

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
        // A comma goes in wherever a multiple of three digits remains: 1234567 gets one before
        // indexes 1 and 4, giving 1,234,567. Testing i > 0 keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}
