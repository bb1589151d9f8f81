/*
 * Writes the words and swatches below the layout, from the heading down to the thread order.
 * draw_panel moves a y downward as it writes and reads the merged file back through each_stop to
 * list the stops. panel_height works out the same drop beforehand from the counts in Summary, the
 * spools and the notes. The two must change together: a row added to one alone makes the height
 * disagree with what is drawn. Both wrap the same strings to the same rooms, so their line counts
 * agree.
 */
#include "preview/thread_order.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "writing/format_encoder.h"

namespace preview {

// Counts in tenths of a minute so that whole numbers can be rounded: 8,412 stitches give 140
// tenths and 3 changes give 30, together 17 minutes.
SewingTime sewing_time(std::uint64_t stitches, std::uint64_t changes) {
    // Whole minutes, to the nearest; a merge that sews at all takes one.
    const std::uint64_t tenths_of_minutes =
        stitches * 10 / stitches_per_minute + changes * 10 * minutes_per_change;
    // Adding half a minute before the division rounds to the nearest: 174 tenths give 17 minutes,
    // 175 give 18.
    std::uint64_t minutes = (tenths_of_minutes + 5) / 10;
    // Twenty stitches come to 0 tenths and are shown as 1 minute; a file with neither stitches nor
    // changes stays at 0.
    if (minutes == 0 && (stitches > 0 || changes > 0)) {
        minutes = 1;
    }
    return SewingTime{minutes};
}

std::string length_text(double units) {
    char text[32];
    if (metres(units) >= 1.0) {
        std::snprintf(text, sizeof text, "%.1f m", metres(units));
    } else {
        std::snprintf(text, sizeof text, "%.0f mm", units / pcs::units_per_mm);
    }
    return text;
}

// x and y are the top left corner of the square, while SVG places text by its baseline. Rows
// therefore pass y for the swatch and y + text_font for the words beside it.
void draw_swatch(SvgOut &svg, std::int64_t x, std::int64_t y, const PaletteEntry &e) {
    svg.format("<rect x=\"%" PRId64 "\" y=\"%" PRId64 "\" width=\"%" PRId64 "\" height=\"%" PRId64
               "\" fill=\"%s\" stroke=\"#000000\" stroke-width=\"%" PRId64 "\"/>\n",
               x, y, swatch, swatch, colour_of(e).c_str(), stitch_width / 2);
}

std::vector<std::string> heading_lines(const HoopFile &hoop, int hoops, std::uint32_t stitches,
                                       const Summary &s) {
    const BoundingBox &l = s.layout;
    // The parts hold only numbers and fixed words, no names, which is why draw_panel can write the
    // lines without escape_xml.
    std::vector<std::string> parts{
        "Layout " + millimetres(std::int64_t{l.max_x} - l.min_x) + " \xC3\x97 " +
            millimetres(std::int64_t{l.max_y} - l.min_y) + " mm",
        std::to_string(s.designs) + (s.designs == 1 ? " design" : " designs"),
        grouped(stitches) + " stitches",
        grouped(s.changes) + (s.changes == 1 ? " thread change" : " thread changes")};
    // A file sewn on in the hooping of the one before is no new hooping.
    if (hoop.part.goes_on_from > 0) {
        parts.push_back("goes on in the hooping of hoop file " +
                        std::to_string(hoop.part.goes_on_from));
    }
    if (hoops > 1) {
        parts.push_back("hoop file " + std::to_string(hoop.number) + " of " +
                        std::to_string(hoops));
    }
    const std::string between = " \xC2\xB7 ";
    const std::size_t room = room_in(panel_width, heading_font);
    std::vector<std::string> lines{parts.front()};
    for (std::size_t k = 1; k < parts.size(); ++k) {
        std::string &line = lines.back();
        // The separator counts only where it joins two parts: a line of 40 and a part of 12 need
        // 40 + 3 + 12 = 55 characters. A part wider than the room still gets a line of its own,
        // uncut.
        if (characters(line) + characters(between) + characters(parts[k]) <= room) {
            line += between + parts[k];
        } else {
            lines.push_back(parts[k]);
        }
    }
    return lines;
}

// Returns what each_stop returns, so false is about reading the file back; a failed write is kept
// in svg.ok instead. y is this function's own copy and stands at the top of the next row to write.
bool draw_panel(SvgOut &svg, InputStream &in, const HoopFile &hoop, int hoops,
                const std::vector<Spool> &spools, const PaletteEntry *palette,
                std::uint32_t stitches, const Summary &s, const HoopField &field,
                const std::vector<std::string> &notes, std::int64_t x, std::int64_t y) {
    svg.format("<g class=\"panel\" font-family=\"sans-serif\" font-size=\"%" PRId64 "\">\n",
               text_font);
    const std::vector<std::string> heading = heading_lines(hoop, hoops, stitches, s);
    for (std::size_t k = 0; k < heading.size(); ++k) {
        svg.format("<text class=\"summary\" x=\"%" PRId64 "\" y=\"%" PRId64
                   "\" font-size=\"%" PRId64 "\" font-weight=\"bold\">%s</text>\n",
                   x, y + heading_font, heading_font, heading[k].c_str());
        // The last heading line adds no step here, since the gap below the loop moves past it.
        // panel_height counts one heading line less for the same reason.
        y += k + 1 < heading.size() ? heading_line : 0;
    }
    y += row_height + mm;
    // Only a known field can say whether the design fits; otherwise the hoop's width alone is
    // given.
    if (field.known) {
        const std::string size = plain_millimetres(hoop.hoop_width) + " \xC3\x97 " +
                                 plain_millimetres(hoop.hoop_height) + " mm";
        svg.format("<text class=\"fit\" x=\"%" PRId64 "\" y=\"%" PRId64 "\">%s the %s hoop, "
                   "dashed \xC2\xB7 cross: center of the hoop \xC2\xB7 circle: first stitch "
                   "\xC2\xB7 square: last stitch</text>\n",
                   x, y + text_font, field.fits ? "fits" : "does not fit", size.c_str());
    } else {
        svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\">Hoop width %s mm between the dashed "
                   "lines \xC2\xB7 circle: first stitch \xC2\xB7 square: last stitch</text>\n",
                   x, y + text_font, millimetres(hoop.hoop_width).c_str());
    }
    y += row_height + mm;
    for (const std::string &note : notes) {
        for (const std::string &line : wrapped(note, note_room())) {
            svg.format("<text class=\"hooping\" x=\"%" PRId64 "\" y=\"%" PRId64 "\">", x,
                       y + text_font);
            // Wrapping comes first, then the marks, then the escapes. Each line so has its own
            // pair of marks, and an entity such as "&amp;" is neither split nor counted as five
            // characters.
            svg.text(escape_xml(isolated(line)));
            svg.text("</text>\n");
            y += row_height;
        }
    }
    // This small gap exists only below notes, and panel_height adds it on the same condition.
    y += notes.empty() ? 0 : mm;
    const SewingTime time = sewing_time(stitches, s.changes);
    svg.format("<text class=\"time\" x=\"%" PRId64 "\" y=\"%" PRId64 "\">Sewing time: about %s "
               "minute%s: %s stitch%s at %d a minute and %s thread change%s at a minute each"
               "</text>\n",
               x, y + text_font, grouped(time.minutes).c_str(), time.minutes == 1 ? "" : "s",
               grouped(stitches).c_str(), stitches == 1 ? "" : "es", stitches_per_minute,
               grouped(s.changes).c_str(), s.changes == 1 ? "" : "s");
    y += row_height + mm;
    // A PCS file cannot trim; a file of another format trims where the
    // designs did and before each move into the next design, unless the
    // run left trims out.
    const bool pcs = format_of_name(hoop.name).value_or(OutputFormat::pcs) == OutputFormat::pcs;
    // A name whose format is not recognised counts as PCS here, and gets the PCS wording.
    svg.format("<text class=\"jumps\" x=\"%" PRId64 "\" y=\"%" PRId64 "\">Jumps to cut: %s, %s in "
               "all (moves over 3 mm, drawn dashed: %s, so each is cut by hand)</text>\n",
               x, y + text_font, grouped(s.jumps.count).c_str(),
               length_text(s.jumps.length).c_str(), pcs ? "PCS cannot trim" : "not trimmed");
    y += row_height + mm;

    // The spools first, so that a person takes them out before starting:
    // this hooping's, each with the hoopings it is sewn in.
    svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\" font-weight=\"bold\">Spools for this "
               "hoop file</text>\n",
               x, y + text_font);
    for (const Spool &spool : spools) {
        // The step comes before the row, as y still stands on the title; after the loop y is on
        // the last spool line.
        y += row_height;
        svg.text("<g class=\"spool\">\n");
        draw_swatch(svg, x + stop_swatch_x, y, spool.colour);
        // Never cut: a long name goes on in lines of its own.
        const std::int64_t first_y = y;
        bool first = true;
        for (const std::string &line :
             wrapped(thread_text(spool.colour, spool.thread), spool_text_room())) {
            // The first line shares the swatch's row and each further line takes one more. first_y
            // keeps that first row for the hoopings, which are written after y has moved on.
            y += first ? 0 : row_height;
            first = false;
            svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\">", x + stop_colour_x,
                       y + text_font);
            // Words of open length go through svg.text, because format can fall back to a buffer
            // that holds 511 characters.
            svg.text(escape_xml(isolated(line)));
            svg.text("</text>\n");
        }
        // Where a run has several hoopings, the ones it is sewn in.
        if (hoops != 1) {
            svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\">%s</text>\n", x + stop_design_x,
                       first_y + text_font, escape_xml(spool.hoops_text).c_str());
        }
        svg.text("</g>\n");
    }
    y += row_height + mm;

    const std::int64_t tx = x;
    // The stop list moves its own y, which the lambda below changes by reference at each stop.
    std::int64_t ty = y;
    svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\" font-weight=\"bold\">Thread order"
               "</text>\n",
               tx, ty + text_font);
    std::uint64_t number = 0;
    const std::size_t design_room = room_in(stop_design_width, text_font);
    auto list_stop = [&](const Stop &stop) {
        // Stops past the limit are counted and skipped, but the reading goes on to the end of the
        // file, so its result still covers the whole file.
        if (++number > listed_stops_limit) {
            return;
        }
        ty += row_height;
        svg.format("<g class=\"stop%s\" font-family=\"monospace\">\n",
                   stop.stitches == 0 ? " empty" : "");
        svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\">%" PRIu64 ".</text>\n",
                   tx + stop_number_x, ty + text_font, number);
        // The swatch is the palette entry the machine shows, even where the words beside it name
        // another thread. stop.colour must be a valid index into the palette.
        draw_swatch(svg, tx + stop_swatch_x, ty, palette[stop.colour]);
        // The entry the machine shows, and the thread to put on for it.
        const std::string thread =
            stop.wanted != nullptr
                ? thread_text(stop.wanted->entry, stop.wanted->thread)
                : thread_text(palette[stop.colour], entry_thread(hoop, stop.colour));
        const std::vector<std::string> lines = wrapped(thread, stop_text_room());
        svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\">%2d ", tx + stop_colour_x,
                   ty + text_font, stop.colour);
        svg.text(escape_xml(isolated(lines.front())));
        svg.text("</text>\n");
        const std::int64_t row_y = ty;
        // The rest of a long thread's words under its first line, never cut.
        const auto indent = static_cast<std::int64_t>(3 * char_advance * text_font);
        // The indent is three characters wide, the same as the "%2d " before the first line, so
        // the thread's words line up under each other.
        for (std::size_t k = 1; k < lines.size(); ++k) {
            ty += row_height;
            svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\">", tx + stop_colour_x + indent,
                       ty + text_font);
            svg.text(escape_xml(isolated(lines[k])));
            svg.text("</text>\n");
        }
        // The design and the stitch count go back to row_y, the stop's first row, however many
        // lines the thread took.
        svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\">", tx + stop_design_x,
                   row_y + text_font);
        if (stop.design != nullptr) {
            // A stop gathered from several designs names the first and counts
            // the others.
            const std::string more =
                stop.other_designs > 0 ? " +" + std::to_string(stop.other_designs) : "";
            // The count is kept whole and the name gives way: 28 characters fit the column, so "
            // +12" leaves 24 for the name. The count stays outside the isolate marks, so that a
            // right-to-left name cannot move it.
            const std::size_t room = design_room > more.size() ? design_room - more.size() : 0;
            svg.text(escape_xml(isolated(fit(shown_name(*stop.design), room)) + more));
        }
        svg.text("</text>\n");
        if (stop.stitches == 0) {
            svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64
                       "\" text-anchor=\"end\">stop, no stitches</text>\n",
                       tx + thread_order_width, row_y + text_font);
        } else {
            svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64
                       "\" text-anchor=\"end\">%s stitch%s</text>\n",
                       tx + thread_order_width, row_y + text_font, grouped(stop.stitches).c_str(),
                       stop.stitches == 1 ? "" : "es");
        }
        if (stop.wanted != nullptr) {
            // The machine shows one entry, the design wants another thread:
            // the user threads the one the design wants.
            ty += row_height;
            // This second swatch shows the thread to put on, below the one for the machine's
            // entry.
            draw_swatch(svg, tx + stop_swatch_x, ty, stop.wanted->entry);
            svg.format("<text class=\"wanted\" x=\"%" PRId64 "\" y=\"%" PRId64
                       "\">put on %s: the machine, full at 16 colors, shows %d %s</text>\n",
                       tx + stop_colour_x, ty + text_font, colour_of(stop.wanted->entry).c_str(),
                       stop.colour, colour_of(palette[stop.colour]).c_str());
        }
        const std::string shows = machine_shows(hoop, stop);
        if (!shows.empty()) {
            // The machine's screen names its own nearest thread: the user
            // puts on the one above whatever it says.
            for (const std::string &line :
                 wrapped("the machine shows " + shows, stop_text_room())) {
                ty += row_height;
                svg.format("<text class=\"machine\" x=\"%" PRId64 "\" y=\"%" PRId64 "\">",
                           tx + stop_colour_x, ty + text_font);
                svg.text(escape_xml(isolated(line)));
                svg.text("</text>\n");
            }
        }
        svg.text("</g>\n");
    };
    // Only the stops matter here, so the callback for single stitches does nothing. The result is
    // held until the group is closed, which keeps the markup whole even when reading fails.
    const bool ok =
        each_stop(hoop, in, stitches, list_stop, [](const StitchRecord &, int, bool) {});
    // The remainder comes from the summary: with 5 stops past the limit this row says "and 5
    // more". It takes one row, which panel_height adds too.
    if (s.stops > listed_stops_limit) {
        ty += row_height;
        svg.format("<text x=\"%" PRId64 "\" y=\"%" PRId64 "\">\xE2\x80\xA6 and %" PRIu64
                   " more threads in this order</text>\n",
                   tx, ty + text_font, s.stops - listed_stops_limit);
    }
    svg.text("</g>\n");
    return ok;
}

std::int64_t panel_height(const Summary &s, const std::vector<Spool> &spools,
                          const std::vector<std::string> &notes, std::size_t heading) {
    // The listed_ counts have to cover the extra rows list_stop writes: the thread to put on, what
    // the machine shows, and the further lines of long thread texts. Leaving one out makes the
    // panel taller than its stated height.
    const std::uint64_t listed = std::min(s.stops, listed_stops_limit) + s.listed_wanted +
                                 s.listed_machine + s.listed_lines +
                                 (s.stops > listed_stops_limit ? 1 : 0);
    std::uint64_t spool_lines = 0;
    for (const Spool &spool : spools) {
        spool_lines += wrapped(thread_text(spool.colour, spool.thread), spool_text_room()).size();
    }
    std::uint64_t note_lines = 0;
    for (const std::string &note : notes) {
        note_lines += wrapped(note, note_room()).size();
    }
    // The five gaps follow the heading, the hoop line, the sewing time, the jumps and the spools;
    // the last single row is the title of the thread order. One heading line, no notes, two
    // one-line spools and three plain stops give 5 × 6 mm + 6 × 5 mm = 60 mm.
    return 5 * (row_height + mm) + (notes.empty() ? 0 : mm) +
           static_cast<std::int64_t>(heading > 0 ? heading - 1 : 0) * heading_line +
           static_cast<std::int64_t>(spool_lines + listed + note_lines + 1) * row_height;
}

} // namespace preview
