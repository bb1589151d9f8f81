#include "writing/pec_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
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
// Empty, it holds the widest values, so that taking a point is four
// comparisons and no test.
class Extent {
  public:
    void take(Point p) {
        min_x_ = std::min(min_x_, p.x);
        max_x_ = std::max(max_x_, p.x);
        min_y_ = std::min(min_y_, p.y);
        max_y_ = std::max(max_y_, p.y);
    }
    bool empty() const { return min_x_ > max_x_; }
    std::int64_t min_x() const { return empty() ? 0 : min_x_; }
    std::int64_t min_y() const { return empty() ? 0 : min_y_; }
    std::int64_t max_x() const { return empty() ? 0 : max_x_; }
    std::int64_t max_y() const { return empty() ? 0 : max_y_; }
    std::int64_t width() const { return max_x() - min_x(); }
    std::int64_t height() const { return max_y() - min_y(); }

  private:
    std::int64_t min_x_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t min_y_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t max_x_ = std::numeric_limits<std::int64_t>::min();
    std::int64_t max_y_ = std::numeric_limits<std::int64_t>::min();
};

// Bytes written in place: room for a whole record is made before it, so
// that each byte is one store and not an append of its own.
class Bytes {
  public:
    // At least n more bytes may be put.
    void room(std::size_t n) {
        if (s_.size() - size_ < n) {
            s_.resize(std::max(2 * s_.size(), size_ + n));
        }
    }
    void put(unsigned char b) { data()[size_++] = b; }
    void put_u16(std::uint16_t v) {
        write_u16le(data() + size_, v);
        size_ += 2;
    }
    void skip(std::size_t n) {
        room(n);
        size_ += n;
    }
    unsigned char *data() { return reinterpret_cast<unsigned char *>(s_.data()); }
    const unsigned char *data() const { return reinterpret_cast<const unsigned char *>(s_.data()); }
    std::size_t size() const { return size_; }
    std::string take() {
        s_.resize(size_);
        size_ = 0;
        return std::move(s_);
    }

  private:
    std::string s_;
    std::size_t size_ = 0;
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
    explicit Scale(const Extent &e) {
        constexpr std::int64_t room_x = pec::inner_right - pec::inner_left;
        constexpr std::int64_t room_y = pec::inner_bottom - pec::inner_top;
        // Pixels per 0.1 mm, num / den: the smaller of the two sides' scales.
        std::int64_t num = room_x, den = std::max<std::int64_t>(e.width(), 1);
        if (room_x * e.height() > room_y * e.width()) {
            num = room_y;
            den = e.height();
        }
        x_ = Axis(e.min_x(), e.width(), pec::inner_left, pec::inner_right, num, den);
        y_ = Axis(e.min_y(), e.height(), pec::inner_top, pec::inner_bottom, num, den);
    }
    // Of a point within the extent.
    Pixel of(Point p) { return {x_.of(p.x), y_.of(p.y)}; }

  private:
    // One side: the pixel of a position `min + v`, v from 0 to `span`, is
    // first + (2 v num + room den - span num + den) / (2 den), rounded
    // down. The first position of each pixel is found once, so that a
    // point's pixel is found among them, from the pixel of the point before,
    // which nearly always is the same or the next, and not by dividing.
    class Axis {
      public:
        Axis() = default;
        Axis(std::int64_t min, std::int64_t span, int first, int last, std::int64_t num,
             std::int64_t den)
            : first_(first) {
            const int room = last - first;
            const std::int64_t c = room * den - span * num + den;
            const auto pixel = [&](std::int64_t v) { return (2 * v * num + c) / (2 * den); };
            starts_.fill(std::numeric_limits<std::int64_t>::max());
            starts_[0] = std::numeric_limits<std::int64_t>::min();
            for (int k = 1; k <= room; ++k) {
                // The least v of pixel k or after, span + 1 where there is
                // none: near the quotient, then held to the formula itself.
                const std::int64_t t = 2 * den * k - c;
                std::int64_t v = t <= 0 ? 0 : std::min((t + 2 * num - 1) / (2 * num), span + 1);
                while (v > 0 && pixel(v - 1) >= k) {
                    --v;
                }
                while (v <= span && pixel(v) < k) {
                    ++v;
                }
                starts_[static_cast<std::size_t>(k)] = min + v;
            }
        }
        int of(std::int64_t x) {
            while (x < starts_[at_]) {
                --at_;
            }
            while (x >= starts_[at_ + 1]) {
                ++at_;
            }
            return first_ + static_cast<int>(at_);
        }

      private:
        // Pixel k's first position, after the first pixel's, which begins
        // at the least of all; the largest past the last.
        std::array<std::int64_t, std::max(pec::inner_right - pec::inner_left,
                                          pec::inner_bottom - pec::inner_top) +
                                     2>
            starts_{};
        std::size_t at_ = 0;
        int first_ = 0;
    };
    Axis x_, y_;
};

// Sets a pixel in the picture of the whole design and in that of its block,
// where it has one.
void set(Thumbnail &whole, Thumbnail *own, Pixel p) {
    whole.set(p.x, p.y);
    if (own != nullptr) {
        own->set(p.x, p.y);
    }
}

// Sets the pixels of a line from a to b, ends included, in the picture of
// the whole design and in that of its block, where it has one.
void draw(Thumbnail &whole, Thumbnail *own, Pixel a, Pixel b) {
    if (a.x == b.x && a.y == b.y) {
        whole.set(a.x, a.y);
        if (own != nullptr) {
            own->set(a.x, a.y);
        }
        return;
    }
    whole.line(a, b);
    if (own != nullptr) {
        own->line(a, b);
    }
}

// A value of the stitch list, from the byte at p, which is left after it.
std::int64_t list_value(const unsigned char *&p) {
    const unsigned b = *p++;
    if ((b & pec::long_form) != 0) {
        const std::int64_t v = static_cast<std::int64_t>(((b & 0x0Fu) << 8) | *p++);
        return v >= 0x800 ? v - 0x1000 : v;
    }
    const std::int64_t v = b & pec::short_bits;
    return v >= 0x40 ? v - 0x80 : v;
}

class BrotherEncoder final : public FormatEncoder {
  public:
    explicit BrotherEncoder(bool pes) : pes_(pes) {}

    void begin(const EncodeFacts &facts) override {
        *this = BrotherEncoder(pes_);
        label_ = label_field(facts.label);
        threads_ = pec_block_threads(facts.blocks);
        hoop_ = pes_hoop_for(facts.extent).hoop;
        // The list is written after the room its header will take, and a
        // PEC file's signature before that, so that the file is not built
        // again around it.
        list_.skip(block_at() + pec::stitch_list_offset);
        if (pes_) {
            seg_.skip(objects_header_size());
        }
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
        if (pes_ && !segments_full_) {
            close_segment();
        }
        finish_block();
        if (!pes_) {
            std::memcpy(list_.data(), pec::pec_signature, pec::signature_size);
            return list_.take();
        }
        // The PES file is built in the buffer of its segments, after room
        // left for what comes before them: only the block is copied.
        const std::string header = objects_header(hoop_, objects_extent_, segments_);
        std::memcpy(seg_.data(), header.data(), header.size());
        seg_.room(2 + 4 * log_.size() + pec::no_more_blocks + list_.size());
        seg_.put_u16(static_cast<std::uint16_t>(log_.size()));
        for (const auto &[first, thread] : log_) {
            seg_.put_u16(static_cast<std::uint16_t>(first));
            seg_.put_u16(thread);
        }
        for (std::size_t k = 0; k < pec::no_more_blocks; ++k) {
            seg_.put(0);
        }
        write_u32le(seg_.data() + pec::pec_offset_field, static_cast<std::uint32_t>(seg_.size()));
        std::memcpy(seg_.data() + seg_.size(), list_.data(), list_.size());
        seg_.skip(list_.size());
        return seg_.take();
    }

  private:
    // Where the PEC block begins in list_.
    std::size_t block_at() const { return pes_ ? 0 : pec::signature_size; }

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
        list_.put(static_cast<unsigned char>(pec::long_form | flags | (bits >> 8)));
        list_.put(static_cast<unsigned char>(bits & 0xFF));
    }

    void put_stitch_value(std::int64_t v) {
        if (v >= pec::short_least && v <= pec::short_most) {
            list_.put(static_cast<unsigned char>(static_cast<std::uint32_t>(v) & pec::short_bits));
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
                      list_.room(4);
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

    // A stitch longer than a record holds is sewn as several. The pictures
    // are drawn from the list at the end, which holds every stitch.
    void sew_to(Point to) {
        each_step(to.x - at_.x, to.y - at_.y, pec::record_limit,
                  [&](std::int64_t dx, std::int64_t dy) {
                      list_.room(4);
                      put_stitch_value(dx);
                      put_stitch_value(dy);
                      const Point from = advance(dx, dy);
                      if (stitch_run_) {
                          add_to_run(at_);
                      } else {
                          add_to_segment(pec::segment_stitches, from, at_);
                      }
                  });
    }

    // The blocks are sewn in the order the facts list them, so the k-th
    // change begins block k, whatever its record names.
    void change_colour() {
        list_.room(3);
        list_.put(pec::change_byte);
        list_.put(pec::change_second);
        list_.put(changes_ % 2 == 0 ? pec::change_first_tag : pec::change_second_tag);
        ++changes_;
        ++block_;
        segment_closed_ = true;
        stitch_run_ = false;
    }

    // The PES object's segments, written as they come: a run of stitches
    // from where the needle stood, or a run of moves as where it went from
    // and to, in one thread. Past the most a file holds, the rest are left
    // out.
    void add_to_segment(std::uint16_t type, Point from, Point to) {
        if (!pes_ || segments_full_) {
            return;
        }
        if (segments_ == 0 || segment_closed_ || segment_type_ != type ||
            segment_points_ >= pec::most_segment_points) {
            start_segment(type, from);
            if (segments_full_) {
                return;
            }
        }
        if (type == pec::segment_jump) {
            // Only where the run of moves ends is kept, in place of the end before.
            if (segment_points_ == 1) {
                seg_.skip(4);
                segment_points_ = 2;
            }
            put_point(seg_.data() + seg_.size() - 4, to);
            jump_end_ = to;
            return;
        }
        add_to_run(to);
    }

    // The next point of a run of stitches: nearly every stitch.
    void add_to_run(Point to) {
        seg_.room(4);
        put_point(seg_.data() + seg_.size(), to);
        seg_.skip(4);
        objects_extent_.take(to);
        // A segment holds a count of its points in 16 bits.
        stitch_run_ = ++segment_points_ < pec::most_segment_points;
    }

    void start_segment(std::uint16_t type, Point from) {
        close_segment();
        stitch_run_ = false;
        if (segments_ == pec::most_segments) {
            segments_full_ = true;
            return;
        }
        const std::uint16_t thread = block_thread();
        seg_.room(12);
        if (segments_ > 0) {
            seg_.put_u16(pec::segment_separator);
        }
        seg_.put_u16(type);
        seg_.put_u16(thread);
        count_at_ = seg_.size();
        seg_.put_u16(0);
        put_point(seg_.data() + seg_.size(), from);
        seg_.skip(4);
        objects_extent_.take(from);
        segment_type_ = type;
        segment_points_ = 1;
        segment_closed_ = false;
        stitch_run_ = type == pec::segment_stitches;
        // The colour log: the first segment of each thread in turn.
        if (log_.empty() || log_.back().second != thread) {
            log_.emplace_back(segments_, thread);
        }
        ++segments_;
    }

    // The last segment's count of points, and where its moves ended.
    void close_segment() {
        if (segments_ == 0) {
            return;
        }
        write_u16le(seg_.data() + count_at_, static_cast<std::uint16_t>(segment_points_));
        if (segment_type_ == pec::segment_jump && segment_points_ == 2) {
            objects_extent_.take(jump_end_);
        }
    }

    static void put_point(unsigned char *p, Point pt) {
        write_i16le(p, s16(pt.x));
        write_i16le(p + 2, s16(pt.y));
    }

    // The block's header before the list, and after it the end and the
    // pictures.
    void finish_block() {
        const std::size_t entries = std::min(threads_.size(), pec::most_colour_entries);
        list_.room(1 + (entries + 1) * pec::thumbnail_bytes);
        const std::size_t list_end = list_.size();
        list_.put(pec::end_byte);
        unsigned char *p = list_.data() + block_at();
        std::memset(p, pec::header_fill, pec::stitch_list_offset);
        std::memcpy(p, pec::label_mark, pec::label_mark_size);
        std::memcpy(p + pec::label_offset, label_.data(), pec::label_size);
        p[pec::label_end_offset] = pec::label_end;
        std::memcpy(p + pec::fixed_mark_offset, pec::fixed_mark, sizeof pec::fixed_mark);
        p[pec::thumbnail_size_offset] = pec::thumbnail_row_bytes;
        p[pec::thumbnail_size_offset + 1] = pec::thumbnail_height;
        p[pec::colour_count_offset] =
            entries == 0 ? pec::no_colours : static_cast<unsigned char>(entries - 1);
        std::copy_n(threads_.begin(), entries, p + pec::colour_list_offset);
        p[pec::section_offset] = p[pec::section_offset + 1] = 0;
        write_u24le(p + pec::section_size_offset,
                    static_cast<std::uint32_t>(list_.size() - block_at() - pec::section_offset));
        std::memcpy(p + pec::section_mark_offset, pec::section_mark, sizeof pec::section_mark);
        write_i16le(p + pec::width_offset, s16(extent_.width()));
        write_i16le(p + pec::height_offset, s16(extent_.height()));
        write_u16le(p + pec::constant_a_offset, pec::constant_a);
        write_u16le(p + pec::constant_b_offset, pec::constant_b);
        const std::vector<Thumbnail> images =
            thumbnails(entries, p + pec::stitch_list_offset, list_.data() + list_end);
        for (const Thumbnail &t : images) {
            std::memcpy(list_.data() + list_.size(), t.bits.data(), t.bits.size());
            list_.skip(t.bits.size());
        }
    }

    // The whole design, then each colour entry's block, each stitch of the
    // list drawn from where the needle stood.
    std::vector<Thumbnail> thumbnails(std::size_t entries, const unsigned char *p,
                                      const unsigned char *end) const {
        std::vector<Thumbnail> images(entries + 1, framed());
        Scale scale(extent_);
        Point at{};
        Pixel from{};
        std::size_t block = 0;
        Thumbnail *own = entries > 0 ? &images[1] : nullptr;
        // Nearly every stitch is short enough to begin and end in the pixel
        // the one before ended in: that pixel is set.
        bool drawn = false;
        while (p < end) {
            if (*p == pec::change_byte) {
                p += 3;
                ++block;
                own = block < entries ? &images[block + 1] : nullptr;
                drawn = false;
                continue;
            }
            const bool move =
                (*p & (pec::trim_flag | pec::jump_flag)) != 0 && (*p & pec::long_form) != 0;
            const Point was = at;
            at.x += list_value(p);
            at.y += list_value(p);
            if (move) {
                drawn = false;
                continue;
            }
            if (!drawn) {
                // After a move or a change: where the needle stood is not
                // the end of a line drawn in these pictures.
                from = scale.of(was);
            }
            const Pixel to = scale.of(at);
            if (!drawn) {
                draw(images[0], own, from, to);
            } else if (std::abs(to.x - from.x) <= 1 && std::abs(to.y - from.y) <= 1) {
                // The line is its two ends, and the first is set: the same
                // pixel, or the next, as nearly every stitch is.
                set(images[0], own, to);
            } else {
                draw(images[0], own, from, to);
            }
            from = to;
            drawn = true;
        }
        return images;
    }

    // The PES file up to its segments, the offset of the block left 0: of
    // the same size whatever it holds.
    static std::string objects_header(PesHoop hoop, const Extent &e, std::size_t segments) {
        std::string s(pec::pes_signature, pec::signature_size);
        put_u32le(s, 0);
        put_u16le(s, hoop == PesHoop::mm_100_by_100 ? pec::hoop_100_by_100 : pec::hoop_130_by_180);
        put_u16le(s, pec::settings);
        put_u16le(s, pec::object_count);
        put_bytes(s, pec::more_blocks);
        put_name(s, pec::emb_one);
        // Where the transform puts them, twice, then the transform.
        for (int twice = 0; twice < 2; ++twice) {
            put_s16(s, e.min_x() + pec::transform_move);
            put_s16(s, e.min_y() + pec::transform_move);
            put_s16(s, e.max_x() + pec::transform_move);
            put_s16(s, e.max_y() + pec::transform_move);
        }
        for (const float f : {1.0f, 0.0f, 0.0f, 1.0f, static_cast<float>(pec::transform_move),
                              static_cast<float>(pec::transform_move)}) {
            put_f32(s, f);
        }
        put_u16le(s, pec::object_tag);
        put_s16(s, e.min_x());
        put_s16(s, e.max_y());
        put_s16(s, e.width());
        put_s16(s, e.height());
        s.append(pec::object_gap, '\0');
        put_u16le(s, static_cast<std::uint16_t>(segments));
        put_bytes(s, pec::more_blocks);
        put_name(s, pec::sew_seg);
        return s;
    }

    static std::size_t objects_header_size() {
        static const std::size_t size = objects_header(PesHoop::mm_100_by_100, Extent{}, 0).size();
        return size;
    }

    bool pes_;
    std::string label_ = label_field("");
    std::vector<unsigned char> threads_;
    PesHoop hoop_ = PesHoop::mm_100_by_100;

    // The file from the start of the PEC block, or from a PEC file's start.
    Bytes list_;
    Point at_;
    Extent extent_;
    bool started_ = false; // a move has left the origin
    bool cut_ = false;     // a trim waits for the next record
    std::size_t block_ = 0;
    unsigned changes_ = 0;

    // The PES object's segments as the file holds them, and the last one's
    // state: where its count goes, and for moves where they ended.
    Bytes seg_;
    std::size_t segments_ = 0;
    bool segments_full_ = false;
    bool segment_closed_ = false;
    // The last segment is a run of stitches that takes the next.
    bool stitch_run_ = false;
    std::uint16_t segment_type_ = 0;
    std::size_t segment_points_ = 0;
    std::size_t count_at_ = 0;
    Point jump_end_;
    Extent objects_extent_;
    std::vector<std::pair<std::size_t, std::uint16_t>> log_;
};

} // namespace

std::vector<unsigned char> pec_block_threads(const std::vector<EncodedThread> &blocks) {
    std::vector<unsigned char> threads;
    for (const int n : chart_threads(blocks, nearest_thread, 0)) {
        threads.push_back(static_cast<unsigned char>(n));
    }
    return threads;
}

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
