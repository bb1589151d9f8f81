/*
 * Carries a run from one hoop file to the next: the open file is sorted, finished and recorded in
 * the results, and then its successor is begun with an empty layout. Sorting has to come first
 * because it works on the file still open. A failure in the writer ends the sequence there and is
 * passed on as false.
 */
#include "merge/run.h"

#include "merge/format_files.h"

// The callback holds `this`, so the sequence must stay at its address for as long as the writer
// may call it.
HoopSequence::HoopSequence(RunServices &services, const RunSettings &settings, RunResults &results)
    : writer(services.storage, services.console, services.designs, services.outputs),
      services_(services), settings_(settings), results_(results) {
    if (settings.format != OutputFormat::pcs) {
        // The threads are named before the file is encoded: some formats
        // hold their names.
        writer.write_in_format(
            [this](HoopFile &done, std::string_view pcs, std::string &bytes) {
                name_threads(done);
                return hoop_in_format(services_.console, done, pcs, settings_, bytes);
            },
            settings.read_again || services.draws_files);
    }
}

void HoopSequence::name_threads(HoopFile &done) const {
    // The two lists run in parallel: entry k of the palette belongs to thread k.
    for (std::size_t k = 0; k < done.threads.size(); ++k) {
        name_by_chart(services_.chart, done.palette[k], done.threads[k]);
    }
    for (WantedColour &w : done.wanted) {
        name_by_chart(services_.chart, w.entry, w.thread);
    }
}

void HoopSequence::note_hoop_given(std::int32_t width, std::int32_t height) {
    // Judged afresh on each call: with the writer fixed at 100 by 100, giving 100 by 130 sets the
    // flag and giving 100 by 100 again clears it.
    hoop_changed =
        writer.hoop_fixed() && (width != writer.hoop_width() || height != writer.hoop_height());
}

bool HoopSequence::sort_open() {
    SortCount count{};
    bool sorted = false;
    if (!sew_in_planned_order(writer, count, sorted)) {
        return false;
    }
    if (sorted) {
        results_.sort_counts.push_back(count);
    }
    return true;
}

bool HoopSequence::finish_open(bool center, const HoopPart &part) {
    HoopFile done{};
    bool finished = false;
    if (!writer.finish(center, done, finished)) {
        return false;
    }
    // The writer can succeed without finishing a file, and then nothing is guarded or recorded.
    if (finished) {
        guard_name(services_.outputs, done.name, writer.checked_identity());
        // In other formats the callback set in the constructor has named them already, before
        // encoding.
        if (settings_.format == OutputFormat::pcs) {
            name_threads(done);
        }
        done.part = part;
        results_.hoops.push_back(std::move(done));
    }
    return true;
}

void HoopSequence::begin_next() {
    const int number = writer.number() + 1;
    // Needs a finished hoop in the results, since front() has no meaning on an empty list.
    results_.names.push_back(hoop_file_name(results_.hoops.front().name, number));
    writer.begin_file(number, results_.names.back().c_str());
    layout = RowLayout{};
}

bool HoopSequence::next() {
    if (!sort_open() || !finish_open(settings_.center)) {
        return false;
    }
    begin_next();
    return true;
}

bool HoopSequence::start_new(const char *design) {
    if (!next()) {
        return false;
    }
    report(services_.console, "Hoop file %d: %s begins with %s\n", writer.number(), writer.name(),
           design);
    return true;
}

bool HoopSequence::fresh() {
    // A file not yet begun is fresh already, so no number is used up.
    if (writer.designs().empty() && !writer.open()) {
        return true;
    }
    return next();
}
