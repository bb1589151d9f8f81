// The first bytes choose the run's options, the rest is one design file:
// through the whole merge with the usual options, then with those chosen.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < fuzz::mode_size) {
        return 0;
    }
    const std::vector<std::string> designs{std::string(
        reinterpret_cast<const char *>(data) + fuzz::mode_size, size - fuzz::mode_size)};
    fuzz::merge_and_check(designs);
    fuzz::run_in_mode(designs, data);
    return 0;
}
