#include "preview/svg_text.h"

#include "design/text.h"

#include <limits>

namespace preview {

std::string clean_utf8(const char *name) {
    static const char replacement[] = "\xEF\xBF\xBD";
    std::string out;
    const auto *p = reinterpret_cast<const unsigned char *>(name);
    while (*p != 0) {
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
        // A whole, shortest-form UTF-8 sequence, or the replacement.
        int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        bool valid = len > 0;
        for (int k = 1; valid && k < len; ++k) {
            valid = (p[k] & 0xC0) == 0x80;
        }
        if (valid && len == 3) {
            valid = !(c == 0xE0 && p[1] < 0xA0) && !(c == 0xED && p[1] >= 0xA0);
        }
        if (valid && len == 4) {
            valid = !(c == 0xF0 && p[1] < 0x90) && !(c == 0xF4 && p[1] >= 0x90);
        }
        if (!valid) {
            out += replacement;
            ++p;
            continue;
        }
        out.append(reinterpret_cast<const char *>(p), static_cast<std::size_t>(len));
        p += len;
    }
    return out;
}

std::string escape_xml(const std::string &s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::size_t characters(const std::string &utf8) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // The isolate marks take no room.
        if (utf8[i] == '\xE2' &&
            (utf8.compare(i, 3, "\xE2\x81\xA8") == 0 || utf8.compare(i, 3, "\xE2\x81\xA9") == 0)) {
            i += 2;
            continue;
        }
        n += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
    }
    return n;
}

std::string fit(const std::string &utf8, std::size_t room) {
    if (characters(utf8) <= room) {
        return utf8;
    }
    if (room == 0) {
        return "";
    }
    std::size_t keep = room - 1, i = 0, seen = 0;
    for (; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && seen++ == keep) {
            break;
        }
    }
    return utf8.substr(0, i) + "\xE2\x80\xA6";
}

std::vector<std::string> wrapped(const std::string &utf8, std::size_t room) {
    std::vector<std::string> lines;
    std::string rest = utf8;
    while (room > 0 && characters(rest) > room) {
        // The byte where the room ends, and the last space before it.
        std::size_t end = 0, seen = 0, space = std::string::npos;
        for (; end < rest.size(); ++end) {
            if ((static_cast<unsigned char>(rest[end]) & 0xC0) != 0x80) {
                if (seen == room) {
                    break;
                }
                ++seen;
            }
            if (rest[end] == ' ') {
                space = end;
            }
        }
        // A space in the last third of the line breaks it; else the room does.
        const bool at_space = space != std::string::npos && space * 3 >= end * 2;
        lines.push_back(rest.substr(0, at_space ? space : end));
        rest = rest.substr(at_space ? space + 1 : end);
    }
    lines.push_back(rest);
    return lines;
}

std::size_t spool_text_room() {
    return room_in(stop_thread_width, text_font);
}

std::size_t stop_text_room() {
    const std::size_t room = spool_text_room();
    return room > 3 ? room - 3 : 0;
}

std::size_t note_room() {
    return room_in(panel_width, text_font);
}

std::size_t room_in(std::int64_t width, std::int64_t font) {
    if (width <= 0 || font <= 0) {
        return 0;
    }
    return static_cast<std::size_t>(static_cast<double>(width) /
                                    (char_advance * static_cast<double>(font)));
}

std::string base_name(const char *path) {
    const char *name = path;
    for (const char *p = path; *p != 0; ++p) {
        if (*p == '/' || *p == '\\') {
            name = p + 1;
        }
    }
    return clean_utf8(name);
}

std::string isolated(const std::string &utf8) {
    return "\xE2\x81\xA8" + utf8 + "\xE2\x81\xA9";
}

std::string colour_of(const PaletteEntry &e) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex(7, '#');
    for (int k = 0; k < 3; ++k) {
        hex[static_cast<std::size_t>(1 + 2 * k)] = digits[e.bytes[k] >> 4];
        hex[static_cast<std::size_t>(2 + 2 * k)] = digits[e.bytes[k] & 15];
    }
    return hex;
}

bool is_pale(const PaletteEntry &e) {
    const double l = (0.2126 * e.bytes[0] + 0.7152 * e.bytes[1] + 0.0722 * e.bytes[2]) / 255.0;
    return l > pale_luminance;
}

std::string millimetres(std::int64_t units) {
    return millimetres_text(units, 1);
}

std::string plain_millimetres(std::int64_t units) {
    return millimetres_text(units, units % mm == 0 ? 0 : 1);
}

std::string size_text(const BoundingBox &b) {
    return millimetres(std::int64_t{b.max_x} - b.min_x) + " \xC3\x97 " +
           millimetres(std::int64_t{b.max_y} - b.min_y) + " mm";
}

} // namespace preview
