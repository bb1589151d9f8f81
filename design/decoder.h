// What the readers of the formats other than PCS share. Each decodes its own
// records, one at a time, into PCS records in a block of their own: it keeps
// the needle's position exactly in the format's units and converts each
// absolute position once, and it builds the design's palette from the
// colours in the order they are first used.
#pragma once

#include <cstdint>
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
    // Decodes one of the format's records (or the next step of one); calls
    // finish() or damaged() at the end of the design.
    virtual void decode_one(DesignFile &d) = 0;
    // Back to the state at the first record; the header's facts stay.
    virtual void restart_format() = 0;

    // The needle goes to the position, sewing or not.
    void stitch(DesignFile &d);
    void jump(DesignFile &d);
    // Selects a colour block's thread: the first one, or a colour change.
    void use_colour(const PaletteEntry &colour);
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
    void emit(std::int32_t ex, std::int32_t ey, unsigned char command);
    std::int32_t to_pcs(DesignFile &d, std::int64_t v) const;

    const char *name;
    const char *extension;
    int units_per_mm;
    bool y_down;

    std::unique_ptr<unsigned char[]> block;
    std::size_t filled = 0, used = 0;
    bool finished = false, ended_early = false;
    std::uint32_t trims = 0;
    std::uint64_t first_record = 0;

    std::vector<PaletteEntry> palette;
    std::unordered_map<std::uint32_t, int> index_of;
    std::uint64_t overflow = 0; // colours met after the palette was full
    bool palette_fixed = false; // after the first pass
};
