/*
 * Tells the user, at the end of a run, which files to sew and which designs were left out, and
 * writes the stitching sheet as text. The console summary works from the run's results alone,
 * while the sheet reads each hoop file back to list its stops. The sheet's path is first checked
 * against the run's own files, then the whole text is built in memory, and only then is the output
 * created, written and committed. Both share the same small helpers for counts, times and names,
 * so they word things alike.
 */
#include "cli/closing.h"

#include <cstdio>

#include "design/text.h"
#include "preview/stitch_plan.h"
#include "preview/svg_preview.h"
#include "preview/svg_text.h"
#include "preview/thread_order.h"
#include "writing/format_encoder.h"

namespace {

// Only exactly 1 takes the singular, so nothing reads as "0 designs".
std::string counted(std::uint64_t n, const char *one, const char *more) {
    return grouped(n) + " " + (n == 1 ? one : more);
}

// Thread changes count towards the time as well as stitches, so two hoops with equal stitches can
// differ in minutes.
std::string minutes_text(const HoopFile &hoop) {
    const preview::SewingTime time =
        preview::sewing_time(static_cast<std::uint64_t>(hoop.stitches), hoop.thread_changes);
    return "about " + counted(time.minutes, "minute", "minutes");
}

std::string changes_text(std::uint64_t changes) {
    return changes == 0 ? "no thread change" : counted(changes, "thread change", "thread changes");
}

// The first few of many names, and how many more: a run of thousands of
// designs keeps its summary short.
constexpr std::size_t named_at_most = 5;

std::string designs_of(const HoopFile &hoop) {
    // With seven designs the text holds five names and "and 2 more"; with exactly five nothing is
    // added.
    std::string text;
    for (std::size_t k = 0; k < hoop.designs.size() && k < named_at_most; ++k) {
        text += (k == 0 ? "" : ", ") + preview::shown_name(hoop.designs[k]);
    }
    if (hoop.designs.size() > named_at_most) {
        text += " and " + grouped(hoop.designs.size() - named_at_most) + " more";
    }
    return text.empty() ? "no design" : text;
}

// "p.svg", "p.svg and p-2.svg", "p.svg to p-5.svg".
std::string pictures_text(const char *preview, std::size_t hoops) {
    const std::string first = preview;
    if (hoops == 1) {
        return "the picture " + first;
    }
    // The first picture keeps the name as given and later ones carry their hoop's number, so the
    // count of hoops is also the last number. sheet_refusal builds the names by the same rule, and
    // the two must agree.
    const std::string last = numbered_name(preview, static_cast<int>(hoops), ".svg");
    return "the pictures " + first + (hoops == 2 ? " and " : " to ") + last;
}

} // namespace

void report_closing(Report &console, const RunResults &results, const ThreadLists &lists) {
    if (!results.hoops.empty()) {
        report(console, "Files to sew, in this order:\n");
    }
    for (const HoopFile &hoop : results.hoops) {
        // A hoop number above 0 means this file is sewn without taking the fabric out after that
        // hoop; 0 means a hooping of its own.
        const std::string same =
            hoop.part.goes_on_from > 0
                ? ", in the same hooping as hoop " + std::to_string(hoop.part.goes_on_from)
                : std::string();
        report(console, "  %d. %s: %s%s; %s; %s\n", hoop.number, hoop.name,
               designs_of(hoop).c_str(), same.c_str(), changes_text(hoop.thread_changes).c_str(),
               minutes_text(hoop).c_str());
    }
    std::uint32_t left = 0;
    // Each reason once, in the order first met, with its designs.
    std::vector<std::pair<std::string, std::vector<const LeftOut *>>> reasons;
    for (const LeftOut &l : results.left_out) {
        // An entry can stand for several copies of a design, so the copies are added up, not the
        // entries.
        left += l.designs;
        auto it = reasons.begin();
        // A plain search through the list keeps the reasons in the order met, which a sorted map
        // would lose.
        while (it != reasons.end() && it->first != l.why) {
            ++it;
        }
        if (it == reasons.end()) {
            reasons.emplace_back(l.why, std::vector<const LeftOut *>{});
            // Adding to the vector may move its elements, so the iterator is taken afresh before
            // it is used below.
            it = reasons.end() - 1;
        }
        it->second.push_back(&l);
    }
    if (left > 0) {
        report(console, "Left out: %s of %s\n", grouped(left).c_str(),
               counted(results.designs_met, "design", "designs").c_str());
    }
    // The pointers lead into results.left_out, which does not change while this runs.
    for (const auto &[why, designs] : reasons) {
        std::uint64_t n = 0;
        std::string names;
        // Goes on past the fifth name because the total still needs the later entries. Two entries
        // of 3 copies and 1 print as "4 (a (3 copies), b)".
        for (std::size_t k = 0; k < designs.size(); ++k) {
            n += designs[k]->designs;
            if (k < named_at_most) {
                names += (k == 0 ? "" : ", ") + std::string(designs[k]->path);
                if (designs[k]->designs > 1) {
                    names += " (" + counted(designs[k]->designs, "copy", "copies") + ")";
                }
            }
        }
        // Counts the entries not named, not their copies, so it need not add up with the total
        // printed before the names.
        if (designs.size() > named_at_most) {
            names += " and " + grouped(designs.size() - named_at_most) + " more";
        }
        report(console, "  %s: %s (%s)\n", why.c_str(), grouped(n).c_str(), names.c_str());
    }
    // With nothing to sew there is no thread list to point to.
    if (results.hoops.empty()) {
        return;
    }
    if (lists.preview != nullptr || lists.sheet != nullptr) {
        std::string where;
        if (lists.sheet != nullptr) {
            where = "the sheet " + std::string(lists.sheet);
        }
        // Both places are joined when both were asked for, as in "the sheet s.txt, and the picture
        // p.svg".
        if (lists.preview != nullptr) {
            where += (where.empty() ? "" : ", and ") +
                     pictures_text(lists.preview, results.hoops.size());
        }
        report(console, "Thread list: %s\n", where.c_str());
    } else if (lists.chart) {
        // The hint appears only when a chart was asked for and neither file was named; without a
        // chart nothing is said about threads.
        report(console, "Thread list: none written; --sheet=FILE writes it as text, "
                        "--preview=FILE on each picture\n");
    }
}

void report_left_out_last(Report &console, const RunResults &results) {
    // Adds up the copies as report_closing does, so both lines give the same number. Nothing is
    // printed when no design was left out.
    std::uint32_t left = 0;
    for (const LeftOut &l : results.left_out) {
        left += l.designs;
    }
    if (left > 0) {
        report(console, "Not every design was merged: %s of %s left out, as said above\n",
               grouped(left).c_str(), grouped(results.designs_met).c_str());
    }
}

namespace {

// One hooping's part of the sheet: its counts, its jumps, the words for
// lining it up, and its stops in order. False when it cannot be read back.
bool sheet_of(RunServices &services, const std::vector<HoopFile> &hoops, const HoopFile &hoop,
              std::string &text) {
    std::vector<StopRow> stops;
    JumpTally jumps;
    // Comes before anything is added to the text, so a hoop that cannot be read leaves no
    // half-written section.
    if (!list_stops(services.storage, services.input.borrow(), hoop, stops, jumps)) {
        return false;
    }
    text += "\nHooping " + std::to_string(hoop.number) + " of " + std::to_string(hoops.size()) +
            ": " + base_name(hoop.name) + "\n";
    text += "  " + counted(static_cast<std::uint64_t>(hoop.stitches), "stitch", "stitches") + ", " +
            changes_text(hoop.thread_changes) + ", " + minutes_text(hoop) + "\n";
    // A name whose format is not recognised is treated as PCS, which decides the words about
    // trimming below.
    const bool pcs = format_of_name(hoop.name).value_or(OutputFormat::pcs) == OutputFormat::pcs;
    text += "  Jumps to cut: " + grouped(jumps.count) + ", " + preview::length_text(jumps.length) +
            " in all (moves over 3 mm: " + (pcs ? "PCS cannot trim" : "not trimmed") +
            ", so each is cut by hand)\n";
    for (const std::string &words : preview::hooping_words(hoops, hoop)) {
        text += "  " + words + "\n";
    }
    text += "  Thread order:\n";
    std::uint64_t number = 0;
    for (const StopRow &s : stops) {
        // The number is raised before the test, so the first stop past the limit prints the line
        // for the rest and ends the list. With a limit of 3 and 5 stops, that line says 2 more.
        if (++number > preview::listed_stops_limit) {
            text += "    ... and " + grouped(stops.size() - preview::listed_stops_limit) +
                    " more threads in this order\n";
            break;
        }
        // When a wanted thread is set, it is the one to put on and is named here instead of the
        // colour in the file. The note further down explains why the machine shows another.
        const std::string thread =
            s.wanted != nullptr
                ? preview::thread_text(s.wanted->entry, s.wanted->thread)
                : preview::thread_text(s.entry, preview::entry_thread(hoop, s.colour));
        std::string design;
        if (s.design != nullptr) {
            // Only one design is named for a stop; others that share it are given as a number.
            design = ", " + preview::shown_name(*s.design) +
                     (s.other_designs > 0 ? " and " + grouped(s.other_designs) + " more" : "");
        }
        // A stop without stitches is still listed, since the machine halts there and the numbers
        // have to match its stops.
        text += "    " + std::to_string(number) + ". " + thread + design + ": " +
                (s.stitches == 0 ? std::string("stop, no stitches")
                                 : counted(s.stitches, "stitch", "stitches")) +
                "\n";
        if (s.wanted != nullptr) {
            text += "       put on " + preview::colour_of(s.wanted->entry) +
                    ": the machine, full at 16 colours, shows " + std::to_string(s.colour) + " " +
                    preview::colour_of(s.entry) + "\n";
        }
        if (!s.machine.empty()) {
            text += "       the machine shows " + s.machine + "\n";
        }
    }
    return true;
}

// Why the sheet may not be written at `path`; empty when it may.
std::string sheet_refusal(RunServices &services, const std::vector<HoopFile> &hoops,
                          const char *path, const char *preview) {
    Storage &storage = services.storage;
    // The identity goes along with the path into each check below, so the comparison has more to
    // go on than the spelling of the name.
    const FileIdentity id = storage.identify(path);
    const std::string hoop = guarded_by(services.outputs, storage, path, id);
    if (!hoop.empty()) {
        return "it is the hoop file " + hoop + " of this run";
    }
    const std::string design = guarded_by(services.designs, storage, path, id);
    if (!design.empty()) {
        return refusal_for(services.designs, design);
    }
    // The pictures' names are worked out here from the preview's name and the hoops' numbers.
    // Without a preview there is nothing to compare with.
    if (preview != nullptr) {
        GuardedNames pictures;
        for (const HoopFile &h : hoops) {
            const std::string name =
                h.number == 1 ? std::string(preview) : numbered_name(preview, h.number, ".svg");
            guard_name(pictures, storage, name.c_str());
        }
        const std::string picture = guarded_by(pictures, storage, path, id);
        if (!picture.empty()) {
            return "it is the picture " + picture + " of this run";
        }
    }
    // Tested last, so a clash with a file of this run is reported as that and not in these general
    // words.
    return id.special ? "not a regular file" : "";
}

} // namespace

bool write_sheet(RunServices &services, const std::vector<HoopFile> &hoops, const char *path,
                 const char *preview) {
    Storage &storage = services.storage;
    // Decided before any output is created, so a refused path is left as it was.
    const std::string refused = sheet_refusal(services, hoops, path, preview);
    if (!refused.empty()) {
        report(services.console, "Cannot create file: %s: %s\n", path, refused.c_str());
        return false;
    }
    std::size_t count = 0;
    // A design sewn in several parts is counted with its first part only. Later parts, and hoops
    // that go on in an earlier hooping, add 0, so three parts of one design count as 1.
    for (const HoopFile &hoop : hoops) {
        count += hoop.part.part > 1 || hoop.part.goes_on_from > 0 ? 0 : hoop.designs.size();
    }
    std::string text = "Stitching sheet: " + counted(hoops.size(), "hooping", "hoopings") + ", " +
                       counted(count, "design", "designs") + "\n\nSpools to take out:\n";
    for (const preview::Spool &spool : preview::spools_of(hoops)) {
        // With a single hooping the list of hoops would say nothing, so it is left off.
        text += "  " + preview::thread_text(spool.colour, spool.thread) +
                (hoops.size() > 1 ? " (" + spool.hoops_text + ")" : std::string()) + "\n";
    }
    bool ok = true;
    for (const HoopFile &hoop : hoops) {
        // After the first hoop that cannot be read the rest are skipped, and the unfinished text
        // is not written because ok is tested again below.
        ok = ok && sheet_of(services, hoops, hoop, text);
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    ok = ok && storage.create_output(path) && storage.write_output(bytes, text.size());
    // A failed commit only clears ok; discarding is for failures before it. That includes a hoop
    // that could not be read, so discard_output can be called when create_output never was.
    if (ok && !storage.commit_output()) {
        ok = false;
    } else if (!ok) {
        storage.discard_output();
    }
    if (!ok) {
        // The reason may be empty, and then the colon before it is left out as well.
        const std::string why = storage.last_failure();
        report(services.console, "Cannot create file: %s%s%s\n", path, why.empty() ? "" : ": ",
               why.c_str());
    }
    return ok;
}
