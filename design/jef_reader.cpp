#include "design/jef_reader.h"

#include <vector>

#include "design/decoder.h"
#include "design/jef_format.h"
#include "design/thread_colours.h"

namespace jef {

// More blocks than this take placeholders: the table is held in memory.
constexpr std::uint32_t threads_kept = 65536;
// Machines cut the thread before a move of more than 3 mm.
constexpr std::int64_t trim_move = 30;

struct Reader final : Decoder {
    Reader() : Decoder("JEF", ".jef", 10, false) {}

    std::vector<std::int32_t> threads; // one thread number per colour block
    std::uint64_t colour_block = 0;
    BlockThread colour{};
    bool trimmed_since_stitch = true;
    std::int64_t run_x = 0, run_y = 0; // the moves since the last stitch

    // A thread number of the table; 0 marks a stop, which keeps the thread.
    BlockThread block_colour(std::uint64_t block, const BlockThread &previous) const {
        if (block >= threads.size()) {
            return placeholder_thread(block);
        }
        const std::int32_t number = threads[block];
        if (number == stop_thread && block > 0) {
            return previous;
        }
        const ChartThread *t = jef_thread(number);
        return t != nullptr ? BlockThread{t->colour, named_thread(chart_name(*t, "Janome"))}
                            : placeholder_thread(block);
    }

    bool read_format_header(DesignFile &d) override {
        unsigned char h[header_size];
        if (!read_exact(d.in, h, sizeof h)) {
            return false;
        }
        const std::uint32_t stitches_at = read_u32le(h + stitch_offset_at);
        if (stitches_at < header_size) {
            return false;
        }
        // Only the entries that fit before the stitch data are a table.
        std::uint32_t count = read_u32le(h + thread_count_at);
        const std::uint32_t room = (stitches_at - header_size) / table_entry_size;
        count = count < room ? count : room;
        count = count < threads_kept ? count : threads_kept;
        threads.clear();
        for (std::uint32_t k = 0; k < count; ++k) {
            unsigned char entry[table_entry_size];
            if (!read_exact(d.in, entry, sizeof entry)) {
                return false;
            }
            threads.push_back(read_i32le(entry));
        }
        return skip_to(d.in, stitches_at) && (d.in.available() > 0 || refill(d.in));
    }

    void restart_format() override {
        colour_block = 0;
        trimmed_since_stitch = true;
        run_x = run_y = 0;
    }

    void decode_block(DesignFile &d) override {
        while (more()) {
            decode_one(d);
        }
    }

    void decode_one(DesignFile &d) {
        unsigned char r[4];
        if (!read_exact(d.in, r, 2)) {
            damaged(); // no end command: the file was cut short
            return;
        }
        if (r[0] == escape && r[1] == end) {
            finish();
            return;
        }
        first_colour([this] { return colour = block_colour(0, colour); });
        if (r[0] != escape) {
            x += read_s8(r[0]);
            y += read_s8(r[1]);
            trimmed_since_stitch = false;
            run_x = run_y = 0;
            stitch(d);
            return;
        }
        if (r[1] != colour_change && r[1] != move) {
            damaged();
            return;
        }
        if (!read_exact(d.in, r + 2, 2)) {
            damaged();
            return;
        }
        const int dx = read_s8(r[2]), dy = read_s8(r[3]);
        x += dx;
        y += dy;
        if (r[1] == colour_change) {
            ++colour_block;
            const bool stop = colour_block < threads.size() && threads[colour_block] == stop_thread;
            colour = block_colour(colour_block, colour);
            use_colour(colour);
            if (!stop) {
                trimmed_since_stitch = true;
                run_x = run_y = 0;
            }
            if (dx != 0 || dy != 0) {
                jump(d);
            }
            return;
        }
        run_x += dx;
        run_y += dy;
        if (run_x == 0 && run_y == 0) {
            // Moves that come back to where they started do not move the needle.
        } else if ((run_x > trim_move || run_x < -trim_move || run_y > trim_move ||
                    run_y < -trim_move) &&
                   !trimmed_since_stitch) {
            // Machines cut before such a move, where the needle stood.
            trimmed_at(d, x - run_x, y - run_y);
            trimmed_since_stitch = true;
        }
        jump(d);
    }
};

} // namespace jef

std::unique_ptr<DesignReader> make_jef_reader() {
    return std::make_unique<jef::Reader>();
}
