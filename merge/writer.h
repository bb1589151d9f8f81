// The open hoop file and its writer: the one owner of the file's life, its
// palette, block buffer, counts and the scratch file its records wait in
// to be sewn in another order, which asks its encoder for the file's bytes.
// The merge hands it records; centring, sorting and the picture read what
// it wrote through it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "design/input_stream.h"
#include "design/pcs_format.h"
#include "design/report.h"
#include "design/storage.h"
#include "design/thread_colours.h"
#include "merge/guarded_names.h"
#include "merge/hoop_file.h"
#include "merge/output_guard.h"
#include "merge/pcs_encoder.h"
#include "plan/box.h"
#include "plan/merged_palette.h"
#include "plan/sort_watch.h"

// How a colour selection is written: a change only when the colour in force
// changes, or always, since a change to the colour in force is a stop.
enum class Change { when_new, always };

// What a staged file held when its staging ended.
struct StagedFile {
    std::uint64_t records = 0, thread_changes = 0;
    std::uint32_t stitches = 0;
    // The colour changes that found the palette full, in record order.
    std::vector<WantedColour> wanted;
    // The records a trim came before, in order.
    std::vector<std::uint64_t> trims;
};

// The bytes of a finished file in the run's format, from its PCS form and
// what the run knows of it (which the call may complete: the threads by the
// user's chart); false, having said why, when it cannot be made.
using FormatBytes =
    std::function<bool(HoopFile &done, std::string_view pcs_file, std::string &bytes)>;

class HoopWriter {
  public:
    // `designs`: the names no merged file may take the place of; `outputs`:
    // the run's merged files, which no other may be.
    HoopWriter(Storage &storage, Report &console, const GuardedNames &designs,
               const GuardedNames &outputs);

    // Each file's records may be staged in a scratch file, to be sewn colour
    // by colour; set once, before the first record.
    void stage_every_file(bool staged);
    // The run writes its files in another format than PCS, made by
    // `in_format` from the PCS form the writer builds; its trims are kept,
    // and the PCS form too, for the pictures, where `keep_records`. No
    // colour that finds the 16 entries full is said ("Too many colors"):
    // such a format has room for it. Set once, before the first record.
    void write_in_format(FormatBytes in_format, bool keep_records) {
        in_format_ = std::move(in_format);
        keep_records_ = keep_records;
    }
    // Whether `colour` has an entry of its own in the file: one of its
    // colour, or room for one. A PCS file holds 16; the other formats hold
    // every colour as it is.
    bool has_room_for(const PaletteEntry &colour) const {
        if (in_format_ || palette_.count() < MergedPalette::capacity) {
            return true;
        }
        for (int k = 0; k < palette_.count(); ++k) {
            if (same_colour(palette_.entries()[k], colour)) {
                return true;
            }
        }
        return false;
    }
    // The file holds every color as it is, with no 16-entry limit.
    bool holds_every_colour() const { return static_cast<bool>(in_format_); }
    // The file's entries so far, and their threads; the entry in force.
    const MergedPalette &palette() const { return palette_; }
    int colour_in_force() const { return current_colour_; }
    // A trim before the next record, where the file's format cuts.
    void note_trim() {
        if (in_format_ && (trims_.empty() || trims_.back() != records())) {
            trims_.push_back(records());
        }
    }
    // A design after the first begins in the file, and with it an order
    // sorting may better: in a run that stages files, the file is staged
    // (the records so far moved to the scratch file) once the watch says
    // its plain order could be bettered. Until then, and to the end where
    // that never happens, it is written as it is; one design alone is never
    // staged. False when the file could not be written.
    bool another_design_begins();
    // Whether the file is sewn colour by colour where it can be: staged, or
    // in a run that stages files.
    bool sorting() const { return stage_files_; }
    // How long the jumps to cut are in what an unstaged file holds so far,
    // in design units, read back from it.
    double jump_length_written();
    // Makes the writer that of a new, empty merged file: hoop `number`,
    // created under `name` at its first record.
    void begin_file(int number, const char *name);
    // The name and hoop the next record is written for: the first record
    // fixes them for the file, as the settings in force there give them.
    void offer(const char *name, std::int32_t hoop_width, std::int32_t hoop_height);
    // Fixes the hoop offered as the one the file is filled for.
    void fix_hoop();

    // Maps a design colour into the merged palette and makes it the colour
    // in force. Returns the merged index when the colour is in the merged
    // palette, which stays true for the rest of the file, or -1 when there
    // was no room.
    int select_colour(const PaletteEntry &entry, Change change = Change::when_new,
                      const DesignThread &thread = {});
    // A stitch or jump record.
    void write_stitch(std::int32_t x, std::int32_t y, unsigned char command);
    // Makes a merged index found earlier the colour in force; it and the
    // stitch after it append to the block inline where it has room: the
    // copy calls these for every record.
    void use_colour_fast(int index, Change change = Change::when_new) {
        if (index == current_colour_ && change == Change::when_new && !substitute_in_force_) {
            return;
        }
        if (append_fast(StitchRecord{index, 0, pcs::command_colour_change})) {
            ++colour_changes_;
            selections_ += stitch_count_ == 0;
            if (watch_.watching()) {
                note_change(index);
            }
            current_colour_ = index;
            substitute_in_force_ = false;
            return;
        }
        use_colour(index, change);
    }
    void write_stitch_fast(std::int32_t x, std::int32_t y, unsigned char command) {
        if (append_fast(StitchRecord{x, y, command})) {
            ++stitch_count_;
            watch_.stitch();
            return;
        }
        write_stitch(x, y, command);
    }
    // Where the needle is after the records written so far.
    void set_needle(std::int32_t x, std::int32_t y) {
        needle_x_ = x;
        needle_y_ = y;
    }
    std::int32_t needle_x() const { return needle_x_; }
    std::int32_t needle_y() const { return needle_y_; }

    // The designs of the file, as the merge copied them.
    void add_design(const MergedDesign &d) { designs_.push_back(d); }
    const std::vector<MergedDesign> &designs() const { return designs_; }

    // Completes the file: centred when asked, its trailer, palette and count
    // written, in the run's format, kept aside for its final name; `done` is
    // what the picture shows of it. False when it could not be written;
    // true with no file (done left alone) when it held no stitch.
    bool finish(bool center, HoopFile &done, bool &finished);
    // What the disk said of the finished file's name when it was checked.
    const FileIdentity &checked_identity() const { return guard_.identity(); }
    // Removes an unfinished file on a run that ends without one.
    void abandon();

    // Sorting: ends the staging of the file, to be written again in another
    // order. `staged` is what it held; its records stay in the scratch file
    // (each_staged reads them) and the file itself is created anew, empty
    // but for its beginning and the palette so far. False when the file
    // cannot be written.
    bool write_again(StagedFile &staged);
    // Calls visit(at, record) for the staged records from `first` up to
    // `end`, read back a block at a time, until it returns false; false
    // when they cannot be read back.
    template <class Visit> bool each_staged(std::uint64_t first, std::uint64_t end, Visit visit);
    // Writing again: a colour change to entry `index`, written even to the
    // entry in force; `wanted` is the thread it stands for where the
    // palette was full, else null.
    void change_again(int index, const WantedColour *wanted);
    // The records written from record `first` on are design `design`'s:
    // the file is not written design by design.
    void note_span(std::size_t design, std::uint64_t first) {
        spans_.push_back(RecordSpan{first, records(), design});
    }
    // Marks the file failed with the run's message for it, and why: the
    // reason given, else the storage's own where it tells one.
    void fail(const std::string &why = {});
    // Marks the file failed where the run has said why itself: what was
    // written of it cannot be taken back.
    void give_up() { failed_ = true; }

    bool open() const { return open_; }
    bool failed() const { return failed_; }
    bool staged() const { return staged_; }
    bool hoop_fixed() const { return hoop_fixed_; }
    std::int32_t hoop_width() const { return hoop_width_; }
    std::int32_t hoop_height() const { return hoop_height_; }
    int number() const { return number_; }
    const char *name() const { return name_; }
    std::int32_t stitch_count() const { return stitch_count_; }
    std::uint64_t records() const {
        return static_cast<std::uint64_t>(stitch_count_) + colour_changes_;
    }
    // Colour changes that stop the machine: those after the first stitch.
    std::uint64_t thread_changes() const { return colour_changes_ - selections_; }

  private:
    // Makes a merged index the colour in force, through the block.
    void use_colour(int index, Change change);
    bool append_fast(const StitchRecord &record) {
        if (!open_ || io_block_size - buffered_ < encoder_.record_size()) {
            return false;
        }
        encoder_.record(record, buffer_.get() + buffered_);
        buffered_ += encoder_.record_size();
        return true;
    }
    bool flush();
    void put_bytes(const unsigned char *data, std::size_t n);
    void put_record(const StitchRecord &record);
    // Fails the file, saying why, where its name may not be written.
    bool may_write();
    bool ensure_open();
    void write_colour_change(int index);
    // Tells the watch of a change to `index`, counted and written while the
    // colour in force is still the one before; stages the file once sorting
    // could better it.
    void note_change(int index);
    bool stage_from_here();
    bool shift_records(Offsets shift);
    // Completes the PCS form of the finished file: its beginning filled in.
    bool pcs_file(const HoopEnd &end);
    // What was written of the file so far, read and written again: the
    // output, or the PCS form held for a file of another format.
    std::size_t read_written_at(std::uint64_t at, unsigned char *buf, std::size_t n);
    bool write_written_at(std::uint64_t at, const unsigned char *data, std::size_t n);
    // Writes the file in the run's format in place of its PCS form.
    bool write_format(HoopFile &done, const std::string &pcs);
    template <class Visit> bool each_written_block(Visit visit);

    Storage &storage_;
    Report &console_;
    // Held as itself, not through the interface: it is asked for every
    // record, and its records are encoded inline.
    PcsEncoder encoder_;
    // The bytes the file began with, before its records.
    std::size_t header_size_ = 0;
    OutputGuard guard_;
    bool stage_files_ = false;
    FormatBytes in_format_;
    bool keep_records_ = false;
    // The PCS form of a file of another format, bounded as a file is.
    std::string pcs_;
    std::vector<std::uint64_t> trims_;
    // Offered for the next record, until the first one fixes them.
    const char *offered_name_ = nullptr;
    std::int32_t offered_width_ = 0, offered_height_ = 0;

    bool open_ = false;
    // Set when the output could not be created or written; the run then ends.
    bool failed_ = false;
    int number_ = 1;             // its number in the run, from 1
    const char *name_ = nullptr; // the file's name, fixed when it was created
    // The records go to a scratch file first, to be sewn in another order.
    bool staged_ = false;
    bool output_flushed_ = false; // some of the output has left the block
    // The hoop it is filled for, fixed by its first design; height 0 when
    // the hoop is a width only.
    bool hoop_fixed_ = false;
    std::int32_t hoop_width_ = 0, hoop_height_ = 0;
    // The entries, their threads, and the colours that found it full.
    MergedPalette palette_;
    std::int32_t current_colour_ = 0;
    // The thread in force is not the entry shown: it was a colour that found
    // the palette full. Selecting the entry itself then still needs a stop.
    bool substitute_in_force_ = false;
    std::int32_t stitch_count_ = 0;
    // Colour-change records written; with stitch_count, the records so far.
    std::uint64_t colour_changes_ = 0;
    // Of them, those before the first stitch: they select the first thread
    // and are no thread change.
    std::uint64_t selections_ = 0;
    // Follows the plain order while the file is not staged in a run that
    // sorts.
    SortWatch watch_;
    // Where the last stitch or jump record written left the needle.
    std::int32_t needle_x_ = 0, needle_y_ = 0;
    // Which design wrote which records, when they were not written design by
    // design; empty otherwise.
    std::vector<RecordSpan> spans_;
    std::vector<MergedDesign> designs_;
    std::unique_ptr<unsigned char[]> buffer_{new unsigned char[io_block_size]};
    std::size_t buffered_ = 0;
    // Staged records are read back through a block of their own: a hoop is
    // sorted between the two passes over the design that opens the next one,
    // whose records the input block still holds.
    std::unique_ptr<unsigned char[]> staged_block_;
};

template <class Visit>
bool HoopWriter::each_staged(std::uint64_t first, std::uint64_t end, Visit visit) {
    if (staged_block_ == nullptr) {
        staged_block_.reset(new unsigned char[io_block_size]);
    }
    unsigned char *buf = staged_block_.get();
    const std::size_t size = encoder_.record_size(), per_read = io_block_size / size;
    for (std::uint64_t at = first; at < end;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(per_read, end - at));
        if (storage_.read_scratch_at(at * size, buf, want * size) != want * size) {
            return false;
        }
        for (std::size_t k = 0; k < want; ++k, ++at) {
            if (!visit(at, encoder_.read_record(buf + k * size))) {
                return true;
            }
        }
    }
    return true;
}
