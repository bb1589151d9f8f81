// Arbitrary bytes as a design of each of the other formats: the first byte
// picks the reader, the rest is the file, merged twice so that a second
// design follows the first.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const char *const extensions[] = {".dst", ".exp", ".jef", ".pes", ".pec", ".vp3"};
    if (size == 0) {
        return 0;
    }
    const std::string file(reinterpret_cast<const char *>(data) + 1, size - 1);
    fuzz::merge_and_check({file, file}, extensions[data[0] % std::size(extensions)]);
    return 0;
}
