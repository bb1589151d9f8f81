// Arbitrary bytes as one design file, through the whole merge.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::merge_and_check({std::string(reinterpret_cast<const char *>(data), size)});
    return 0;
}
