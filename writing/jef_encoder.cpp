#include "writing/jef_encoder.h"

#include <algorithm>
#include <string>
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
        data_.clear();
        numbers_.clear();
        units_ = 0;
        needle_ = Needle{};
        extents_ = Extents{};
        in_force_ = jef::stop_thread;
        colour_ = placeholder_colour(0);
        start_block(0);
    }

    void record(const Record &r) override {
        if (moves_needle(r.kind)) {
            move_to(r);
        } else if (r.kind == RecordKind::trim) {
            // The cut a machine set to obey cutting commands makes before
            // the move that follows.
            command(jef::move);
        } else if (r.kind == RecordKind::colour_change) {
            command(jef::colour_change);
            start_block(r.colour);
        }
    }

    std::string finish() override {
        data_ += static_cast<char>(jef::escape);
        data_ += static_cast<char>(jef::end);
        units_ += jef::end_units;

        const std::size_t n = numbers_.size();
        std::string file;
        put_u32le(file,
                  static_cast<std::uint32_t>(jef::header_size + 2 * n * jef::table_entry_size));
        put_u32le(file, jef::flags);
        file += date_;
        file.append(jef::thread_count_at - file.size(), '\0');
        put_u32le(file, static_cast<std::uint32_t>(n));
        put_u32le(file, units_);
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
        return file + data_;
    }

  private:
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

    void command(unsigned char code, std::int64_t dx = 0, std::int64_t dy = 0) {
        data_ += static_cast<char>(jef::escape);
        data_ += static_cast<char>(code);
        data_ += static_cast<char>(dx);
        data_ += static_cast<char>(dy);
        units_ += jef::command_units;
    }

    void move_to(const Record &r) {
        const auto [dx, dy] = needle_.to(r);
        extents_.take_in(needle_.x, needle_.y);
        if (r.kind == RecordKind::jump) {
            // A move of nothing is the cut command: a jump that does not
            // move the needle is left out.
            if (dx != 0 || dy != 0) {
                each_step(dx, dy, jef::step_limit,
                          [this](std::int64_t sx, std::int64_t sy) { command(jef::move, sx, sy); });
            }
            return;
        }
        each_step(dx, dy, jef::step_limit, [this](std::int64_t sx, std::int64_t sy) {
            data_ += static_cast<char>(sx);
            data_ += static_cast<char>(sy);
            units_ += jef::stitch_units;
        });
    }

    std::string date_;
    std::vector<EncodedThread> blocks_;
    std::string data_; // the records
    std::uint32_t units_ = 0;
    std::vector<std::int32_t> numbers_; // the thread table
    std::int32_t in_force_ = jef::stop_thread;
    PaletteEntry colour_{}; // of the block being sewn
    Needle needle_;         // y up
    Extents extents_;
};

} // namespace

JefHoop jef_hoop(const BoundingBox &extent) {
    Extents e;
    if (extent.min_x <= extent.max_x && extent.min_y <= extent.max_y) {
        e.take_in(tenths_of_mm(extent.min_x), tenths_of_mm(extent.min_y));
        e.take_in(tenths_of_mm(extent.max_x), tenths_of_mm(extent.max_y));
    }
    return hoop_of(e);
}

std::unique_ptr<FormatEncoder> make_jef_encoder(std::string_view date) {
    return std::make_unique<JefEncoder>(date);
}
