#include "writing/jef_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "design/thread_colours.h"
#include "plan/colour_difference.h"
#include "writing/bytes.h"
#include "writing/steps.h"

namespace {

// Where the needle goes, in 0.1 mm from the origin, y up, as distances
// from it: the header's extents. The origin is where the needle starts, so
// none is below 0.
struct Extents {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;

    void take_in(std::int64_t x, std::int64_t y) {
        left = std::max(left, -x);
        right = std::max(right, x);
        top = std::max(top, y);
        bottom = std::max(bottom, -y);
    }
    bool fit(const jef::HalfField &f) const {
        return left <= f.x && right <= f.x && top <= f.y && bottom <= f.y;
    }
};

// The extents of the records that lie in `extent` (in the tool's units):
// the conversion to 0.1 mm keeps the order of positions, so the extremes'
// are the records' extremes.
Extents extents_of(const BoundingBox &extent) {
    Extents e;
    if (extent.min_x <= extent.max_x && extent.min_y <= extent.max_y) {
        e.take_in(tenths_of_mm(extent.min_x), tenths_of_mm(extent.min_y));
        e.take_in(tenths_of_mm(extent.max_x), tenths_of_mm(extent.max_y));
    }
    return e;
}

JefHoop hoop_of(const Extents &e) {
    if (e.fit(jef::field_a)) {
        return JefHoop{jef::hoop_a, true};
    }
    if (e.fit(jef::field_b)) {
        return JefHoop{jef::hoop_b, true};
    }
    if (e.fit(jef::field_d)) {
        return JefHoop{jef::hoop_d, true};
    }
    return JefHoop{jef::hoop_unknown, false};
}

// The Janome thread nearest to a colour, other than `not_this`: a change
// between two threads that are given one number would not show on the
// machine, so the second takes its next nearest.
std::int32_t janome_number(const PaletteEntry &colour, std::int32_t not_this) {
    static NearestInChart chart = [] {
        std::vector<PaletteEntry> c;
        for (std::int32_t k = jef::first_thread; k <= jef::last_thread; ++k) {
            c.push_back(jef_thread(k)->colour);
        }
        return NearestInChart(std::move(c));
    }();
    return jef::first_thread + chart.nearest(colour, not_this - jef::first_thread);
}

class JefEncoder final : public FormatEncoder {
  public:
    explicit JefEncoder(std::string_view date) : date_(jef::fixed_date) {
        if (date.size() == jef::date_size &&
            std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            date_ = date;
        }
    }

    void begin(const EncodeFacts &facts) override {
        blocks_ = facts.blocks;
        // The header's room first, for a thread table of an entry a block:
        // the records follow it where they will stay.
        head_ = jef::header_size + 2 * facts.blocks.size() * jef::table_entry_size;
        file_.start(head_, first_room);
        numbers_.clear();
        needle_ = Needle{};
        // The extents are the facts', as the report of the hoop has them:
        // no record need be measured.
        extents_ = extents_of(facts.extent);
        in_force_ = jef::stop_thread;
        colour_ = placeholder_colour(0);
        start_block(0);
    }

    void record(const Record &r) override {
        // Nearly every record is a stitch of one record, which is written
        // here with the fewest registers; the rest is out of the way.
        if (r.kind == RecordKind::stitch) {
            const auto [dx, dy] = needle_.to(r);
            if (std::abs(dx) <= jef::step_limit && std::abs(dy) <= jef::step_limit) {
                stitch(dx, dy);
            } else {
                long_stitch(dx, dy);
            }
        } else {
            other(r);
        }
    }

    std::string finish() override {
        char *end = file_.room(2);
        end[0] = static_cast<char>(jef::escape);
        end[1] = static_cast<char>(jef::end);

        const std::size_t n = numbers_.size();
        std::string file;
        file.reserve(jef::header_size + 2 * n * jef::table_entry_size);
        put_u32le(file,
                  static_cast<std::uint32_t>(jef::header_size + 2 * n * jef::table_entry_size));
        put_u32le(file, jef::flags);
        file += date_;
        file.append(jef::thread_count_at - file.size(), '\0');
        put_u32le(file, static_cast<std::uint32_t>(n));
        put_u32le(file, static_cast<std::uint32_t>((file_.size() - head_) / jef::unit_size));
        put_u32le(file, hoop_of(extents_).code);
        for (const std::int64_t e :
             {extents_.left, extents_.top, extents_.right, extents_.bottom}) {
            put_u32le(file, static_cast<std::uint32_t>(e));
        }
        for (const jef::HalfField &f : jef::rectangle_fields) {
            const bool fits = extents_.fit(f);
            for (const std::int64_t e : {f.x - extents_.left, f.y - extents_.top,
                                         f.x - extents_.right, f.y - extents_.bottom}) {
                put_u32le(file, static_cast<std::uint32_t>(fits ? e : jef::no_fit));
            }
        }
        for (const std::int32_t number : numbers_) {
            put_u32le(file, static_cast<std::uint32_t>(number));
        }
        for (std::size_t k = 0; k < n; ++k) {
            put_u32le(file, jef::thread_type);
        }
        // The same size as its room unless the records changed colour more
        // often than the facts said.
        std::string whole = file_.take();
        whole.replace(0, head_, file);
        return whole;
    }

  private:
    [[gnu::noinline]] void other(const Record &r) {
        if (r.kind == RecordKind::jump) {
            jump_to(r);
        } else if (r.kind == RecordKind::trim) {
            // The cut a machine set to obey cutting commands makes before
            // the move that follows.
            command(jef::move);
        } else if (r.kind == RecordKind::colour_change) {
            command(jef::colour_change);
            start_block(r.colour);
        }
    }

    // The thread table's entry of the block that begins: a block of the
    // colour before it is a pause the design wanted, entry 0. A block the
    // facts do not hold keeps the thread, as a pause.
    void start_block(std::size_t block) {
        const bool first = numbers_.empty();
        if (block < blocks_.size() && (first || !same_colour(blocks_[block].colour, colour_))) {
            colour_ = blocks_[block].colour;
            in_force_ = janome_number(colour_, in_force_);
            numbers_.push_back(in_force_);
        } else if (first) {
            in_force_ = janome_number(colour_, jef::stop_thread);
            numbers_.push_back(in_force_);
        } else {
            numbers_.push_back(jef::stop_thread);
        }
    }

    void stitch(std::int64_t dx, std::int64_t dy) {
        char *at = file_.room(2);
        at[0] = static_cast<char>(dx);
        at[1] = static_cast<char>(dy);
    }

    [[gnu::noinline]] void long_stitch(std::int64_t dx, std::int64_t dy) {
        each_step(dx, dy, jef::step_limit,
                  [this](std::int64_t sx, std::int64_t sy) { stitch(sx, sy); });
    }

    void command(unsigned char code, std::int64_t dx = 0, std::int64_t dy = 0) {
        char *at = file_.room(4);
        at[0] = static_cast<char>(jef::escape);
        at[1] = static_cast<char>(code);
        at[2] = static_cast<char>(dx);
        at[3] = static_cast<char>(dy);
    }

    void jump_to(const Record &r) {
        const auto [dx, dy] = needle_.to(r);
        // A move of nothing is the cut command: a jump that does not move
        // the needle is left out.
        if (dx != 0 || dy != 0) {
            each_step(dx, dy, jef::step_limit,
                      [this](std::int64_t sx, std::int64_t sy) { command(jef::move, sx, sy); });
        }
    }

    std::string date_;
    std::vector<EncodedThread> blocks_;
    // The file: the header's room of `head_` bytes, then the records.
    static constexpr std::size_t first_room = 16384;
    GrowingFile file_;
    std::size_t head_ = 0;
    std::vector<std::int32_t> numbers_; // the thread table
    std::int32_t in_force_ = jef::stop_thread;
    PaletteEntry colour_{}; // of the block being sewn
    Needle needle_;         // y up
    Extents extents_;
};

} // namespace

std::vector<std::int32_t> janome_block_numbers(const std::vector<EncodedThread> &blocks) {
    const std::vector<int> n = chart_threads(blocks, janome_number, jef::stop_thread);
    return std::vector<std::int32_t>(n.begin(), n.end());
}

JefHoop jef_hoop(const BoundingBox &extent) {
    return hoop_of(extents_of(extent));
}

std::unique_ptr<FormatEncoder> make_jef_encoder(std::string_view date) {
    return std::make_unique<JefEncoder>(date);
}
