/*
 * Turns the text of a thread chart into a list of threads and finds in it the one nearest to a
 * given colour. Parsing goes line by line: the first line that isn't blank must pass as the
 * header, and each later one is skipped, becomes an entry or ends the reading with a reason. An
 * entry's Lab value is worked out as it is read, so a search converts only the wanted colour and
 * then compares. Naming a thread relies on that search, which needs a chart with at least one
 * thread.
 */
#include "merge/thread_chart.h"
#include "design/text.h"

#include <cstddef>

namespace {

// Distances up to this look the same to most people: no need to say them.
constexpr double unnoticed_distance = 3.0;
// A chart larger than any maker's, so that a wrong file is not read for long.
constexpr std::size_t most_threads = 100000;

std::string trimmed(const std::string &s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) {
        ++b;
    }
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) {
        --e;
    }
    return s.substr(b, e - b);
}

// "#rrggbb" (the # may be left out).
bool hex_colour(const std::string &text, PaletteEntry &colour) {
    // Each digit shifts its byte up by 16, so two digits push out whatever the byte held: "1a"
    // gives 1, then 1 * 16 + 10 = 26. On false the colour may be partly overwritten.
    const std::string t = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (t.size() != 6) {
        return false;
    }
    for (int k = 0; k < 6; ++k) {
        const int v = hex_digit(t[static_cast<std::size_t>(k)]);
        if (v < 0) {
            return false;
        }
        colour.bytes[k / 2] = static_cast<unsigned char>(colour.bytes[k / 2] * 16 + v);
    }
    return true;
}

// A decimal 0 to 255 at `at`, moving past it.
bool channel(const std::string &line, std::size_t &at, unsigned char &value) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;
    }
    int v = 0, digits = 0;
    // Stopping at four digits keeps v from overflowing on a long run, and still refuses it: "1234"
    // is over 255, and "00012" leaves a digit where a separator must stand.
    while (at < line.size() && line[at] >= '0' && line[at] <= '9' && digits < 4) {
        v = v * 10 + (line[at++] - '0');
        ++digits;
    }
    if (digits == 0 || v > 255 ||
        (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r')) {
        return false;
    }
    value = static_cast<unsigned char>(v);
    return true;
}

// The fields of a CSV line; a field may be quoted, with "" for a quote.
std::vector<std::string> csv_fields(const std::string &line) {
    // Starts with one field, so that n commas outside quotes give n + 1 fields, empty ones
    // included.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Tested before the lone quote, or a doubled one would close the field and open it again,
        // losing the character: "a ""b""" in its quotes reads as a "b".
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    // Trimming comes after the quotes are gone, so blanks at the ends of a quoted field go too.
    for (std::string &f : fields) {
        f = trimmed(f);
    }
    return fields;
}

// The result is false in every case, so a caller can set the reason and give up in one return.
bool bad(std::string &why, std::size_t line, const std::string &what) {
    why = "line " + std::to_string(line) + ": " + what;
    return false;
}

} // namespace

bool chart_kind(const char *path, ChartKind *kind) {
    const std::string p = path;
    if (ends_with_ignoring_case(p, ".gpl")) {
        *kind = ChartKind::gpl;
        return true;
    }
    if (ends_with_ignoring_case(p, ".csv")) {
        *kind = ChartKind::csv;
        return true;
    }
    return false;
}

// On false the chart keeps the threads read before the bad line, so it is to be used only on true.
bool parse_chart(const std::string &text, ChartKind kind, ThreadChart &chart, std::string &why) {
    chart.threads.clear();
    std::size_t number = 0, at = 0;
    bool header_seen = false;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Blank and skipped lines count too, so the number in a message is the line's place in the
        // text.
        ++number;
        // A UTF-8 byte order mark isn't a blank that trimming removes; left in, it would make the
        // GIMP header fail its comparison.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) {
            line.erase(0, 3);
        }
        const std::string plain = trimmed(line);
        if (plain.empty()) {
            continue;
        }
        if (!header_seen) {
            header_seen = true;
            if (kind == ChartKind::gpl) {
                if (plain != "GIMP Palette") {
                    return bad(why, number, "not a GIMP palette: it begins \"" + plain + "\"");
                }
            } else {
                const std::vector<std::string> f = csv_fields(plain);
                PaletteEntry colour{};
                if (f.size() == 4 && hex_colour(f[3], colour)) {
                    // A thread where the header belongs: taken for the header,
                    // it would be lost without a word.
                    return bad(why, number,
                               "a thread before the header brand,number,name,color: " + plain);
                }
                if (f.size() < 4) {
                    return bad(why, number, "the header is not brand,number,name,color");
                }
            }
            continue;
        }
        if (chart.threads.size() == most_threads) {
            return bad(why, number, "more threads than any chart has");
        }
        ChartEntry entry{};
        if (kind == ChartKind::gpl) {
            // These lines may stand anywhere after the header; a thread's line begins with a
            // digit, so none is mistaken for them.
            if (plain[0] == '#' || plain.rfind("Name:", 0) == 0 ||
                plain.rfind("Columns:", 0) == 0) {
                continue;
            }
            // The three calls share p and run in order, each starting where the last stopped: "255
            // 0 0 Red" leaves p at 7, and the rest is the name.
            std::size_t p = 0;
            if (!channel(plain, p, entry.colour.bytes[0]) ||
                !channel(plain, p, entry.colour.bytes[1]) ||
                !channel(plain, p, entry.colour.bytes[2])) {
                return bad(why, number, "not red, green and blue from 0 to 255: " + plain);
            }
            entry.name.name = trimmed(plain.substr(p));
        } else {
            const std::vector<std::string> f = csv_fields(plain);
            if (f.size() != 4) {
                return bad(why, number,
                           "not brand,number,name,color: " + std::to_string(f.size()) + " fields");
            }
            if (!hex_colour(f[3], entry.colour)) {
                return bad(why, number, "not a color: " + f[3]);
            }
            entry.name = ThreadName{f[0], f[1], f[2]};
        }
        if (entry.name.empty()) {
            entry.name.name = "unnamed";
        }
        entry.lab = lab_of(entry.colour);
        chart.threads.push_back(entry);
    }
    // Reached by an empty text or a header alone; no single line is at fault, so the reason has no
    // number.
    if (chart.threads.empty()) {
        why = "no thread in it";
        return false;
    }
    return true;
}

// The reference points into the chart's own list, and holds only while that list is left
// unchanged.
const ChartEntry &nearest_in_chart(const ThreadChart &chart, const PaletteEntry &colour,
                                   double *distance) {
    const Lab wanted = lab_of(colour);
    const ChartEntry *best = nullptr;
    double best_distance = 0;
    for (const ChartEntry &e : chart.threads) {
        const double d = ciede2000(wanted, e.lab);
        // The null test takes the first thread whatever its distance, so the starting 0 is never
        // compared; the strict comparison keeps the earlier of two equals.
        if (best == nullptr || d < best_distance) {
            best = &e;
            best_distance = d;
        }
    }
    if (distance != nullptr) {
        *distance = best_distance;
    }
    return *best;
}

void name_by_chart(const ThreadChart &chart, const PaletteEntry &colour, DesignThread &thread) {
    if (chart.threads.empty() || thread.any_thread) {
        return;
    }
    double distance = 0;
    const ChartEntry &best = nearest_in_chart(chart, colour, &distance);
    // A distance of exactly 3 is stored as 0, one of 3.2 as it is.
    const double shown = distance > unnoticed_distance ? distance : 0;
    // Tested before a name is filled in below: a second call would take the chart's name for the
    // design's own and come through here.
    if (!thread.name.empty()) {
        // The design's own name stays; the user's thread is said beside it.
        thread.yours = best.name;
        thread.yours_colour = best.colour;
        thread.yours_distance = shown;
        return;
    }
    thread.name = best.name;
    thread.distance = shown;
    thread.by_chart = true;
    thread.chart_colour = best.colour;
}
