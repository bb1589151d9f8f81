/*
 * Turns a run's hoop files into the thread names, spool lists and counts that a picture states.
 * spools_of works on the whole run at once, and spool_in_hooping then cuts a spool down to one
 * hooping. For a single file, read_merged_header comes first, since its stitch count tells
 * summarise how far each_stop is to read. summarise walks the records once, so that a sheet can be
 * measured before it is drawn.
 */
#include "preview/stitch_plan.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "design/text.h"
#include "preview/svg_text.h"

namespace preview {

namespace {

// Empty parts add no space, so a thread with only a number and a name reads "002 Black".
std::string name_text(const ThreadName &n) {
    std::string text;
    for (const std::string *part : {&n.brand, &n.number, &n.name}) {
        if (!part->empty()) {
            if (!text.empty()) {
                text += ' ';
            }
            text += clean_utf8(part->c_str());
        }
    }
    return text;
}

std::string distance_text(double distance) {
    char far[32];
    // The literal is in two pieces because E is a hex digit: joined, it would be read as part of
    // the escape before it.
    std::snprintf(far, sizeof far,
                  "\xCE\x94"
                  "E %.1f",
                  distance);
    return far;
}

} // namespace

std::string thread_text(const PaletteEntry &colour, const DesignThread &thread) {
    const ThreadName &n = thread.name;
    if (n.empty()) {
        return colour_of(colour) + (thread.made_up ? ", made-up color" : ", no thread named");
    }
    std::string text = name_text(n);
    if (thread.made_up) {
        text += ", for a made-up color";
    }
    if (thread.distance > 0) {
        // Named by the user's chart, whose nearest thread is this far off.
        text += " (nearest, " + distance_text(thread.distance) + ")";
    }
    if (!thread.yours.empty()) {
        // The design's thread, and the user's own nearest to it.
        text += " \xE2\x80\x94 yours: " + name_text(thread.yours);
        if (thread.yours_distance > 0) {
            text += ", " + distance_text(thread.yours_distance);
        }
    }
    return text;
}

std::string stop_thread_text(const HoopFile &hoop, const PaletteEntry &entry, const Stop &stop) {
    return stop.wanted != nullptr ? thread_text(stop.wanted->entry, stop.wanted->thread)
                                  : thread_text(entry, entry_thread(hoop, stop.colour));
}

// Compares what the machine displays with the thread to put on, and gives text only when they
// differ in colour or in name. stop.machine is filled in as each_stop closes a stop, so the Stop
// must come from its visit call.
std::string machine_shows(const HoopFile &hoop, const Stop &stop) {
    if (stop.machine == nullptr || stop.machine->thread == nullptr) {
        return {};
    }
    const ChartThread &t = *stop.machine->thread;
    const std::string shown = name_text(chart_name(t, stop.machine->brand));
    const DesignThread &wanted =
        stop.wanted != nullptr ? stop.wanted->thread : entry_thread(hoop, stop.colour);
    static const PaletteEntry none{};
    const PaletteEntry &colour =
        stop.wanted != nullptr ? stop.wanted->entry
        : stop.colour >= 0 && static_cast<std::size_t>(stop.colour) < hoop.palette.size()
            ? hoop.palette[static_cast<std::size_t>(stop.colour)]
            : none;
    // The design's own thread is the machine's: nothing to tell apart.
    if (same_colour(colour, t.colour) && name_text(wanted.name) == shown) {
        return {};
    }
    return shown;
}

const DesignThread &entry_thread(const HoopFile &hoop, int entry) {
    static const DesignThread none;
    return entry >= 0 && static_cast<std::size_t>(entry) < hoop.threads.size()
               ? hoop.threads[static_cast<std::size_t>(entry)]
               : none;
}

std::vector<Spool> spools_of(const std::vector<HoopFile> &hoops) {
    std::vector<Spool> spools;
    // Holds positions, not pointers, because push_back may move the spools.
    std::unordered_map<std::string, std::size_t> index;
    auto add = [&](const PaletteEntry &design_colour, const DesignThread &design_thread, int hoop) {
        // With the user's chart, the spool is the user's thread, in its own
        // colour: the one to take out.
        PaletteEntry colour = design_colour;
        DesignThread thread = design_thread;
        if (!design_thread.yours.empty()) {
            // Starting afresh drops `yours` and the made-up mark, so thread_text names this thread
            // once and not as a substitute.
            thread = DesignThread{};
            thread.name = design_thread.yours;
            thread.distance = design_thread.yours_distance;
            colour = design_thread.yours_colour;
        } else if (design_thread.by_chart) {
            colour = design_thread.chart_colour;
        }
        const ThreadName &n = thread.name;
        std::string key = colour_of(colour);
        // A name outranks the colour: one name in two colours is one spool, in the colour met
        // first. The separator keeps brand "A" with number "12" apart from brand "A1" with number
        // "2".
        if (!n.empty()) {
            key = n.brand;
            key += '\x1f';
            key += n.number;
            key += '\x1f';
            key += n.name;
        }
        auto [at, added] = index.emplace(key, spools.size());
        if (added) {
            spools.push_back(Spool{colour, thread, {}, {}, {}});
        }
        // Colours of several hoopings, or of one, may come to one thread,
        // each at its own distance.
        Spool &spool = spools[at->second];
        // One hoop's calls come together, so looking at the last entry is enough to keep a hoop
        // from being listed twice. The list follows the order of `hoops`, which must rise by
        // number for the binary searches done later.
        if (spool.hoops.empty() || spool.hoops.back() != hoop) {
            spool.hoops.push_back(hoop);
            spool.distances.push_back(thread.distance);
        }
        // The last distance belongs to this hoop: colours at 2.0 and 3.5 from the thread leave 3.5
        // here, while the spool's own figure is the largest over all hoops.
        spool.distances.back() = std::max(spool.distances.back(), thread.distance);
        spool.thread.distance = std::max(spool.thread.distance, thread.distance);
    };
    for (const HoopFile &hoop : hoops) {
        for (std::size_t k = 0; k < hoop.threads.size() && k < hoop.palette.size(); ++k) {
            add(hoop.palette[k], hoop.threads[k], hoop.number);
        }
        for (const WantedColour &w : hoop.wanted) {
            add(w.entry, w.thread, hoop.number);
        }
    }
    for (Spool &spool : spools) {
        spool.hoops_text = hoops_in_words(spool.hoops);
    }
    return spools;
}

Spool spool_in_hooping(const Spool &spool, int hoop) {
    Spool own{spool.colour, spool.thread, {}, {}, spool.hoops_text};
    // Needs the hoops in rising order. A hoop that is not found leaves the run's largest distance
    // in place; the copy's own lists stay empty either way.
    const auto at = std::lower_bound(spool.hoops.begin(), spool.hoops.end(), hoop);
    if (at != spool.hoops.end() && *at == hoop) {
        own.thread.distance = spool.distances[static_cast<std::size_t>(at - spool.hoops.begin())];
    }
    return own;
}

std::string hoops_in_words(const std::vector<int> &hoops) {
    constexpr std::size_t named = 3;
    std::string text = hoops.size() == 1 ? "hoop file " : "hoop files ";
    for (std::size_t k = 0; k < hoops.size() && k < named; ++k) {
        text += (k == 0 ? "" : ", ") + std::to_string(hoops[k]);
    }
    if (hoops.size() > named) {
        text += " and " + grouped(hoops.size() - named) + " more";
    }
    return text;
}

std::string shown_name(const MergedDesign &d) {
    std::string name = base_name(d.path);
    if (d.copy > 0) {
        name += " (" + std::to_string(d.copy) + ")";
    }
    if (d.parts > 0) {
        name += " part " + std::to_string(d.part) + " of " + std::to_string(d.parts);
    }
    return name;
}

bool read_merged_header(InputStream &in, MergedHeader &header) {
    unsigned char bytes[pcs::merged_header_size];
    // Reads on from where the stream stands, so call it before anything has moved the stream. On
    // failure the header is left as it was.
    if (!read_exact(in, bytes, sizeof bytes)) {
        return false;
    }
    for (int i = 0; i < pcs::palette_size; ++i) {
        std::copy(bytes + pcs::palette_offset + i * pcs::palette_entry_size,
                  bytes + pcs::palette_offset + (i + 1) * pcs::palette_entry_size,
                  header.palette[i].bytes);
    }
    header.stitches = read_u16le(bytes + pcs::merged_count_offset);
    return true;
}

int changed_colour(const StitchRecord &r, int colour) {
    // A colour change carries its palette index in x. Since each_stop starts at 0 and changes
    // colour only through here, a stop's colour can index an array of palette size.
    return (r.x >= 0 && r.x < pcs::palette_size) ? r.x : colour;
}

bool summarise(const HoopFile &hoop, InputStream &in, std::uint32_t stitches, Summary &s) {
    bool used[pcs::palette_size] = {};
    auto count_stop = [&](const Stop &stop) {
        s.changes += stop.changed;
        // Every stop is counted, but only those up to the limit are measured, since the list ends
        // there.
        if (++s.stops <= listed_stops_limit) {
            s.listed_wanted += stop.wanted != nullptr;
            const std::string shows = machine_shows(hoop, stop);
            s.listed_machine +=
                shows.empty() ? 0 : wrapped("the machine shows " + shows, stop_text_room()).size();
            // The colour itself is written as seven characters, whichever it is.
            const std::string thread =
                stop.wanted != nullptr
                    ? thread_text(stop.wanted->entry, stop.wanted->thread)
                    : thread_text(PaletteEntry{}, entry_thread(hoop, stop.colour));
            // A stop has one line already, so a name wrapped to three lines adds two.
            s.listed_lines += wrapped(thread, stop_text_room()).size() - 1;
        }
    };
    const bool ok =
        each_stop(hoop, in, stitches, count_stop, [&](const StitchRecord &r, int colour, bool cut) {
            if (!s.have_stitch) {
                s.first_x = r.x;
                s.first_y = r.y;
                s.have_stitch = true;
            }
            s.last_x = r.x;
            s.last_y = r.y;
            // The cut comes before this record, so the tally must hear of it first.
            if (cut) {
                s.jumps.trim();
            }
            s.jumps.record(r);
            // Jumps put no colour to use. `used` lets each colour in once, so used_order cannot
            // overrun the palette: colours sewn 3, 1, 3 give 3, 1.
            if (r.command != pcs::command_jump && !used[colour]) {
                used[colour] = true;
                s.used_order[s.used++] = colour;
            }
        });
    if (!ok) {
        return false;
    }
    const LayoutExtent extent = layout_extent(hoop.designs);
    s.layout = extent.box;
    s.designs = extent.designs;
    return true;
}

} // namespace preview
