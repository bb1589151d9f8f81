/*
 * Turns names, counts and lengths into the strings the tool compares or shows, with no state kept
 * between calls. Folding works byte by byte on ASCII alone, so a string keeps its length and its
 * other bytes. Both cleaners walk the text against one UTF-8 check: a valid sequence is copied
 * whole, while a broken byte is replaced or escaped alone, so the walk moves on at every step. The
 * report's text arguments take the escaping path, file names cut from a path the replacing one.
 */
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

// Only the tail of `s` is folded, so a capital in `lower_suffix` never matches. The length check
// keeps the subtraction below from wrapping; an empty suffix matches everything.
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
        // A comma goes in where a multiple of three digits remains: for 12345 at i = 2, three are
        // left, giving 12,345. The i > 0 test stops 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

std::string millimetres_text(std::int64_t units, int decimals, Rounding rounding) {
    // Negating after the cast to unsigned gives the right size even for the lowest int64, whose
    // signed negation would overflow.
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
    // At 1536 units to the millimetre, 1920 units to one place give q = 12 and r = 768, an exact
    // half: nearest keeps the even 12 (1.2), up gives 1.3. A negative length is never rounded up
    // in size.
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

namespace {

// The length of the whole, shortest-form UTF-8 sequence of more than one
// byte at `p`, before `end`; 0 where there is none.
int sequence_at(const unsigned char *p, const unsigned char *end) {
    // Lead bytes C0, C1 and F5 upwards start nothing valid. The second-byte tests below refuse
    // overlong forms (E0, F0), surrogates (ED) and values past U+10FFFF (F4). The caller must
    // ensure that `p` is before `end`.
    const unsigned char c = *p;
    const int len = c >= 0xF0 && c <= 0xF4  ? 4
                    : c >= 0xE0 && c < 0xF0 ? 3
                    : c >= 0xC2 && c < 0xE0 ? 2
                                            : 0;
    bool valid = len > 0 && end - p >= len;
    for (int k = 1; valid && k < len; ++k) {
        valid = (p[k] & 0xC0) == 0x80;
    }
    if (valid && len == 3) {
        valid = !(c == 0xE0 && p[1] < 0xA0) && !(c == 0xED && p[1] >= 0xA0);
    }
    if (valid && len == 4) {
        valid = !(c == 0xF0 && p[1] < 0x90) && !(c == 0xF4 && p[1] >= 0x90);
    }
    return valid ? len : 0;
}

void append_hex(std::string &out, const char *prefix, unsigned value, int digits) {
    static constexpr char hex[] = "0123456789abcdef";
    out += prefix;
    for (int k = digits - 1; k >= 0; --k) {
        out += hex[(value >> (4 * k)) & 15];
    }
}

} // namespace

std::string clean_utf8(const char *name) {
    static const char replacement[] = "\xEF\xBF\xBD";
    std::string out;
    const auto *p = reinterpret_cast<const unsigned char *>(name);
    const auto *end = p + std::char_traits<char>::length(name);
    while (p != end) {
        const unsigned char c = *p;
        if (c < 0x20) {
            out += c == '\t' ? "\t" : replacement;
            ++p;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++p;
            continue;
        }
        const int len = sequence_at(p, end);
        if (len == 0) {
            out += replacement;
            // One byte only is skipped, so E2 82 41 gives two replacements and then keeps the A.
            ++p;
            continue;
        }
        out.append(reinterpret_cast<const char *>(p), static_cast<std::size_t>(len));
        p += len;
    }
    return out;
}

std::string escape_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p != end) {
        const unsigned char c = *p;
        if (c == '\n' || c == '\r' || c == '\t') {
            out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
            ++p;
        } else if (c < 0x20 || c == 0x7F) {
            append_hex(out, "\\x", c, 2);
            ++p;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++p;
        } else if (const int len = sequence_at(p, end); len == 0) {
            append_hex(out, "\\x", c, 2);
            ++p;
        } else if (len == 2 && c == 0xC2 && p[1] < 0xA0) {
            // U+0080 to U+009F: the controls a terminal may also act on.
            append_hex(out, "\\u", p[1], 4);
            p += 2;
        } else {
            out.append(reinterpret_cast<const char *>(p), static_cast<std::size_t>(len));
            p += len;
        }
    }
    return out;
}

std::string base_name(const char *path) {
    const char *name = path;
    for (const char *p = path; *p != 0; ++p) {
        // Either slash ends a folder on every system; a path ending in one gives an empty name.
        if (*p == '/' || *p == '\\') {
            name = p + 1;
        }
    }
    return clean_utf8(name);
}
