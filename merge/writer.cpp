// The merged output's life: created at its first record, written through
// its block, staged for sorting, and moved to its name; its bytes are the
// encoder's.
#include "merge/writer.h"

#include <cstring>

#include "plan/centre.h"
#include "plan/jumps.h"

HoopWriter::HoopWriter(Storage &storage, Report &console, const GuardedNames &designs,
                       const GuardedNames &outputs)
    : storage_(storage), console_(console), guard_(storage, designs, outputs) {}

void HoopWriter::stage_every_file(bool staged) {
    stage_files_ = staged;
    watch_ = SortWatch{staged};
}

// Calls visit(block, records, offset) for the records written to the output
// so far, read back a block at a time into the writer's buffer (after a
// flush); false when one cannot be read or visit says so.
template <class Visit> bool HoopWriter::each_written_block(Visit visit) {
    if (!flush()) {
        return false;
    }
    const std::size_t size = encoder_.record_size(), per_block = io_block_size / size;
    unsigned char *block = buffer_.get();
    std::uint64_t at = header_size_;
    for (std::uint64_t left = records(); left > 0;) {
        const std::size_t n = left < per_block ? static_cast<std::size_t>(left) : per_block;
        const std::size_t bytes = n * size;
        if (read_written_at(at, block, bytes) != bytes || !visit(block, n, at)) {
            return false;
        }
        at += bytes;
        left -= n;
    }
    return true;
}

bool HoopWriter::another_design_begins() {
    if (failed_) {
        return false;
    }
    return watch_.another_design() ? stage_from_here() : true;
}

void HoopWriter::note_change(int index) {
    if (watch_.change(current_colour_, index)) {
        stage_from_here();
    }
}

bool HoopWriter::stage_from_here() {
    if (!stage_files_ || staged_ || failed_) {
        return !failed_;
    }
    if (!open_) {
        // Nothing written yet: the records go to the scratch file from the first.
        staged_ = true;
        return true;
    }
    // The records so far move from the output to the scratch file, as if
    // they had been staged from the first; the output goes, to be made again.
    const bool moved =
        flush() && storage_.create_scratch(name_) &&
        each_written_block([&](const unsigned char *block, std::size_t n, std::uint64_t) {
            return storage_.write_scratch(block, n * encoder_.record_size());
        });
    if (!moved) {
        if (!failed_) {
            fail(); // a failed flush has said so already
        }
        return false;
    }
    if (in_format_) {
        pcs_.clear();
    } else {
        storage_.discard_output();
    }
    staged_ = true;
    return true;
}

double HoopWriter::jump_length_written() {
    JumpTally t;
    if (!open_ || staged_) {
        return 0;
    }
    const bool read =
        each_written_block([&](const unsigned char *block, std::size_t n, std::uint64_t) {
            for (std::size_t k = 0; k < n; ++k) {
                t.record(encoder_.read_record(block + k * encoder_.record_size()));
            }
            return true;
        });
    return read ? t.length : 0;
}

void HoopWriter::begin_file(int number, const char *name) {
    open_ = failed_ = false;
    number_ = number;
    name_ = name;
    guard_.forget();
    staged_ = false;
    hoop_fixed_ = false;
    hoop_width_ = hoop_height_ = 0;
    palette_.clear();
    current_colour_ = 0;
    substitute_in_force_ = false;
    stitch_count_ = 0;
    colour_changes_ = selections_ = 0;
    watch_ = SortWatch{stage_files_};
    needle_x_ = needle_y_ = 0;
    spans_.clear();
    designs_.clear();
    trims_.clear();
    buffered_ = 0;
}

void HoopWriter::offer(const char *name, std::int32_t hoop_width, std::int32_t hoop_height) {
    offered_name_ = name;
    offered_width_ = hoop_width;
    offered_height_ = hoop_height;
}

void HoopWriter::fix_hoop() {
    if (!hoop_fixed_) {
        hoop_fixed_ = true;
        hoop_width_ = offered_width_;
        hoop_height_ = offered_height_;
    }
}

// Every way the output can fail ends the run with this message, and why
// where the tool knows it.
void HoopWriter::fail(const std::string &given) {
    const std::string why = given.empty() ? storage_.last_failure() : given;
    if (why.empty()) {
        report(console_, "Cannot create file: %s\n", name_);
    } else {
        report(console_, "Cannot create file: %s: %s\n", name_, why.c_str());
    }
    failed_ = true;
}

bool HoopWriter::flush() {
    if (buffered_ == 0) {
        return true;
    }
    bool ok = true;
    if (staged_) {
        ok = storage_.write_scratch(buffer_.get(), buffered_);
    } else if (in_format_) {
        pcs_.append(reinterpret_cast<const char *>(buffer_.get()), buffered_);
    } else {
        ok = storage_.write_output(buffer_.get(), buffered_);
    }
    output_flushed_ = output_flushed_ || !staged_;
    buffered_ = 0;
    if (!ok) {
        fail();
    }
    return ok;
}

void HoopWriter::put_bytes(const unsigned char *data, std::size_t n) {
    while (n > 0 && !failed_) {
        if (buffered_ == io_block_size && !flush()) {
            return;
        }
        const std::size_t room = io_block_size - buffered_;
        const std::size_t part = n < room ? n : room;
        std::memcpy(buffer_.get() + buffered_, data, part);
        buffered_ += part;
        data += part;
        n -= part;
    }
}

void HoopWriter::put_record(const StitchRecord &record) {
    if (!append_fast(record)) {
        // The block is full: this record goes out through a flush.
        unsigned char bytes[HoopEncoder::record_room];
        encoder_.record(record, bytes);
        put_bytes(bytes, encoder_.record_size());
    }
}

bool HoopWriter::may_write() {
    const std::string why = guard_.refusal(name_);
    if (!why.empty()) {
        fail(why);
        return false;
    }
    return true;
}

// Creates the output at its first record and writes what the file begins
// with; what only its end knows is filled in when the file is finished.
bool HoopWriter::ensure_open() {
    if (open_) {
        return !failed_;
    }
    if (name_ == nullptr) {
        name_ = offered_name_;
    }
    fix_hoop();
    if (name_ == nullptr) {
        failed_ = true;
        return false;
    }
    if (staged_) {
        // Only records go to the scratch file; the header comes when the
        // output is created.
        if (!may_write()) {
            return false;
        }
        if (!storage_.create_scratch(name_)) {
            fail();
            return false;
        }
        open_ = true;
        return true;
    }
    if (!may_write()) {
        return false;
    }
    // A file of another format is made whole once its PCS form, held here,
    // is complete; a PCS file is written as it goes.
    if (in_format_) {
        pcs_.clear();
    } else if (!storage_.create_output(name_)) {
        fail();
        return false;
    } else {
        storage_.will_read_back();
    }
    open_ = true;
    output_flushed_ = false;
    const EncodedBytes header = encoder_.begin(HoopStart{hoop_width_, hoop_height_, palette_});
    header_size_ = header.size();
    put_bytes(header.data(), header.size());
    return !failed_;
}

void HoopWriter::write_colour_change(int index) {
    if (ensure_open()) {
        put_record(StitchRecord{index, 0, pcs::command_colour_change});
        ++colour_changes_;
        selections_ += stitch_count_ == 0;
        if (watch_.watching()) {
            note_change(index);
        }
    }
}

void HoopWriter::write_stitch(std::int32_t x, std::int32_t y, unsigned char command) {
    if (!ensure_open()) {
        return;
    }
    put_record(StitchRecord{x, y, command});
    ++stitch_count_;
    watch_.stitch();
}

void HoopWriter::use_colour(int index, Change change) {
    if (index != current_colour_ || change == Change::always || substitute_in_force_) {
        write_colour_change(index);
        substitute_in_force_ = false;
    }
    current_colour_ = index;
}

int HoopWriter::select_colour(const PaletteEntry &entry, Change change,
                              const DesignThread &thread) {
    const PaletteChoice choice = palette_.choose(entry, thread, records());
    if (!choice.full) {
        use_colour(choice.index, change);
        return choice.index;
    }
    // Only a PCS file has 16 entries; a file of another format gets the
    // thread asked for, from the colour noted as wanted.
    if (!in_format_) {
        report(console_, "Too many colors\n");
    }
    watch_.palette_full();
    // The change is written even to the entry in force: the thread is another.
    use_colour(choice.index, Change::always);
    substitute_in_force_ = true;
    return -1;
}

// One pass over the finished records, block by block, read back from the
// file and written again in place.
bool HoopWriter::shift_records(Offsets shift) {
    return each_written_block([&](unsigned char *block, std::size_t n, std::uint64_t at) {
        encoder_.shift(block, n, shift);
        return write_written_at(at, block, n * encoder_.record_size());
    });
}

bool HoopWriter::finish(bool center, HoopFile &done, bool &finished) {
    finished = false;
    if (!open_) {
        return true;
    }
    if (stitch_count_ == 0) {
        // Colour changes alone make no design.
        abandon();
        return true;
    }
    const Offsets shift =
        center ? centre_in_field(layout_extent(designs_).box, Hoop{hoop_width_, hoop_height_})
               : Offsets{};
    if (shift.dx != 0 || shift.dy != 0) {
        if (!shift_records(shift) && !failed_) {
            fail();
        }
        for (MergedDesign &d : designs_) {
            d.box = shifted(d.box, shift);
        }
    }
    const HoopEnd end = encoder_.end(HoopFacts{hoop_width_, hoop_height_, palette_,
                                               static_cast<std::uint32_t>(stitch_count_),
                                               colour_changes_, thread_changes(), designs_});
    put_bytes(end.trailer.data(), end.trailer.size());
    // Where the whole file is still in the block, its beginning is filled in
    // there and the file goes out in one write.
    const bool in_block =
        !staged_ && !output_flushed_ && end.header_at + end.header.size() <= buffered_;
    if (in_block) {
        std::memcpy(buffer_.get() + end.header_at, end.header.data(), end.header.size());
    }
    done = HoopFile{name_,
                    number_,
                    std::move(designs_),
                    std::move(spans_),
                    palette_.take_wanted(),
                    std::move(trims_),
                    {},
                    hoop_width_,
                    hoop_height_};
    designs_.clear();
    spans_.clear();
    trims_.clear();
    done.stitches = stitch_count_;
    done.palette_count = palette_.count();
    done.palette.assign(palette_.entries(), palette_.entries() + palette_.count());
    done.threads.assign(palette_.threads(), palette_.threads() + palette_.count());
    done.thread_changes = thread_changes();
    if (done.spans.empty()) {
        for (std::size_t k = 0; k < done.designs.size(); ++k) {
            done.spans.push_back(
                RecordSpan{done.designs[k].first_record, done.designs[k].end_record, k});
        }
    }
    if (in_format_) {
        if (!failed_ && !(pcs_file(end) && write_format(done, pcs_)) && !failed_) {
            fail();
        }
        pcs_.clear();
    } else if (!failed_ && flush() && may_write() &&
               !((in_block ||
                  storage_.write_output_at(end.header_at, end.header.data(), end.header.size())) &&
                 storage_.commit_output())) {
        fail();
    }
    if (failed_) {
        abandon();
        return false;
    }
    open_ = false;
    storage_.discard_scratch();
    finished = true;
    return true;
}

bool HoopWriter::pcs_file(const HoopEnd &end) {
    return flush() && write_written_at(end.header_at, end.header.data(), end.header.size());
}

bool HoopWriter::write_format(HoopFile &done, const std::string &pcs) {
    std::string bytes;
    if (!in_format_(done, pcs, bytes)) {
        failed_ = true; // said by the call
        return false;
    }
    if (!may_write()) {
        return false;
    }
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    if (!storage_.create_output(name_) || !storage_.write_output(data, bytes.size()) ||
        !storage_.commit_output()) {
        return false;
    }
    return !keep_records_ ||
           storage_.keep_records(name_, reinterpret_cast<const unsigned char *>(pcs.data()),
                                 pcs.size());
}

std::size_t HoopWriter::read_written_at(std::uint64_t at, unsigned char *buf, std::size_t n) {
    if (!in_format_) {
        return storage_.read_output_at(at, buf, n);
    }
    if (at >= pcs_.size()) {
        return 0;
    }
    const std::size_t got = std::min<std::size_t>(n, pcs_.size() - at);
    std::memcpy(buf, pcs_.data() + at, got);
    return got;
}

bool HoopWriter::write_written_at(std::uint64_t at, const unsigned char *data, std::size_t n) {
    if (!in_format_) {
        return storage_.write_output_at(at, data, n);
    }
    if (at > pcs_.size() || n > pcs_.size() - at) {
        return false;
    }
    std::memcpy(pcs_.data() + at, data, n);
    return true;
}

bool HoopWriter::write_again(StagedFile &staged) {
    staged = StagedFile{records(), thread_changes(), static_cast<std::uint32_t>(stitch_count_),
                        palette_.take_wanted(), std::move(trims_)};
    trims_.clear();
    if (!open_ || !staged_ || !flush()) {
        return false;
    }
    staged_ = false;
    open_ = false;
    stitch_count_ = 0;
    colour_changes_ = 0;
    selections_ = 0;
    current_colour_ = 0;
    substitute_in_force_ = false;
    needle_x_ = needle_y_ = 0;
    return ensure_open();
}

void HoopWriter::change_again(int index, const WantedColour *wanted) {
    if (wanted != nullptr) {
        palette_.note_wanted(WantedColour{records(), wanted->entry, wanted->thread});
    }
    use_colour(index, Change::always);
    substitute_in_force_ = wanted != nullptr;
}

void HoopWriter::abandon() {
    storage_.discard_scratch();
    if (open_) {
        if (in_format_) {
            pcs_.clear();
        } else if (!staged_) {
            storage_.discard_output();
        }
        open_ = false;
    }
    buffered_ = 0;
}
