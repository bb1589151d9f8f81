#include "writing/dst_encoder.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "writing/bytes.h"
#include "writing/dst_format.h"
#include "writing/steps.h"

namespace {

using namespace dst;

// A displacement of at most 121 an axis in balanced ternary, the largest
// weight first: +w where what is left is over half of w, -w where it is
// under minus half.
void put_digits(unsigned char *b, std::int64_t v, const Digit (&axis)[digits]) {
    for (int k = digits - 1; k >= 0; --k) {
        const int w = weights[k];
        if (v > w / 2) {
            b[axis[k].byte] |= static_cast<unsigned char>(1u << axis[k].plus_bit);
            v -= w;
        } else if (v < -(w / 2)) {
            b[axis[k].byte] |= static_cast<unsigned char>(1u << axis[k].minus_bit);
            v += w;
        }
    }
}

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
        records_.clear();
    }

    void record(const Record &r) override {
        if (moves_needle(r.kind)) {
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
        std::string h;
        const auto field = [&h](const char *code, const std::string &value) {
            h += code;
            h += value;
            h += field_end;
        };
        field("LA:", label_text(label_));
        field("ST:", padded(at_.count, count_digits));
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
        h += records_;
        return h;
    }

  private:
    // One record, and where it leaves the needle; the extents are of every
    // place the needle reaches, the start included.
    void put(std::int64_t dx, std::int64_t dy, unsigned char kind) {
        unsigned char b[record_size] = {0, 0, kind};
        put_digits(b, dx, x_digits);
        put_digits(b, dy, y_digits);
        put_bytes(records_, b);
        ++at_.count;
        at_.x += dx;
        at_.y += dy;
        at_.min_x = std::min(at_.min_x, at_.x);
        at_.max_x = std::max(at_.max_x, at_.x);
        at_.min_y = std::min(at_.min_y, at_.y);
        at_.max_y = std::max(at_.max_y, at_.y);
    }

    // What the records written say, for the header.
    struct Written {
        // The needle, in 0.1 mm, y up.
        std::int64_t x = 0, y = 0;
        std::int64_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
        std::int64_t count = 0, changes = 0;
    };

    bool trims_;
    std::string label_, records_;
    Written at_;
};

} // namespace

std::unique_ptr<FormatEncoder> make_dst_encoder(bool trims) {
    return std::make_unique<DstEncoder>(trims);
}
