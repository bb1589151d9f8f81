// Merging one design file: two passes over its records, whatever its
// format, the first for its extent and the second to place and copy it.
#include "merge/merge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "design/design_reader.h"
#include "design/text.h"
#include "design/thread_colours.h"
#include "merge/design_palette.h"
#include "merge/design_walk.h"
#include "merge/split_design.h"

namespace {

// The extent of the first pass, its first stitch or jump and its trims.
struct Extent {
    // Held here, not in the pass's result, so that they stay in registers.
    BoundingBox box;
    std::uint32_t stitch_records = 0, trims = 0;
    bool out_of_range_met = false;
    Record first{};
    bool whole;
    // A design over the limit by itself is left out: the rest of it is not read.
    bool more() const { return whole || stitch_records <= pcs::stitch_limit; }
    void colour(int) {}
    void trim(const Record &) { ++trims; }
    void out_of_range() { out_of_range_met = true; }
    bool needle(const Record &r) {
        if (stitch_records++ == 0) {
            first = r;
        }
        box.min_x = r.x < box.min_x ? r.x : box.min_x;
        box.min_y = r.y < box.min_y ? r.y : box.min_y;
        box.max_x = r.x > box.max_x ? r.x : box.max_x;
        box.max_y = r.y > box.max_y ? r.y : box.max_y;
        return true;
    }
};

// The jump that takes the needle from the design before into this one, when
// the design starts with a stitch somewhere else: without it the machine
// would sew a thread across the hoop.
struct EntryJump {
    bool needed = false;
    std::int32_t x = 0, y = 0;
};

EntryJump entry_jump(const HoopWriter &writer, const FirstPass &extent, Offsets offsets) {
    EntryJump jump;
    if (writer.stitch_count() == 0 || extent.stitch_records == 0 ||
        extent.first.kind == RecordKind::jump) {
        return jump;
    }
    jump.x = static_cast<std::int32_t>(extent.first.x + offsets.dx);
    jump.y = static_cast<std::int32_t>(extent.first.y + offsets.dy);
    jump.needed = jump.x != writer.needle_x() || jump.y != writer.needle_y();
    return jump;
}

// A colour change takes effect at the design's next stitch or jump: before
// the first one only when it changes the colour in force, after it always,
// since a change to the same colour is a stop. Of several changes in a row
// only the last counts, and changes after the last stitch are not written.
// A record the first pass did not find (past its count, outside its box,
// or no longer in range once turned) means the file changed between the
// passes: the copy stops before it is written.
struct Copy {
    HoopWriter &writer;
    DesignPalette &palette;
    Offsets offsets;
    const EntryJump &entry;
    const FirstPass &extent;
    int pending = -1; // the design palette entry due at the next stitch
    bool first = true;
    std::int32_t last_x = 0, last_y = 0;
    std::uint32_t needles = 0;
    bool strayed = false;

    bool more() const { return true; }
    void colour(int i) { pending = i; }
    // Kept where the format cuts; a PCS file cannot, and the report said so.
    void trim(const Record &) {
        if (!first) {
            writer.note_trim();
        }
    }
    void out_of_range() { strayed = true; }
    bool needle(const Record &r) {
        const BoundingBox &box = extent.box;
        if (++needles > extent.stitch_records || r.x < box.min_x || r.x > box.max_x ||
            r.y < box.min_y || r.y > box.max_y) {
            strayed = true;
            return false;
        }
        if (first) {
            first = false;
            if (palette.count > 0) {
                select_design_colour(writer, palette, pending >= 0 ? pending : 0, Change::when_new);
            }
            if (entry.needed && !writer.failed()) {
                writer.write_stitch_fast(entry.x, entry.y, pcs::command_jump);
            }
        } else if (pending >= 0) {
            select_design_colour(writer, palette, pending, Change::always);
        }
        pending = -1;
        // The placement check keeps every shifted point in range.
        last_x = static_cast<std::int32_t>(r.x + offsets.dx);
        last_y = static_cast<std::int32_t>(r.y + offsets.dy);
        writer.write_stitch_fast(last_x, last_y, pcs::command_of(r));
        return !writer.failed();
    }
};

// False when the copy did not read what the first pass read: as many
// records, each where it found them, ending where it ended.
bool copy_records(HoopWriter &writer, const Turn &turn, DesignFile &d, DesignReader &reader,
                  DesignPalette &palette, Offsets offsets, const EntryJump &entry,
                  const FirstPass &extent) {
    Copy copy{writer, palette, offsets, entry, extent};
    const std::uint32_t counted = walk_records(d, reader, turn, palette.count, copy);
    if (!copy.first && !writer.failed()) {
        writer.set_needle(copy.last_x, copy.last_y);
    }
    return writer.failed() ||
           (!copy.strayed && counted == extent.counted && d.in.position() == extent.end);
}

// What a PCS file cannot keep of a design, said once its first pass is read.
void report_left_out(Report &console, const FirstPass &extent) {
    if (extent.trims > 0) {
        report(console, "%s %s left out: PCS cannot cut the thread\n",
               grouped(extent.trims).c_str(), extent.trims == 1 ? "trim" : "trims");
    }
}

// A design left out: its size and the hoop's, and whether a quarter turn
// would make it fit.
// `hoopings`: how many --split would take, 0 when it cannot.
void report_too_large(Report &console, const DesignSettings &o, const char *path,
                      const BoundingBox &box, std::uint32_t copies, std::size_t hoopings) {
    const std::int64_t w = box_width(box);
    const std::int64_t h = box_height(box);
    const bool turned_fits = h <= o.hoop_width && w <= o.hoop_height;
    const std::string left_out =
        copies > 1 ? "; " + std::to_string(copies) + " copies left out" : std::string();
    const std::string split = hoopings == 1 ? std::string("; --split sews it in one hooping")
                              : hoopings > 1
                                  ? "; --split sews it in " + std::to_string(hoopings) + " hoopings"
                                  : std::string();
    report(console, "%s is larger than the hoop: %s x %s mm in a %s x %s mm hoop%s%s%s\n", path,
           millimetres_text(w, 1, Rounding::up).c_str(),
           millimetres_text(h, 1, Rounding::up).c_str(),
           millimetres_text(o.hoop_width, 1, Rounding::down).c_str(),
           millimetres_text(o.hoop_height, 1, Rounding::down).c_str(),
           turned_fits ? "; it fits turned by 90 degrees (--rotate=90)" : "", split.c_str(),
           left_out.c_str());
}

Turn turn_of(const DesignSettings &design, const DesignJob &job) {
    const Turn turn = turn_in_force(design);
    Turn turned = turn;
    for (int q = 0; job.place && q < job.place->quarters; ++q) {
        turned = quarter_more(turned);
    }
    return turned;
}

// Where a design goes, and how it is sewn: whole in the open file, at the
// start of the next one, or in parts.
struct Placement {
    bool placed = false; // it has stitches, and so a box
    bool in_range = false;
    HoopFit fit = HoopFit::here;
    bool too_long = false; // more stitches than one file holds
    bool in_parts = false;
    bool new_hoop = false;
    RowPlace at{};
    EntryJump entry{};
};

// More stitches than the file holds with the design in it.
bool past_the_limit(const HoopSequence &hoops, const Placement &p, const FirstPass &extent) {
    if (p.in_parts) {
        return false; // each part's files are kept within the limit
    }
    const std::uint64_t before = p.new_hoop ? 0 : hoops.writer.stitch_count();
    return before + extent.stitch_records + (p.entry.needed ? 1 : 0) > pcs::stitch_limit;
}

Placement place_design(const HoopSequence &hoops, const DesignSettings &design,
                       const DesignJob &job, const DesignFile &d, const FirstPass &extent) {
    Placement p;
    // A design without stitch records has no box and does not move the layout.
    p.placed = extent.stitch_records > 0;
    p.in_range = !d.out_of_range && !extent.out_of_range;
    const bool holds_designs = !hoops.writer.designs().empty();
    const Hoop hoop{design.hoop_width, design.hoop_height};
    p.fit = p.placed && p.in_range && !job.place
                ? hoop_fit(hoops.layout, hoop, design.design_space, extent.box, holds_designs)
                : HoopFit::here;
    p.too_long = extent.stitch_records > pcs::stitch_limit;
    p.in_parts = design.split && p.in_range && (p.fit == HoopFit::too_large || p.too_long);
    // A file holds designs of one hoop, and with a hoop height in force a
    // design that would take its file past the limit opens the next one.
    p.new_hoop =
        job.place ? job.place->new_hoop && holds_designs
                  : p.fit == HoopFit::new_hoop || (p.placed && holds_designs && hoops.hoop_changed);
    // Where the box goes: where the arrangement put it (inside the hoop,
    // whose corner is at 0, 0), or next in the rows.
    const auto place_for = [&](bool in_new_hoop) {
        if (job.place) {
            return RowPlace{Offsets{std::int64_t{job.place->x} - extent.box.min_x,
                                    std::int64_t{job.place->y} - extent.box.min_y},
                            hoops.layout, true};
        }
        return place_in_rows(in_new_hoop ? RowLayout{} : hoops.layout, hoop, design.design_space,
                             extent.box);
    };
    p.at = p.placed ? place_for(p.new_hoop) : RowPlace{{}, hoops.layout, true};
    p.entry =
        p.placed && !p.new_hoop ? entry_jump(hoops.writer, extent, p.at.offsets) : EntryJump{};
    if (past_the_limit(hoops, p, extent) && p.placed && holds_designs && design.hoop_height > 0) {
        p.new_hoop = true;
        p.at = place_for(true);
        p.entry = EntryJump{};
    }
    return p;
}

// Why the design cannot be merged, said as the report says it; none when
// it can.
std::optional<DesignOutcome> refusal(RunServices &services, const HoopSequence &hoops,
                                     const DesignSettings &design, const DesignJob &job,
                                     const DesignFile &d, const FirstPass &extent,
                                     const Placement &p, std::string &left_out) {
    if (p.fit == HoopFit::too_large && !p.in_parts) {
        report_too_large(services.console, design, d.path, extent.box, job.copies_left,
                         p.in_range ? split_hoopings(services.storage, d.path, design) : 0);
        left_out = "larger than the hoop";
        return DesignOutcome::too_large;
    }
    const char *why = p.too_long && !p.in_parts          ? "more than 65,535 stitches by itself"
                      : past_the_limit(hoops, p, extent) ? "more than 65,535 stitches in all"
                      : !p.in_range                      ? "coordinates out of range"
                                                         : nullptr;
    if (why != nullptr) {
        // No file holds such a design, but files sewn one after another do.
        const char *way = p.too_long && !p.in_parts ? "; --split sews it in several files" : "";
        report(services.console, "%s skipped: %s%s\n", d.path, why, way);
        left_out = why;
        return DesignOutcome::skipped;
    }
    return std::nullopt;
}

// The design's palette as it goes into the files: its made-up colours
// moved on to those the run has not given yet. False, having said so, when
// there is no memory for it.
bool map_palette(RunServices &services, const DesignFile &d, const FirstPass &extent,
                 OwnColours &own, DesignPalette &palette) {
    const DesignColours &colours = extent.colours;
    const bool made_up = has_made_up_colours(colours);
    if (made_up) {
        own = made_up_moved(services.made_up, services.storage, services.chart, d.path, colours,
                            design_shape(extent, colours.count));
    }
    palette.entries = made_up ? own.entries.data() : colours.entries;
    palette.threads = made_up ? own.threads.data() : colours.threads;
    palette.count = colours.count;
    if (!reset_for_file(palette)) {
        report(services.console, "Cannot allocate %d bytesof memory for color array\n",
               palette.count * static_cast<int>(pcs::palette_entry_size));
        return false;
    }
    return true;
}

// Makes the file the design goes into ready for it: the next hoop's where
// it opens one. None when it is ready.
std::optional<DesignOutcome> open_for(RunServices &services, HoopSequence &hoops,
                                      const DesignSettings &design, const Placement &p,
                                      const char *path) {
    if (!p.at.in_range) {
        report(services.console, "%s skipped: coordinates out of range\n", path);
        return DesignOutcome::skipped;
    }
    if (p.new_hoop && !hoops.start_new(path)) {
        return DesignOutcome::output_failed;
    }
    hoops.hoop_changed = false;
    if (!p.new_hoop && hoops.writer.designs().empty() && hoops.writer.number() > 1) {
        // The file a design sewn in parts left for the next.
        report(services.console, "Hoop file %d: %s begins with %s\n", hoops.writer.number(),
               hoops.writer.name(), path);
    }
    hoops.writer.offer(hoops.settings().output_name, design.hoop_width, design.hoop_height);
    hoops.writer.fix_hoop();
    // A second design in the file is what sorting can gain by.
    if (!hoops.writer.designs().empty() && !hoops.writer.another_design_begins()) {
        return DesignOutcome::output_failed;
    }
    hoops.layout = p.at.after;
    return std::nullopt;
}

// Copies the design's records, from the first, into the open file where it
// is placed, and keeps what the pictures show of it. False, having said
// so, when the file changed under the copy: some of it may be written, and
// the file can only be given up.
bool copy_design(Report &console, HoopSequence &hoops, const DesignJob &job, DesignFile &d,
                 DesignReader &reader, const Turn &turn, DesignPalette &palette, const Placement &p,
                 const FirstPass &extent) {
    MergedDesign merged{d.path, p.placed, {}, hoops.writer.records(), 0, job.ordinal, 0};
    if (p.placed) {
        merged.box = shifted(extent.box, p.at.offsets);
    }
    if (!copy_records(hoops.writer, turn, d, reader, palette, p.at.offsets, p.entry, extent)) {
        report(console,
               "%s changed while it was read, after some of it was written: no file "
               "written\n",
               d.path);
        hoops.writer.give_up();
        return false;
    }
    merged.end_record = hoops.writer.records();
    merged.colours = palette.colours;
    merged.turned = job.place && job.place->quarters != 0;
    if (job.place && job.place->labelled && p.placed) {
        merged.labelled = true;
        merged.label_x = static_cast<std::int32_t>(merged.box.min_x + job.place->label_x);
        merged.label_y = static_cast<std::int32_t>(merged.box.min_y + job.place->label_y);
    }
    merged.mirrored = turn.mirror;
    merged.quarters = turn.quarters;
    const DesignColours &colours = extent.colours;
    merged.colours_made_up = colours.threads != nullptr && colours.count > 0;
    for (int i = 0; i < colours.count && merged.colours_made_up; ++i) {
        merged.colours_made_up = colours.threads[i].made_up;
    }
    if (merged.end_record > merged.first_record) {
        hoops.writer.add_design(merged);
    }
    return true;
}

// Whether the design the arrangement placed is the one it measured: its
// stitch records, and its box's sides as it is turned now.
bool as_measured(const ArrangedPlace &place, const FirstPass &extent) {
    const bool across = place.quarters % 2 != 0;
    const std::int64_t w = box_width(extent.box), h = box_height(extent.box);
    return extent.stitch_records == place.measured_stitch_records &&
           (across ? h : w) == place.measured_width && (across ? w : h) == place.measured_height;
}

// Reads, places, checks, maps the palette of and copies one opened design;
// why it is left out in `left_out`, in a few words, where it is;
// `from_storage`: it is read from the storage, not from memory.
DesignOutcome merge_design(RunServices &services, HoopSequence &hoops, const DesignSettings &design,
                           const DesignJob &job, DesignFile &d, DesignReader &reader,
                           std::string &left_out, bool from_storage) {
    if (!reader.read_header(d)) {
        left_out = "not a valid design file";
        return DesignOutcome::skipped;
    }
    const Turn turn = turn_of(design, job);
    const FirstPass extent = first_pass(d, reader, turn, design.split);
    if (hoops.settings().format == OutputFormat::pcs) {
        report_left_out(services.console, extent);
    }
    if (job.place && !as_measured(*job.place, extent)) {
        report_changed(services.console, d.path);
        return DesignOutcome::skipped;
    }
    const Placement p = place_design(hoops, design, job, d, extent);
    if (const auto refused = refusal(services, hoops, design, job, d, extent, p, left_out)) {
        return *refused;
    }
    OwnColours own;
    DesignPalette palette;
    if (!map_palette(services, d, extent, own, palette)) {
        left_out = "no memory for its colours";
        return DesignOutcome::skipped;
    }
    // The second pass reads the file again unless the block holds it whole:
    // it must still be the file first read, before anything of it is
    // written. One that cannot be read again is no longer what was read.
    const bool read_again = from_storage && !(d.in.buf_start == 0 && d.in.at_end);
    if (!reader.restart(d) || (read_again && !services.small_designs.same_as_first(
                                                 services.storage, d.path, d.in.handle))) {
        report_changed(services.console, d.path);
        return DesignOutcome::skipped;
    }
    if (p.in_parts) {
        const DesignOutcome outcome =
            sew_in_parts(services.console, hoops, design, job, d, reader, turn, palette,
                         p.fit == HoopFit::too_large, extent);
        if (outcome == DesignOutcome::too_large) {
            report_too_large(services.console, design, d.path, extent.box, job.copies_left, 0);
        }
        left_out = outcome == DesignOutcome::too_large ? "larger than the hoop"
                                                       : "too many stitches to sew in parts";
        return outcome;
    }
    if (p.placed) {
        if (const auto not_open = open_for(services, hoops, design, p, d.path)) {
            left_out = "coordinates out of range";
            return *not_open;
        }
    }
    if (!copy_design(services.console, hoops, job, d, reader, turn, palette, p, extent)) {
        return DesignOutcome::output_failed;
    }
    return DesignOutcome::merged;
}

} // namespace

FirstPass first_pass(DesignFile &d, DesignReader &reader, const Turn &turn, bool whole) {
    FirstPass result;
    Extent extent{};
    extent.whole = whole;
    result.counted = walk_records(d, reader, turn, -1, extent);
    result.box = extent.box;
    result.stitch_records = extent.stitch_records;
    result.trims = extent.trims;
    result.out_of_range = extent.out_of_range_met;
    result.first = extent.first;
    result.end = d.in.position();
    d.past_limit = result.stitch_records > pcs::stitch_limit;
    result.colours = reader.report_first_pass(d, result.counted);
    return result;
}

bool with_measured_design(Storage &storage, InputBlock &input, const char *path, const Turn &turn,
                          const MeasuredUse &use, SmallDesigns *held) {
    const std::string *bytes = held != nullptr ? held->find(path) : nullptr;
    int handle = -1;
    if (bytes == nullptr && !storage.open_input(path, &handle)) {
        return false;
    }
    // Read again, it must still be the file first read, before and after.
    const auto same = [&] {
        return bytes != nullptr || held == nullptr || held->same_as_first(storage, path, handle);
    };
    if (!same()) {
        storage.close_input(handle);
        return false;
    }
    // Not a word: the design is read again, and reported, when it is merged.
    Report quiet{nullptr, true};
    DesignFile d{path, &quiet, InputStream{&storage, handle, input.borrow()}};
    if (bytes != nullptr) {
        SmallDesigns::read_from(*bytes, d.in);
    }
    fill_to(d.in, design_head_size);
    const std::unique_ptr<DesignReader> reader = reader_for(path, d.in.buf, d.in.available());
    bool ok = reader != nullptr && reader->read_header(d);
    if (ok) {
        const FirstPass extent = first_pass(d, *reader, turn);
        ok = use(d, *reader, extent,
                 extent.stitch_records > 0 && extent.stitch_records <= pcs::stitch_limit &&
                     !d.out_of_range && !extent.out_of_range);
    }
    const bool changed = !same();
    ok = ok && !changed;
    if (bytes == nullptr) {
        storage.close_input(handle);
        if (held != nullptr && !changed) {
            held->keep(path, d.in);
        }
    }
    return ok;
}

bool measure_design(Storage &storage, InputBlock &input, const char *path, const Turn &turn,
                    MeasuredDesign &out, SmallDesigns *held) {
    return with_measured_design(
        storage, input, path, turn,
        [&](DesignFile &, DesignReader &, const FirstPass &extent, bool whole) {
            const DesignColours &c = extent.colours;
            out.box = extent.box;
            out.stitch_records = extent.stitch_records;
            for (int i = 0; c.threads != nullptr && i < c.count; ++i) {
                out.made_up += c.threads[i].made_up;
            }
            out.shape = design_shape(extent, c.count);
            for (int i = 0; i < c.count; ++i) {
                out.colours.push_back(rgb_key(c.entries[i]));
            }
            return whole;
        },
        held);
}

std::string design_shape(const FirstPass &extent, int colours) {
    // The sides in order, so that a turn does not change it.
    const std::int64_t w = box_width(extent.box), h = box_height(extent.box);
    return std::to_string(extent.stitch_records) + " " + std::to_string(extent.counted) + " " +
           std::to_string(std::min(w, h)) + "x" + std::to_string(std::max(w, h)) + " " +
           std::to_string(colours);
}

namespace {

DesignOutcome read_and_merge(RunServices &services, HoopSequence &hoops, RunResults &results,
                             const DesignSettings &design, const DesignJob &job,
                             std::string &left_out);

} // namespace

DesignOutcome process_design(RunServices &services, HoopSequence &hoops, RunResults &results,
                             const DesignSettings &design, const DesignJob &job) {
    std::string left_out;
    const DesignOutcome outcome = read_and_merge(services, hoops, results, design, job, left_out);
    // A design too large stands for its copies after it, which are not read.
    const std::uint32_t designs = outcome == DesignOutcome::too_large ? job.copies_left : 1;
    results.designs_met += designs;
    if (outcome == DesignOutcome::skipped || outcome == DesignOutcome::too_large) {
        results.left_out.push_back(LeftOut{job.path, designs, left_out});
    }
    return outcome;
}

namespace {

DesignOutcome read_and_merge(RunServices &services, HoopSequence &hoops, RunResults &results,
                             const DesignSettings &design, const DesignJob &job,
                             std::string &left_out) {
    const char *path = job.path;
    if (services.progress != nullptr) {
        services.progress(services.progress_context, job.ordinal + 1, path);
    }
    if (job.copy > 0) {
        report(services.console, "Read file %s (%u)\n", path, static_cast<unsigned>(job.copy));
    } else {
        report(services.console, "Read file %s\n", path);
    }
    const std::size_t held_length = services.input.take_held(path);
    const bool held = held_length > 0;
    const std::string *measured = held ? nullptr : services.small_designs.find(path);
    // Read from memory, with no file open.
    const bool in_memory = held || measured != nullptr;
    int handle = -1;
    if (!in_memory && !services.storage.open_input(path, &handle)) {
        const std::string why = services.storage.open_failure(path);
        report(services.console, "Cannot open %s%s%s\n", path, why.empty() ? "" : ": ",
               why.c_str());
        left_out = why.empty() ? "cannot be opened" : why;
        return DesignOutcome::skipped;
    }
    InputStream in{&services.storage, handle, services.input.for_design()};
    if (held) {
        in.len = held_length;
        in.at_end = true;
    } else if (measured != nullptr) {
        SmallDesigns::read_from(*measured, in);
        services.small_designs.drop(path);
    }
    DesignFile d{path, &services.console, in};
    fill_to(d.in, design_head_size);
    const std::unique_ptr<DesignReader> reader = reader_for(path, d.in.buf, d.in.available());
    const auto done_reading = [&] {
        if (!in_memory) {
            services.storage.close_input(handle);
        }
        // A short first read held the whole file.
        if (d.in.buf_start == 0 && d.in.len > 0 && d.in.len < io_block_size) {
            services.input.hold(path, d.in.len);
        }
    };
    if (reader == nullptr) {
        report(services.console, "%s is not an embroidery design\n", path);
        left_out = "not an embroidery design";
        done_reading();
        return DesignOutcome::skipped;
    }
    ++results.files_opened;
    if (services.designs.names.count(path) == 0) {
        guard_name(services.designs, services.storage, path);
    }
    // Read from the storage again, it must be the file it was when first read.
    if (!in_memory && !services.small_designs.same_as_first(services.storage, path, handle)) {
        report_changed(services.console, path);
        left_out = "changed while it was read";
        services.storage.close_input(handle);
        return DesignOutcome::skipped;
    }
    const DesignOutcome outcome =
        merge_design(services, hoops, design, job, d, *reader, left_out, !in_memory);
    done_reading();
    return outcome;
}

} // namespace

void report_changed(Report &console, const char *path) {
    report(console, "%s skipped: changed while it was read\n", path);
}
