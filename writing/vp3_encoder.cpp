#include "writing/vp3_encoder.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A block: its tag and the length of what follows.
std::string tagged(unsigned char tag, const std::string &content) {
    std::string s{'\0', static_cast<char>(tag), '\0'};
    put_u32be(s, static_cast<std::uint32_t>(content.size()));
    return s + content;
}

// A position in 0.1 mm, y up.
struct Point {
    std::int64_t x = 0, y = 0;
};

struct ColourBlock {
    EncodedThread thread;
    Point start, end;
    std::string records;
};

class Vp3Encoder final : public FormatEncoder {
  public:
    void begin(const EncodeFacts &facts) override {
        threads_ = facts.blocks;
        blocks_.clear();
        needle_ = Needle{};
        low_ = high_ = Point{};
        placed_ = false;
        records_ = 0;
        cut_ = true;
        const BlockThread made_up = placeholder_thread(0);
        open_block(0, EncodedThread{made_up.colour, made_up.thread});
    }

    void record(const Record &r) override {
        if (moves_needle(r.kind)) {
            move_to(r);
        } else if (r.kind == RecordKind::trim) {
            trim();
        } else if (r.kind == RecordKind::colour_change) {
            // The thread is changed at the machine, and so cut.
            cut_ = true;
            open_block(r.colour, blocks_.back().thread);
        }
    }

    std::string finish() override {
        // The thread is cut when the design is done.
        if (!cut_) {
            trim();
        }
        const std::int64_t um = vp3::micrometres_per_unit;
        const std::int64_t left = low_.x * um, right = high_.x * um;
        const std::int64_t bottom = low_.y * um, top = high_.y * um;
        const Point centre{(left + right) / 2, (bottom + top) / 2};

        std::string design;
        put_s32(design, centre.x);
        put_s32(design, centre.y);
        design.append(vp3::design_unknown, '\0');
        for (const std::int64_t v : {left - centre.x, right - centre.x, bottom - centre.y,
                                     top - centre.y, right - left, top - bottom}) {
            put_s32(design, v);
        }
        design += wide("");
        put_bytes(design, vp3::design_marks);
        for (const std::int64_t v : {vp3::transform_one, 0, 0, vp3::transform_one}) {
            put_s32(design, v);
        }
        put_bytes(design, vp3::design_marker);
        design += wide(vp3::producer);
        const std::size_t blocks = blocks_.size();
        put_u16be(design,
                  static_cast<std::uint16_t>(std::min<std::size_t>(blocks, vp3::most_blocks)));
        for (const ColourBlock &b : blocks_) {
            design += colour_block(b, centre);
        }

        std::string data = wide("");
        for (const std::int64_t v : {right, top, left, bottom}) {
            put_s32(data, v);
        }
        put_u32be(data, records_);
        data += '\0';
        data += static_cast<char>(std::min<std::size_t>(blocks, vp3::most_blocks_in_file_count));
        data += static_cast<char>(vp3::count_mark);
        data += '\0';
        data += static_cast<char>(vp3::designs);
        data += tagged(vp3::design_tag, design);

        std::string file;
        put_bytes(file, vp3::signature);
        return file + wide(vp3::producer) + tagged(vp3::file_tag, data);
    }

  private:
    // A block begins where the one before it ended. A block the facts do
    // not hold keeps the thread, as a pause.
    void open_block(std::size_t block, EncodedThread otherwise) {
        const Point at{needle_.x, needle_.y};
        blocks_.push_back(
            ColourBlock{block < threads_.size() ? threads_[block] : std::move(otherwise), at, at,
                        std::string{}});
    }

    void add(const std::string &bytes) {
        blocks_.back().records += bytes;
        ++records_;
    }

    static std::string command(unsigned char code) {
        return std::string{static_cast<char>(vp3::escape), static_cast<char>(code)};
    }

    void trim() {
        add(command(vp3::trim));
        cut_ = true;
    }

    void move_to(const Record &r) {
        const auto [dx, dy] = needle_.to(r);
        const Point p{needle_.x, needle_.y};
        blocks_.back().end = p;
        if (!placed_) {
            low_ = high_ = p;
            placed_ = true;
        }
        low_ = Point{std::min(low_.x, p.x), std::min(low_.y, p.y)};
        high_ = Point{std::max(high_.x, p.x), std::max(high_.y, p.y)};
        // The records' y points down.
        if (r.kind == RecordKind::jump) {
            each_step(dx, dy, vp3::move_limit, [this](std::int64_t sx, std::int64_t sy) {
                std::string move = command(vp3::long_start);
                put_u16be(move, static_cast<std::uint16_t>(sx));
                put_u16be(move, static_cast<std::uint16_t>(-sy));
                add(move + command(vp3::long_end));
            });
            return;
        }
        cut_ = false;
        each_step(dx, dy, vp3::stitch_limit, [this](std::int64_t sx, std::int64_t sy) {
            add(std::string{static_cast<char>(sx), static_cast<char>(-sy)});
        });
    }

    // A colour block, its start relative to the design's centre.
    static std::string colour_block(const ColourBlock &b, const Point &centre) {
        const std::int64_t um = vp3::micrometres_per_unit;
        std::string c;
        put_s32(c, b.start.x * um - centre.x);
        put_s32(c, b.start.y * um - centre.y);
        c += static_cast<char>(vp3::colours_in_table);
        c += static_cast<char>(vp3::transition);
        put_bytes(c, b.thread.colour.bytes, 3);
        c.append(vp3::table_entry_tail, '\0');
        c += static_cast<char>(vp3::thread_type);
        c += static_cast<char>(vp3::thread_weight);
        const ThreadName &name = b.thread.thread.name;
        c += narrow(name.number) + narrow(name.name) + narrow(name.brand);
        put_s32(c, (b.end.x - b.start.x) * um);
        put_s32(c, (b.end.y - b.start.y) * um);
        std::string stitches;
        put_bytes(stitches, vp3::stitch_prefix);
        c += tagged(vp3::stitch_tag, stitches + b.records);
        c += static_cast<char>(vp3::block_end);
        return tagged(vp3::colour_tag, c);
    }

    std::vector<EncodedThread> threads_;
    std::vector<ColourBlock> blocks_;
    Needle needle_;    // y up
    Point low_, high_; // where the records lie
    bool placed_ = false;
    std::uint32_t records_ = 0;
    // No thread was sewn since the last cut.
    bool cut_ = true;
};

} // namespace

std::unique_ptr<FormatEncoder> make_vp3_encoder() {
    return std::make_unique<Vp3Encoder>();
}
