#include "writing/dst_encoder.h"

#include "writing/bytes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "writing/dst_format.h"
#include "writing/steps.h"

namespace {

using namespace dst;

// A displacement of at most 121 an axis in balanced ternary, the largest
// weight first: +w where what is left is over half of w, -w where it is
// under minus half. The bits of the three bytes, the first lowest.
constexpr std::uint32_t digit_bits(std::int64_t v, const Digit (&axis)[digits]) {
    std::uint32_t bits = 0;
    for (int k = digits - 1; k >= 0; --k) {
        const int w = weights[k];
        if (v > w / 2) {
            bits |= std::uint32_t{1} << (8 * axis[k].byte + axis[k].plus_bit);
            v -= w;
        } else if (v < -(w / 2)) {
            bits |= std::uint32_t{1} << (8 * axis[k].byte + axis[k].minus_bit);
            v += w;
        }
    }
    return bits;
}

// Every displacement's bits, from -121 on, looked up rather than worked out
// at each record: the digits' branches are as random as the stitches.
struct DigitTable {
    std::uint32_t bits[2 * max_step + 1];
};
constexpr DigitTable digit_table(const Digit (&axis)[digits]) {
    DigitTable t{};
    for (int v = -max_step; v <= max_step; ++v) {
        t.bits[v + max_step] = digit_bits(v, axis);
    }
    return t;
}
constexpr DigitTable x_table = digit_table(x_digits), y_table = digit_table(y_digits);

// A number right-aligned in `width` digits; one too large for them is the
// largest they hold, so that every field keeps its place.
std::string padded(std::int64_t n, int width) {
    std::int64_t most = 1;
    for (int k = 0; k < width; ++k) {
        most *= 10;
    }
    const std::string digits_text = std::to_string(std::min(n, most - 1));
    std::string s(static_cast<std::size_t>(width) - digits_text.size(), ' ');
    s += digits_text;
    return s;
}

std::string signed_padded(std::int64_t n, int width) {
    std::string s(1, n < 0 ? '-' : '+');
    s += padded(n < 0 ? -n : n, width);
    return s;
}

// Plain characters only, as few as machines keep: any other becomes '_'.
std::string label_text(const std::string &label) {
    std::string kept = label.substr(0, label_kept);
    for (char &c : kept) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_';
        c = plain ? c : '_';
    }
    kept.resize(label_field, ' ');
    return kept;
}

class DstEncoder final : public FormatEncoder {
  public:
    explicit DstEncoder(bool trims) : trims_(trims) {}

    void begin(const EncodeFacts &facts) override {
        at_ = Written{};
        label_ = facts.label;
        // Room for the header, filled in at the end, and for the records of
        // a small file; a larger one grows it.
        file_.start(header_size, first_room);
    }

    void record(const Record &r) override {
        if (moves_needle(r.kind)) [[likely]] {
            const unsigned char kind = r.kind == RecordKind::jump ? jump_kind : stitch_kind;
            each_step(tenths_of_mm(r.x) - at_.x, tenths_of_mm(r.y) - at_.y, max_step,
                      [&](std::int64_t dx, std::int64_t dy) { put(dx, dy, kind); });
        } else if (r.kind == RecordKind::trim && trims_) {
            for (const auto &j : trim_jumps) {
                put(j[0], j[1], jump_kind);
            }
        } else if (r.kind == RecordKind::colour_change) {
            put(0, 0, colour_change_kind);
            ++at_.changes;
        }
    }

    std::string finish() override {
        put(0, 0, end_kind);
        const std::int64_t count =
            static_cast<std::int64_t>((file_.size() - header_size) / record_size);
        std::string h;
        const auto field = [&h](const char *code, const std::string &value) {
            h += code;
            h += value;
            h += field_end;
        };
        field("LA:", label_text(label_));
        field("ST:", padded(count, count_digits));
        field("CO:", padded(at_.changes, changes_digits));
        field("+X:", padded(at_.max_x, extent_digits));
        field("-X:", padded(-at_.min_x, extent_digits));
        field("+Y:", padded(at_.max_y, extent_digits));
        field("-Y:", padded(-at_.min_y, extent_digits));
        field("AX:", signed_padded(at_.x, end_digits));
        field("AY:", signed_padded(at_.y, end_digits));
        field("MX:", signed_padded(0, end_digits));
        field("MY:", signed_padded(0, end_digits));
        field("PD:", no_previous_file);
        h += header_end;
        h.resize(header_size, header_pad);
        std::copy(h.begin(), h.end(), file_.data());
        return file_.take();
    }

  private:
    // The records' room a file begins with, enough for most.
    static constexpr std::size_t first_room = 4096 * record_size;

    // One record, and where it leaves the needle; the extents are of every
    // place the needle reaches, the start included.
    void put(std::int64_t dx, std::int64_t dy, unsigned char kind) {
        const std::uint32_t bits = x_table.bits[dx + max_step] | y_table.bits[dy + max_step];
        at_.x += dx;
        at_.y += dy;
        at_.min_x = std::min(at_.min_x, at_.x);
        at_.max_x = std::max(at_.max_x, at_.x);
        at_.min_y = std::min(at_.min_y, at_.y);
        at_.max_y = std::max(at_.max_y, at_.y);
        // The bytes last: a store through char might be to any member, which
        // would then be read again.
        char *b = file_.room(record_size);
        b[0] = static_cast<char>(bits & 0xFF);
        b[1] = static_cast<char>((bits >> 8) & 0xFF);
        b[2] = static_cast<char>(((bits >> 16) & 0xFF) | kind);
    }

    // What the records written say, for the header.
    struct Written {
        // The needle, in 0.1 mm, y up.
        std::int64_t x = 0, y = 0;
        std::int64_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
        std::int64_t changes = 0;
    };

    bool trims_;
    std::string label_;
    // The header's room, then the records written, then room for more.
    GrowingFile file_;
    Written at_;
};

} // namespace

std::unique_ptr<FormatEncoder> make_dst_encoder(bool trims) {
    return std::make_unique<DstEncoder>(trims);
}
