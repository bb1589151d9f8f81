// The input split into two design files: the first two bytes give the length
// of the first, the rest is the second. Exercises the layout, palette merging
// across designs and the stitch limit.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    std::size_t first = read_u16le(data);
    const char *rest = reinterpret_cast<const char *>(data + 2);
    std::size_t left = size - 2;
    if (first > left) {
        first = left;
    }
    fuzz::merge_and_check({std::string(rest, first), std::string(rest + first, left - first),
                           std::string(rest, first)});
    return 0;
}
