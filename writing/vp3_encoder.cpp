#include "writing/vp3_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design/byte_order.h"
#include "writing/bytes.h"
#include "writing/steps.h"
#include "writing/vp3_format.h"

namespace {

// A signed 32-bit field: a position or a size in micrometres, which the
// records' 0.1 mm times 100 fits, or a value of the transform.
void put_s32(std::string &s, std::int64_t v) {
    put_i32be(s, static_cast<std::int32_t>(v));
}

// A wide string: its byte count, then UTF-16BE. The tool's own text is
// ASCII.
std::string wide(std::string_view ascii) {
    std::string s;
    put_u16be(s, static_cast<std::uint16_t>(2 * ascii.size()));
    for (const char c : ascii) {
        s += '\0';
        s += c;
    }
    return s;
}

// A narrow string: its byte count, then its bytes, as many as the count
// holds.
std::string narrow(std::string_view text) {
    text = text.substr(0, vp3::longest_string);
    std::string s;
    put_u16be(s, static_cast<std::uint16_t>(text.size()));
    return s.append(text);
}

// A block's tag and the length of what follows it.
void put_tag(std::string &s, unsigned char tag, std::size_t length) {
    s += '\0';
    s += static_cast<char>(tag);
    s += '\0';
    put_u32be(s, static_cast<std::uint32_t>(length));
}
constexpr std::size_t tag_size = 3 + 4;

// A position in 0.1 mm, y up.
struct Point {
    std::int64_t x = 0, y = 0;
};

// The file is written in one pass, in its order, straight into the string
// that is returned: a field that depends on what follows it (a length, a
// count, the extents, what is relative to the design's centre) has a fixed
// size, and is written as zeros and filled in once it is known. No block
// is copied into the block that holds it.
class Vp3Encoder final : public FormatEncoder {
  public:
    void begin(const EncodeFacts &facts) override {
        threads_ = facts.blocks;
        const BlockThread made_up = placeholder_thread(0);
        made_up_ = EncodedThread{made_up.colour, made_up.thread};
        thread_ = nullptr;
        blocks_.clear();
        needle_ = Needle{};
        // Where the records lie is the facts': the conversion to 0.1 mm
        // keeps the order of positions, so the extremes' are the records'.
        low_ = high_ = Point{};
        const BoundingBox &e = facts.extent;
        if (e.min_x <= e.max_x && e.min_y <= e.max_y) {
            low_ = Point{tenths_of_mm(e.min_x), tenths_of_mm(e.min_y)};
            high_ = Point{tenths_of_mm(e.max_x), tenths_of_mm(e.max_y)};
        }
        moves_ = 0;
        record_bytes_ = 0;
        cut_ = true;
        // Room for the header, whose size does not depend on its fields.
        file_.start(header().size(), first_room);
        open_block(0);
    }

    void record(const Record &r) override {
        // Nearly every record is a stitch of one record, which is written
        // here with the fewest registers; the rest is out of the way.
        if (r.kind == RecordKind::stitch) {
            const auto [dx, dy] = needle_.to(r);
            cut_ = false;
            if (std::abs(dx) <= vp3::stitch_limit && std::abs(dy) <= vp3::stitch_limit) {
                stitch(dx, dy);
            } else {
                long_stitch(dx, dy);
            }
        } else {
            other(r);
        }
    }

    std::string finish() override {
        // The thread is cut when the design is done.
        if (!cut_) {
            trim();
        }
        close_block();
        const Point c = centre();
        const std::int64_t um = vp3::micrometres_per_unit;
        for (const Opened &b : blocks_) {
            fill_s32(b.at + tag_size, b.start.x * um - c.x);
            fill_s32(b.at + tag_size + 4, b.start.y * um - c.y);
        }
        const std::string head = header();
        std::copy(head.begin(), head.end(), file_.data());
        return file_.take();
    }

  private:
    // A colour block begun: where it is in the file, where its fields to
    // fill in are, where its records begin, and where the needle was.
    struct Opened {
        std::size_t at, moved_at, stitches_at, records_at;
        Point start;
    };

    Point centre() const {
        const std::int64_t um = vp3::micrometres_per_unit;
        return Point{(low_.x * um + high_.x * um) / 2, (low_.y * um + high_.y * um) / 2};
    }

    // Everything before the first colour block, of a file of `file_.size()`
    // bytes.
    std::string header() const {
        const std::int64_t um = vp3::micrometres_per_unit;
        const std::int64_t left = low_.x * um, right = high_.x * um;
        const std::int64_t bottom = low_.y * um, top = high_.y * um;
        const Point c = centre();
        const std::size_t blocks = blocks_.size();
        // A stitch or a trim is 2 bytes, a move 8.
        const std::uint32_t records =
            static_cast<std::uint32_t>((record_bytes_ - move_size * moves_) / 2 + moves_);

        std::string file;
        put_bytes(file, vp3::signature);
        file += wide(vp3::producer);
        put_tag(file, vp3::file_tag, file_.size() - file.size() - tag_size);
        file += wide("");
        for (const std::int64_t v : {right, top, left, bottom}) {
            put_s32(file, v);
        }
        put_u32be(file, records);
        file += '\0';
        file += static_cast<char>(std::min<std::size_t>(blocks, vp3::most_blocks_in_file_count));
        file += static_cast<char>(vp3::count_mark);
        file += '\0';
        file += static_cast<char>(vp3::designs);
        put_tag(file, vp3::design_tag, file_.size() - file.size() - tag_size);
        put_s32(file, c.x);
        put_s32(file, c.y);
        file.append(vp3::design_unknown, '\0');
        for (const std::int64_t v :
             {left - c.x, right - c.x, bottom - c.y, top - c.y, right - left, top - bottom}) {
            put_s32(file, v);
        }
        file += wide("");
        put_bytes(file, vp3::design_marks);
        for (const std::int64_t v : {vp3::transform_one, 0, 0, vp3::transform_one}) {
            put_s32(file, v);
        }
        put_bytes(file, vp3::design_marker);
        file += wide(vp3::producer);
        put_u16be(file,
                  static_cast<std::uint16_t>(std::min<std::size_t>(blocks, vp3::most_blocks)));
        return file;
    }

    [[gnu::noinline]] void other(const Record &r) {
        if (r.kind == RecordKind::jump) {
            jump_to(r);
        } else if (r.kind == RecordKind::trim) {
            trim();
        } else if (r.kind == RecordKind::colour_change) {
            // The thread is changed at the machine, and so cut.
            cut_ = true;
            close_block();
            open_block(r.colour);
        }
    }

    // A block begins where the one before it ended, its start from the
    // design's centre and its length filled in at the end. A block the
    // facts do not hold keeps the thread, as a pause.
    void open_block(std::size_t block) {
        thread_ = block < threads_.size() ? &threads_[block]
                  : thread_ != nullptr    ? thread_
                                          : &made_up_;
        std::string c;
        put_tag(c, vp3::colour_tag, 0);
        c.append(2 * 4, '\0'); // the start
        c += static_cast<char>(vp3::colours_in_table);
        c += static_cast<char>(vp3::transition);
        put_bytes(c, thread_->colour.bytes, 3);
        c.append(vp3::table_entry_tail, '\0');
        c += static_cast<char>(vp3::thread_type);
        c += static_cast<char>(vp3::thread_weight);
        const ThreadName &name = thread_->thread.name;
        c += narrow(name.number) + narrow(name.name) + narrow(name.brand);
        const std::size_t moved_at = file_.size() + c.size();
        c.append(2 * 4, '\0'); // the move from its start to its end
        const std::size_t stitches_at = file_.size() + c.size();
        put_tag(c, vp3::stitch_tag, 0);
        put_bytes(c, vp3::stitch_prefix);
        const Opened b{
            file_.size(), moved_at, stitches_at, file_.size() + c.size(), {needle_.x, needle_.y}};
        std::copy(c.begin(), c.end(), file_.room(c.size()));
        blocks_.push_back(b);
    }

    // The block ends where the needle is: where the last of its records
    // left it, or where it began.
    void close_block() {
        const Opened &b = blocks_.back();
        const std::int64_t um = vp3::micrometres_per_unit;
        fill_s32(b.moved_at, (needle_.x - b.start.x) * um);
        fill_s32(b.moved_at + 4, (needle_.y - b.start.y) * um);
        fill_u32(b.stitches_at + 3, file_.size() - b.stitches_at - tag_size);
        record_bytes_ += file_.size() - b.records_at;
        *file_.room(1) = static_cast<char>(vp3::block_end);
        fill_u32(b.at + 3, file_.size() - b.at - tag_size);
    }

    void fill_u32(std::size_t at, std::size_t v) {
        write_u32be(reinterpret_cast<unsigned char *>(file_.data()) + at,
                    static_cast<std::uint32_t>(v));
    }
    // A signed 32-bit field, as put_s32 writes it.
    void fill_s32(std::size_t at, std::int64_t v) {
        write_i32be(reinterpret_cast<unsigned char *>(file_.data()) + at,
                    static_cast<std::int32_t>(v));
    }

    void trim() {
        char *at = file_.room(2);
        at[0] = static_cast<char>(vp3::escape);
        at[1] = static_cast<char>(vp3::trim);
        cut_ = true;
    }

    // The records' y points down.
    void stitch(std::int64_t dx, std::int64_t dy) {
        char *at = file_.room(2);
        at[0] = static_cast<char>(dx);
        at[1] = static_cast<char>(-dy);
    }

    [[gnu::noinline]] void long_stitch(std::int64_t dx, std::int64_t dy) {
        each_step(dx, dy, vp3::stitch_limit,
                  [this](std::int64_t sx, std::int64_t sy) { stitch(sx, sy); });
    }

    void jump_to(const Record &r) {
        const auto [dx, dy] = needle_.to(r);
        each_step(dx, dy, vp3::move_limit, [this](std::int64_t sx, std::int64_t sy) {
            unsigned char *at = reinterpret_cast<unsigned char *>(file_.room(move_size));
            at[0] = vp3::escape;
            at[1] = vp3::long_start;
            write_u16be(at + 2, static_cast<std::uint16_t>(sx));
            write_u16be(at + 4, static_cast<std::uint16_t>(-sy));
            at[6] = vp3::escape;
            at[7] = vp3::long_end;
            ++moves_;
        });
    }

    static constexpr std::size_t first_room = 16384;
    static constexpr std::size_t move_size = 8;

    std::vector<EncodedThread> threads_;
    EncodedThread made_up_;                 // of a file whose facts hold no block
    const EncodedThread *thread_ = nullptr; // of the block being sewn
    std::vector<Opened> blocks_;
    Needle needle_;    // y up
    Point low_, high_; // where the records lie
    std::size_t moves_ = 0;
    std::size_t record_bytes_ = 0; // of the blocks closed
    // No thread was sewn since the last cut.
    bool cut_ = true;
    GrowingFile file_;
};

} // namespace

std::unique_ptr<FormatEncoder> make_vp3_encoder() {
    return std::make_unique<Vp3Encoder>();
}
