#include "writing/pec_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "design/byte_order.h"
#include "design/thread_colours.h"
#include "plan/colour_difference.h"
#include "writing/bytes.h"
#include "writing/pec_format.h"
#include "writing/steps.h"

namespace {

// A position in the files' 0.1 mm, y down.
struct Point {
    std::int64_t x = 0, y = 0;
};

// The extent of the points taken in; 0 by 0 at the origin before the first.
struct Extent {
    std::int64_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    bool empty = true;

    void take(Point p) {
        min_x = empty ? p.x : std::min(min_x, p.x);
        max_x = empty ? p.x : std::max(max_x, p.x);
        min_y = empty ? p.y : std::min(min_y, p.y);
        max_y = empty ? p.y : std::max(max_y, p.y);
        empty = false;
    }
    std::int64_t width() const { return max_x - min_x; }
    std::int64_t height() const { return max_y - min_y; }
};

// A signed 16-bit field's value, held to its range.
std::int16_t s16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

void put_s16(std::string &s, std::int64_t v) {
    put_i16le(s, s16(v));
}

static_assert(std::numeric_limits<float>::is_iec559, "the files hold IEEE floats");
void put_f32(std::string &s, float v) {
    // Through memcpy, not bit_cast, which the page's C++ library lacks.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    put_u32le(s, bits);
}

// A PES block's name: its length, then its characters.
template <std::size_t n> void put_name(std::string &s, const char (&name)[n]) {
    put_u16le(s, static_cast<std::uint16_t>(n - 1));
    s.append(name, n - 1);
}

unsigned char *bytes_of(std::string &s) {
    return reinterpret_cast<unsigned char *>(s.data());
}

// The PEC thread (1 to 64) nearest to a colour, other than `avoid` (0 for
// none), so that a change between two different colours stays a change.
int nearest_thread(const PaletteEntry &colour, int avoid) {
    static NearestInChart chart = [] {
        std::vector<PaletteEntry> c;
        for (int n = 1; n <= pec::palette_threads; ++n) {
            c.push_back(pec_thread(n)->colour);
        }
        return NearestInChart(std::move(c));
    }();
    return chart.nearest(colour, avoid - 1) + 1;
}

// Each colour block's PEC thread: the nearest, the same again for a stop,
// and never the thread before for a colour that differs from it.
std::vector<unsigned char> block_threads(const std::vector<EncodedThread> &blocks) {
    std::vector<unsigned char> threads;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        if (k > 0 && same_colour(blocks[k].colour, blocks[k - 1].colour)) {
            threads.push_back(threads.back());
        } else {
            threads.push_back(static_cast<unsigned char>(
                nearest_thread(blocks[k].colour, k > 0 ? threads.back() : 0)));
        }
    }
    return threads;
}

// The label field: printable ASCII only, cut to its size, space padded.
std::string label_field(const std::string &label) {
    std::string out;
    for (const char c : label) {
        if (c >= 0x20 && c < 0x7F && out.size() < pec::label_size) {
            out += c;
        }
    }
    out.resize(pec::label_size, ' ');
    return out;
}

struct Pixel {
    int x, y;
};

struct Thumbnail {
    std::array<unsigned char, pec::thumbnail_bytes> bits{};

    void set(int x, int y) {
        bits[static_cast<std::size_t>(y) * pec::thumbnail_row_bytes +
             static_cast<std::size_t>(x / 8)] |= static_cast<unsigned char>(1u << (x % 8));
    }

    // Every pixel from a to b, ends included.
    void line(Pixel a, Pixel b) {
        const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
        const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            set(a.x, a.y);
            if (a.x == b.x && a.y == b.y) {
                return;
            }
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                a.x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                a.y += sy;
            }
        }
    }
};

// The rounded frame every picture has: four lines and two pixels at each
// corner.
Thumbnail framed() {
    Thumbnail t;
    t.line({pec::inner_left, pec::frame_top}, {pec::inner_right, pec::frame_top});
    t.line({pec::inner_left, pec::frame_bottom}, {pec::inner_right, pec::frame_bottom});
    t.line({pec::frame_left, pec::inner_top}, {pec::frame_left, pec::inner_bottom});
    t.line({pec::frame_right, pec::inner_top}, {pec::frame_right, pec::inner_bottom});
    for (const int x : {pec::inner_left - 1, pec::inner_right + 1}) {
        const int outer = x < pec::inner_left ? x - 1 : x + 1;
        t.set(x, pec::frame_top + 1);
        t.set(outer, pec::frame_top + 2);
        t.set(x, pec::frame_bottom - 1);
        t.set(outer, pec::frame_bottom - 2);
    }
    return t;
}

// Where a point of the design falls in a picture: the design's extent
// scaled evenly into the inner area, to the nearest pixel, and centred.
class Scale {
  public:
    explicit Scale(const Extent &e) : e_(e) {
        constexpr std::int64_t room_x = pec::inner_right - pec::inner_left;
        constexpr std::int64_t room_y = pec::inner_bottom - pec::inner_top;
        // Pixels per 0.1 mm, num / den: the smaller of the two sides' scales.
        if (room_x * e.height() <= room_y * e.width()) {
            num_ = room_x;
            den_ = std::max<std::int64_t>(e.width(), 1);
        } else {
            num_ = room_y;
            den_ = e.height();
        }
    }
    Pixel of(Point p) const {
        return {at(p.x - e_.min_x, e_.width(), pec::inner_left, pec::inner_right),
                at(p.y - e_.min_y, e_.height(), pec::inner_top, pec::inner_bottom)};
    }

  private:
    int at(std::int64_t v, std::int64_t span, int first, int last) const {
        const std::int64_t room = last - first;
        const std::int64_t n = 2 * v * num_ + room * den_ - span * num_ + den_, d = 2 * den_;
        // The same quotient; a narrower division where it fits, as it does
        // for any extent a format's fields hold, is several times faster.
        if (n >= INT32_MIN && n <= INT32_MAX && d <= INT32_MAX) {
            return first + static_cast<std::int32_t>(n) / static_cast<std::int32_t>(d);
        }
        return first + static_cast<int>(n / d);
    }
    Extent e_;
    std::int64_t num_ = 0, den_ = 1;
};

class BrotherEncoder final : public FormatEncoder {
  public:
    explicit BrotherEncoder(bool pes) : pes_(pes) {}

    void begin(const EncodeFacts &facts) override {
        *this = BrotherEncoder(pes_);
        label_ = label_field(facts.label);
        threads_ = block_threads(facts.blocks);
        hoop_ = pes_hoop_for(facts.extent).hoop;
    }

    void record(const Record &r) override {
        const Point to{tenths_of_mm(r.x), -tenths_of_mm(r.y)};
        switch (r.kind) {
        case RecordKind::stitch:
            if (!started_) {
                move_to(to); // every file begins with a move from the origin
            }
            write_cut();
            sew_to(to);
            break;
        case RecordKind::jump:
            move_to(to);
            break;
        case RecordKind::trim:
            cut_ = started_; // before the first record there is no thread to cut
            break;
        case RecordKind::colour_change:
            write_cut();
            change_colour();
            break;
        case RecordKind::unknown:
            break;
        }
    }

    std::string finish() override {
        write_cut();
        std::string block = pec_block();
        if (!pes_) {
            return pec::pec_signature + block;
        }
        std::string file = pes_objects();
        write_u32le(bytes_of(file) + pec::pec_offset_field,
                    static_cast<std::uint32_t>(file.size()));
        return file + block;
    }

  private:
    struct Line {
        std::size_t block;
        Point from, to;
    };
    struct Segment {
        std::uint16_t type, thread;
        std::vector<Point> points;
    };

    unsigned char block_thread() const {
        return threads_.empty() ? 0 : threads_[std::min(block_, threads_.size() - 1)];
    }

    // The needle to `at_ + (dx, dy)` by one record; returns where it was.
    Point advance(std::int64_t dx, std::int64_t dy) {
        const Point from = at_;
        at_.x += dx;
        at_.y += dy;
        extent_.take(at_);
        return from;
    }

    // A long value: 12 bits, masked before the flags are added, so that a
    // negative value never sets the bits of the end or a colour change.
    void put_long(std::int64_t v, unsigned char flags) {
        const std::uint32_t bits = static_cast<std::uint32_t>(v) & pec::long_bits;
        list_ += static_cast<char>(pec::long_form | flags | (bits >> 8));
        list_ += static_cast<char>(bits & 0xFF);
    }

    void put_stitch_value(std::int64_t v) {
        if (v >= pec::short_least && v <= pec::short_most) {
            list_ += static_cast<char>(static_cast<std::uint32_t>(v) & pec::short_bits);
        } else {
            put_long(v, 0);
        }
    }

    // A move in steps, the first with the trim flag where a cut waits, the
    // others with the jump flag.
    void move_to(Point to) {
        unsigned char flag = cut_ ? pec::trim_flag : pec::jump_flag;
        cut_ = false;
        started_ = true;
        each_step(to.x - at_.x, to.y - at_.y, pec::record_limit,
                  [&](std::int64_t dx, std::int64_t dy) {
                      put_long(dx, flag);
                      put_long(dy, flag);
                      flag = pec::jump_flag;
                      const Point from = advance(dx, dy);
                      add_to_segment(pec::segment_jump, from, at_);
                  });
    }

    // A trim that waits and no move to carry it: a move of nothing.
    void write_cut() {
        if (cut_) {
            move_to(at_);
        }
    }

    // A stitch longer than a record holds is sewn as several.
    void sew_to(Point to) {
        each_step(to.x - at_.x, to.y - at_.y, pec::record_limit,
                  [&](std::int64_t dx, std::int64_t dy) {
                      put_stitch_value(dx);
                      put_stitch_value(dy);
                      const Point from = advance(dx, dy);
                      lines_.push_back(Line{block_, from, at_});
                      add_to_segment(pec::segment_stitches, from, at_);
                  });
    }

    // The blocks are sewn in the order the facts list them, so the k-th
    // change begins block k, whatever its record names.
    void change_colour() {
        list_ += static_cast<char>(pec::change_byte);
        list_ += static_cast<char>(pec::change_second);
        list_ +=
            static_cast<char>(changes_ % 2 == 0 ? pec::change_first_tag : pec::change_second_tag);
        ++changes_;
        ++block_;
        segment_closed_ = true;
    }

    // The PES object's segments: a run of stitches from where the needle
    // stood, or a run of moves as where it went from and to, in one thread.
    void add_to_segment(std::uint16_t type, Point from, Point to) {
        if (!pes_) {
            return;
        }
        if (segments_.empty() || segment_closed_ || segments_.back().type != type ||
            segments_.back().points.size() >= pec::most_segment_points) {
            segments_.push_back(Segment{type, block_thread(), {from}});
            segment_closed_ = false;
        }
        std::vector<Point> &points = segments_.back().points;
        if (type == pec::segment_jump && points.size() == 2) {
            points.back() = to;
        } else {
            points.push_back(to);
        }
    }

    std::string pec_block() const {
        std::string b(pec::stitch_list_offset, static_cast<char>(pec::header_fill));
        unsigned char *p = bytes_of(b);
        std::memcpy(p, pec::label_mark, pec::label_mark_size);
        std::memcpy(p + pec::label_offset, label_.data(), pec::label_size);
        p[pec::label_end_offset] = pec::label_end;
        std::memcpy(p + pec::fixed_mark_offset, pec::fixed_mark, sizeof pec::fixed_mark);
        p[pec::thumbnail_size_offset] = pec::thumbnail_row_bytes;
        p[pec::thumbnail_size_offset + 1] = pec::thumbnail_height;
        const std::size_t entries = std::min(threads_.size(), pec::most_colour_entries);
        p[pec::colour_count_offset] =
            entries == 0 ? pec::no_colours : static_cast<unsigned char>(entries - 1);
        std::copy_n(threads_.begin(), entries, p + pec::colour_list_offset);
        p[pec::section_offset] = p[pec::section_offset + 1] = 0;
        std::memcpy(p + pec::section_mark_offset, pec::section_mark, sizeof pec::section_mark);
        write_i16le(p + pec::width_offset, s16(extent_.width()));
        write_i16le(p + pec::height_offset, s16(extent_.height()));
        write_u16le(p + pec::constant_a_offset, pec::constant_a);
        write_u16le(p + pec::constant_b_offset, pec::constant_b);
        b += list_;
        b += static_cast<char>(pec::end_byte);
        write_u24le(bytes_of(b) + pec::section_size_offset,
                    static_cast<std::uint32_t>(b.size() - pec::section_offset));
        for (const Thumbnail &t : thumbnails(entries)) {
            put_bytes(b, t.bits.data(), t.bits.size());
        }
        return b;
    }

    // The whole design, then each colour entry's block.
    std::vector<Thumbnail> thumbnails(std::size_t entries) const {
        std::vector<Thumbnail> images(entries + 1, framed());
        const Scale scale(extent_);
        // Each line mostly begins where the one before ended: its pixel is
        // known.
        Point last{};
        Pixel last_pixel{};
        bool have_last = false;
        for (const Line &l : lines_) {
            const Pixel a = have_last && l.from.x == last.x && l.from.y == last.y
                                ? last_pixel
                                : scale.of(l.from);
            const Pixel b = scale.of(l.to);
            last = l.to;
            last_pixel = b;
            have_last = true;
            images[0].line(a, b);
            if (l.block < entries) {
                images[l.block + 1].line(a, b);
            }
        }
        return images;
    }

    // The PES file up to its PEC block, the offset of the block left 0.
    std::string pes_objects() const {
        std::string s(pec::pes_signature, pec::signature_size);
        put_u32le(s, 0);
        put_u16le(s, hoop_ == PesHoop::mm_100_by_100 ? pec::hoop_100_by_100 : pec::hoop_130_by_180);
        put_u16le(s, pec::settings);
        put_u16le(s, pec::object_count);
        put_bytes(s, pec::more_blocks);
        put_name(s, pec::emb_one);
        const std::size_t count = std::min(segments_.size(), pec::most_segments);
        Extent e;
        for (std::size_t k = 0; k < count; ++k) {
            for (const Point &pt : segments_[k].points) {
                e.take(pt);
            }
        }
        // Where the transform puts them, twice, then the transform.
        for (int twice = 0; twice < 2; ++twice) {
            put_s16(s, e.min_x + pec::transform_move);
            put_s16(s, e.min_y + pec::transform_move);
            put_s16(s, e.max_x + pec::transform_move);
            put_s16(s, e.max_y + pec::transform_move);
        }
        for (const float f : {1.0f, 0.0f, 0.0f, 1.0f, static_cast<float>(pec::transform_move),
                              static_cast<float>(pec::transform_move)}) {
            put_f32(s, f);
        }
        put_u16le(s, pec::object_tag);
        put_s16(s, e.min_x);
        put_s16(s, e.max_y);
        put_s16(s, e.width());
        put_s16(s, e.height());
        s.append(pec::object_gap, '\0');
        put_u16le(s, static_cast<std::uint16_t>(count));
        put_bytes(s, pec::more_blocks);
        put_name(s, pec::sew_seg);
        // The colour log: the first segment of each thread in turn.
        std::vector<std::pair<std::size_t, std::uint16_t>> log;
        for (std::size_t k = 0; k < count; ++k) {
            const Segment &seg = segments_[k];
            if (k > 0) {
                put_u16le(s, pec::segment_separator);
            }
            put_u16le(s, seg.type);
            put_u16le(s, seg.thread);
            put_u16le(s, static_cast<std::uint16_t>(seg.points.size()));
            for (const Point &pt : seg.points) {
                put_s16(s, pt.x);
                put_s16(s, pt.y);
            }
            if (log.empty() || log.back().second != seg.thread) {
                log.emplace_back(k, seg.thread);
            }
        }
        put_u16le(s, static_cast<std::uint16_t>(log.size()));
        for (const auto &[first, thread] : log) {
            put_u16le(s, static_cast<std::uint16_t>(first));
            put_u16le(s, thread);
        }
        s.append(pec::no_more_blocks, '\0');
        return s;
    }

    bool pes_;
    std::string label_ = label_field("");
    std::vector<unsigned char> threads_;
    PesHoop hoop_ = PesHoop::mm_100_by_100;

    std::string list_;
    Point at_;
    Extent extent_;
    bool started_ = false; // a move has left the origin
    bool cut_ = false;     // a trim waits for the next record
    std::size_t block_ = 0;
    unsigned changes_ = 0;
    std::vector<Line> lines_;
    std::vector<Segment> segments_;
    bool segment_closed_ = false;
};

} // namespace

PesHoopChoice pes_hoop_for(const BoundingBox &extent) {
    constexpr std::int64_t mm = pcs::units_per_mm;
    const std::int64_t w = std::max<std::int64_t>(box_width(extent), 0);
    const std::int64_t h = std::max<std::int64_t>(box_height(extent), 0);
    const Hoop small{pec::small_hoop_mm_w * mm, pec::small_hoop_mm_h * mm};
    const Hoop large{pec::large_hoop_mm_w * mm, pec::large_hoop_mm_h * mm};
    if (small.holds(w, h)) {
        return {PesHoop::mm_100_by_100, true};
    }
    return {PesHoop::mm_130_by_180, large.holds(w, h)};
}

std::unique_ptr<FormatEncoder> make_pec_encoder() {
    return std::make_unique<BrotherEncoder>(false);
}

std::unique_ptr<FormatEncoder> make_pes_encoder() {
    return std::make_unique<BrotherEncoder>(true);
}
