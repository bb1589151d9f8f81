// The first bytes choose the run's options; then two bytes give the length
// of the first design file, and the rest is the second. Exercises the
// layout, palette merging across designs and the stitch limit, in every
// mode.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < fuzz::mode_size + 2) {
        return 0;
    }
    const std::uint8_t *mode = data;
    data += fuzz::mode_size;
    size -= fuzz::mode_size;
    std::size_t first = read_u16le(data);
    const char *rest = reinterpret_cast<const char *>(data + 2);
    std::size_t left = size - 2;
    if (first > left) {
        first = left;
    }
    const std::vector<std::string> designs{std::string(rest, first),
                                           std::string(rest + first, left - first),
                                           std::string(rest, first)};
    fuzz::merge_and_check(designs);
    fuzz::run_in_mode(designs, mode);
    return 0;
}
