/*
 * Turns names, colours and lengths into the words the sheet shows, and measures text in characters
 * so that it can be cut or wrapped to a width. A room comes from room_in or one of the fixed
 * rooms, then goes with plain text to fit or wrapped. Marks and XML escapes are added after that,
 * so that no cut falls inside them.
 */
#include "preview/svg_text.h"

#include "design/text.h"

#include <limits>

namespace preview {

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

// Counts the bytes that start a character, skipping those of the form 10xxxxxx: "é" is two bytes
// and counts once.
std::size_t characters(const std::string &utf8) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // The isolate marks take no room.
        if (utf8[i] == '\xE2' &&
            (utf8.compare(i, 3, "\xE2\x81\xA8") == 0 || utf8.compare(i, 3, "\xE2\x81\xA9") == 0)) {
            // With the loop's own step this passes the mark's three bytes.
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
    // One place is kept for the ellipsis: "abcdefgh" in a room of 5 gives "abcd" and the ellipsis.
    // Stopping at a starting byte keeps characters whole.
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
    // A room of 0 could not shorten the rest, so such text comes back whole, as one line.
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
        // The breaking space is dropped. In a room of 10 plain letters a space at byte 7 breaks
        // the line (21 >= 20), one at byte 6 does not (18 < 20).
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
    // Three characters go to the entry's number, written as "%2d ".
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
    // The weights add up to 1, so l runs from 0 to 1; full green alone gives 0.7152 and is pale.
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
