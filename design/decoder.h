// What the readers of the formats other than PCS share. Each decodes its own
// records, one at a time, into the tool's records in a block of their own: it keeps
// the needle's position exactly in the format's units and converts each
// absolute position once, and it builds the design's palette from the
// colours in the order they are first used.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "design/design_reader.h"

struct Decoder : DesignReader {
    // `units_per_mm`: 10 for 0.1 mm, 1000 for micrometres.
    Decoder(const char *name, const char *extension, int units_per_mm, bool y_down);

    bool read_header(DesignFile &d) final;
    bool next_records(DesignFile &d, RecordBlock &block) final;
    void used_up_to(DesignFile &d, std::size_t used) final;
    DesignColours report_first_pass(DesignFile &d, std::uint32_t counted) final;
    bool restart(DesignFile &d) final;

  protected:
    // Reads the format's header up to its first record; false when the file
    // cannot be a design of the format.
    virtual bool read_format_header(DesignFile &d) = 0;
    // Decodes records while more() holds, each into at most four of the
    // tool's records; calls finish() or damaged() at the end of the design. A loop
    // of the format's own, so that its decoding is inlined into it.
    virtual void decode_block(DesignFile &d) = 0;
    // Back to the state at the first record; the header's facts stay.
    virtual void restart_format() = 0;

    // Room for one more decoded record, and the design goes on.
    // A trim takes no room: where a pass stops between blocks does not
    // depend on the trims in them.
    bool more() const {
        return !finished && filled - trims_in_block + most_per_step <= block_records &&
               filled + most_per_step <= block_room;
    }
    // The needle goes to the position, sewing or not.
    void stitch(DesignFile &d) {
        emit(to_pcs(d, x), to_pcs(d, y_down ? -y : y), RecordKind::stitch);
    }
    void jump(DesignFile &d) { emit(to_pcs(d, x), to_pcs(d, y_down ? -y : y), RecordKind::jump); }
    // Selects a colour block's thread: the first one, or a colour change.
    // The palette keeps what the design first says of each colour's thread.
    void use_colour(const PaletteEntry &colour, const DesignThread &thread = {});
    void use_colour(const BlockThread &block) { use_colour(block.colour, block.thread); }
    // Selects the design's first thread at its first record, so that its
    // first stitches have it; `colour()` gives it, and later calls do nothing.
    // A design without records selects none.
    template <class Colour> void first_colour(Colour colour) {
        if (!selected) {
            selected = true;
            use_colour(colour());
        }
    }
    bool colour_selected() const { return selected; }
    // Every one of `colours` distinct colours has an entry of its own, so
    // that using one again changes nothing but the entry in force.
    bool palette_holds(std::uint64_t colours) const { return colours < palette_limit; }
    void finish() { finished = true; }
    // The records stop before the format's end: what came before is kept.
    void damaged() {
        ended_early = true;
        finished = true;
    }
    // The thread is cut where the needle stands, or stood at (cut_x, cut_y)
    // in the format's units before the moves just read.
    void trimmed(DesignFile &d) { trimmed_at(d, x, y); }
    void trimmed_at(DesignFile &d, std::int64_t cut_x, std::int64_t cut_y);

    // The needle, in the format's units, y as the format stores it.
    std::int64_t x = 0, y = 0;

    // A colour-change record names its entry in one byte.
    static constexpr std::size_t palette_limit = 256;

  private:
    static constexpr std::size_t block_records = 4096;
    // Room for trims beside a block's other records; a block of trims alone
    // ends when it is full.
    static constexpr std::size_t block_room = 2 * block_records;
    // One decoded record gives at most a colour change, a jump and a stitch.
    static constexpr std::size_t most_per_step = 4;

    void emit(std::int32_t ex, std::int32_t ey, RecordKind kind, std::uint16_t colour = 0) {
        Record &r = block[filled++];
        r.x = ex;
        r.y = ey;
        r.kind = kind;
        r.colour = colour;
        r.code = 0;
    }

    // The palette entry of a colour, or -1 when the design has not used it.
    int entry_of(std::uint32_t key) const;
    void remember_entry(std::uint32_t key, int index);

    // To the nearest PCS unit; the formats' units never give a tie. A
    // constant divisor lets the compiler divide by multiplying.
    template <std::int64_t divisor> static std::int64_t rounded(std::int64_t n) {
        return n >= 0 ? (n + divisor / 2) / divisor : -((-n + divisor / 2) / divisor);
    }

    std::int32_t to_pcs(DesignFile &d, std::int64_t v) const {
        const std::int64_t n = v * pcs::units_per_mm;
        const std::int64_t q = units_per_mm == 10 ? rounded<10>(n) : rounded<1000>(n);
        if (q < std::numeric_limits<std::int32_t>::min() ||
            q > std::numeric_limits<std::int32_t>::max()) {
            d.out_of_range = true;
            return 0;
        }
        return static_cast<std::int32_t>(q);
    }

    const char *name;
    const char *extension;
    int units_per_mm;
    bool y_down;

    std::unique_ptr<Record[]> block;
    std::size_t filled = 0, used = 0; // in records
    std::size_t trims_in_block = 0;
    // Where the block ended after its last colour change, when nothing was
    // decoded after it; 0 when none.
    std::size_t change_end = 0;
    bool finished = false, ended_early = false;
    bool selected = false;
    std::uint64_t first_record = 0;

    std::vector<PaletteEntry> palette;
    std::vector<DesignThread> threads; // one per palette entry
    // The entries by colour, open addressing: a look-up for each colour
    // change of a design that has millions of them. Four slots an entry at
    // most, so probes stay short.
    static constexpr std::size_t entry_slots = 1024;
    static constexpr std::uint32_t slot_used = 1u << 24;
    std::uint32_t slot_key[entry_slots] = {};
    std::uint16_t slot_entry[entry_slots] = {};
    std::uint64_t overflow = 0; // colours met after the palette was full
    bool palette_fixed = false; // after the first pass
};
