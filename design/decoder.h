// What the readers of the formats other than PCS share. Each decodes its own
// records, one at a time, into PCS records in a block of their own: it keeps
// the needle's position exactly in the format's units and converts each
// absolute position once, and it builds the design's palette from the
// colours in the order they are first used.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "design/design_reader.h"

struct Decoder : DesignReader {
    // `units_per_mm`: 10 for 0.1 mm, 1000 for micrometres.
    Decoder(const char *name, const char *extension, int units_per_mm, bool y_down);

    bool read_header(DesignFile &d) final;
    bool next_records(DesignFile &d, const unsigned char **begin, const unsigned char **end) final;
    void used_up_to(DesignFile &d, const unsigned char *upto) final;
    void report_first_pass(DesignFile &d, std::uint32_t counted) final;
    bool restart(DesignFile &d) final;

  protected:
    // Reads the format's header up to its first record; false when the file
    // cannot be a design of the format.
    virtual bool read_format_header(DesignFile &d) = 0;
    // Decodes records while more() holds, each with at most four PCS
    // records; calls finish() or damaged() at the end of the design. A loop
    // of the format's own, so that its decoding is inlined into it.
    virtual void decode_block(DesignFile &d) = 0;
    // Back to the state at the first record; the header's facts stay.
    virtual void restart_format() = 0;

    // Room for one more decoded record, and the design goes on.
    bool more() const { return !finished && filled + most_per_step * pcs::record_size <= capacity; }
    // The needle goes to the position, sewing or not.
    void stitch(DesignFile &d) {
        emit(to_pcs(d, x), to_pcs(d, y_down ? -y : y), pcs::command_stitch);
    }
    void jump(DesignFile &d) { emit(to_pcs(d, x), to_pcs(d, y_down ? -y : y), pcs::command_jump); }
    // Selects a colour block's thread: the first one, or a colour change.
    void use_colour(const PaletteEntry &colour);
    // Selects the design's first thread at its first record, so that its
    // first stitches have it; `colour()` gives it, and later calls do nothing.
    // A design without records selects none.
    template <class Colour> void first_colour(Colour colour) {
        if (!colour_selected) {
            colour_selected = true;
            use_colour(colour());
        }
    }
    void finish() { finished = true; }
    // The records stop before the format's end: what came before is kept.
    void damaged() {
        ended_early = true;
        finished = true;
    }
    void trimmed() { ++trims; }

    // The needle, in the format's units, y as the format stores it.
    std::int64_t x = 0, y = 0;

  private:
    static constexpr std::size_t block_records = 4096;
    // One decoded record gives at most a colour change, a jump and a stitch.
    static constexpr std::size_t most_per_step = 4;
    static constexpr std::size_t capacity = block_records * pcs::record_size;

    void emit(std::int32_t ex, std::int32_t ey, unsigned char command) {
        encode_record(block.get() + filled, StitchRecord{ex, ey, command});
        filled += pcs::record_size;
    }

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

    std::unique_ptr<unsigned char[]> block;
    std::size_t filled = 0, used = 0;
    bool finished = false, ended_early = false;
    bool colour_selected = false;
    std::uint32_t trims = 0;
    std::uint64_t first_record = 0;

    std::vector<PaletteEntry> palette;
    std::unordered_map<std::uint32_t, int> index_of;
    std::uint64_t overflow = 0; // colours met after the palette was full
    bool palette_fixed = false; // after the first pass
};
