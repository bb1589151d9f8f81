#include "design/decoder.h"

#include "design/text.h"

namespace {

// Ten bits of a multiplicative hash, for the table's 1024 slots.
std::size_t slot_of(std::uint32_t key) {
    return (key * 2654435761u) >> 22;
}

} // namespace

Decoder::Decoder(const char *name_, const char *extension_, int units_per_mm_, bool y_down_)
    : name(name_), extension(extension_), units_per_mm(units_per_mm_), y_down(y_down_),
      block(new Record[block_room]) {}

bool Decoder::read_header(DesignFile &d) {
    report(*d.console, "%s design\n", name);
    if (!read_format_header(d)) {
        report(*d.console, "%s is not a valid %s file\n", d.path, extension);
        return false;
    }
    first_record = d.in.position();
    return true;
}

bool Decoder::next_records(DesignFile &d, RecordBlock &out) {
    if (used == filled) {
        used = filled = change_end = trims_in_block = 0;
        decode_block(d);
    }
    if (used == filled) {
        return false;
    }
    out = RecordBlock{block.get() + used, nullptr, filled - used};
    return true;
}

void Decoder::used_up_to(DesignFile &, std::size_t n) {
    used += n;
}

DesignColours Decoder::report_first_pass(DesignFile &d, std::uint32_t counted) {
    palette_fixed = true;
    if (d.past_limit) {
        report(*d.console, "Stitches=more than %d\n", static_cast<int>(pcs::stitch_limit));
    } else {
        report(*d.console, "Stitches=%d\n", static_cast<int>(counted));
    }
    if (ended_early) {
        report(*d.console, "%s ends early, after %s %s\n", d.path, grouped(counted).c_str(),
               counted == 1 ? "stitch" : "stitches");
    }
    return DesignColours{palette.data(), threads.data(), static_cast<int>(palette.size())};
}

bool Decoder::restart(DesignFile &d) {
    x = y = 0;
    used = filled = change_end = trims_in_block = 0;
    finished = ended_early = selected = false;
    overflow = 0;
    restart_format();
    return rewind_to(d.in, first_record);
}

int Decoder::entry_of(std::uint32_t key) const {
    for (std::size_t s = slot_of(key);; s = (s + 1) % entry_slots) {
        if (slot_key[s] == 0) {
            return -1;
        }
        if (slot_key[s] == (key | slot_used)) {
            return slot_entry[s];
        }
    }
}

void Decoder::remember_entry(std::uint32_t key, int index) {
    std::size_t s = slot_of(key);
    while (slot_key[s] != 0) {
        s = (s + 1) % entry_slots;
    }
    slot_key[s] = key | slot_used;
    slot_entry[s] = static_cast<std::uint16_t>(index);
}

void Decoder::use_colour(const PaletteEntry &colour, const DesignThread &thread) {
    const std::uint32_t key = rgb_key(colour);
    int index = entry_of(key);
    if (index < 0 && !palette_fixed && palette.size() < palette_limit) {
        index = static_cast<int>(palette.size());
        palette.push_back(colour);
        threads.push_back(thread);
        remember_entry(key, index);
    } else if (index < 0) {
        // No entry is left to name it: move on to another entry, so that the
        // colour still changes.
        index = static_cast<int>(overflow++ % palette_limit);
    }
    // Of changes in a row only the last takes effect at the next stitch:
    // the record of the one before is taken over, so that a design of
    // millions of changes does not pass each one on.
    if (filled != 0 && filled == change_end) {
        --filled;
    }
    emit(0, 0, RecordKind::colour_change, static_cast<std::uint16_t>(index));
    change_end = filled;
}

void Decoder::trimmed_at(DesignFile &d, std::int64_t cut_x, std::int64_t cut_y) {
    ++trims_in_block;
    const std::int32_t at_x = to_pcs(d, cut_x), at_y = to_pcs(d, y_down ? -cut_y : cut_y);
    if (filled != 0 && filled == change_end) {
        // Cut before the change that ends the block, so that a change after
        // this one still takes its place: the thread is cut either way.
        const Record change = block[filled - 1];
        block[filled - 1] = Record{at_x, at_y, RecordKind::trim, 0, 0};
        block[filled++] = change;
        change_end = filled;
        return;
    }
    emit(at_x, at_y, RecordKind::trim);
}
