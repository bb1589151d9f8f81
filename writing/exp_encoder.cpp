#include "writing/exp_encoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "design/exp_format.h"
#include "writing/bytes.h"
#include "writing/steps.h"

namespace {

using namespace exp_format;

class ExpEncoder final : public FormatEncoder {
  public:
    explicit ExpEncoder(bool trims) : trims_(trims) {}

    void begin(const EncodeFacts &) override {
        // Room for the records of a small file; a larger one grows it.
        bytes_.start(0, first_room);
        needle_ = Needle{};
        landed_ = true;
    }

    void record(const Record &r) override {
        if (!moves_needle(r.kind)) [[unlikely]] {
            if (r.kind == RecordKind::colour_change) {
                command(colour_change_code, 0, 0);
            } else if (r.kind == RecordKind::trim && trims_) {
                command(trim_code, trim_bytes[0], trim_bytes[1]);
            }
            return;
        }
        const auto [dx, dy] = needle_.to(r);
        if (r.kind == RecordKind::jump) {
            each_step(dx, dy, max_step,
                      [&](std::int64_t sx, std::int64_t sy) { command(jump_code, sx, sy); });
            landed_ = false;
            return;
        }
        // After jumps the needle first goes down where they landed, as
        // commercial files have it, unless the stitch itself goes down there.
        if (!landed_ && (dx != 0 || dy != 0)) {
            pair(0, 0);
        }
        landed_ = true;
        each_step(dx, dy, max_step, [&](std::int64_t sx, std::int64_t sy) { pair(sx, sy); });
    }

    std::string finish() override { return bytes_.take(); }

  private:
    static constexpr std::size_t first_room = 16384;

    // Two signed bytes: a stitch, or the last two of a command.
    void pair(std::int64_t a, std::int64_t b) {
        char *p = bytes_.room(2);
        p[0] = static_cast<char>(a);
        p[1] = static_cast<char>(b);
    }

    void command(unsigned char code, std::int64_t a, std::int64_t b) {
        char *p = bytes_.room(4);
        p[0] = static_cast<char>(escape);
        p[1] = static_cast<char>(code);
        p[2] = static_cast<char>(a);
        p[3] = static_cast<char>(b);
    }

    bool trims_;
    // The records written, then room for more.
    GrowingFile bytes_;
    Needle needle_; // y up
    // The needle has gone down since the last jump.
    bool landed_ = true;
};

} // namespace

std::unique_ptr<FormatEncoder> make_exp_encoder(bool trims) {
    return std::make_unique<ExpEncoder>(trims);
}
