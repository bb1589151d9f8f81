// Arbitrary argument lists (the input split at NUL bytes) through the driver,
// with a few small design files present.
#include "fuzz_common.h"

namespace {

std::string small_design(unsigned char red, int records) {
    std::string s{static_cast<char>(pcs::kind_byte), static_cast<char>(pcs::hoop_large), 16, 0};
    for (int i = 0; i < pcs::palette_size; ++i) {
        s += std::string{static_cast<char>(red), static_cast<char>(i), 7, 0};
    }
    s += std::string{static_cast<char>(records), 0};
    for (int i = 0; i < records; ++i) {
        unsigned char rec[pcs::record_size];
        encode_record(rec, StitchRecord{i * 1000 - 3000, i * 700,
                                        static_cast<unsigned char>(i % 3 == 2 ? 4 : 0)});
        s.append(reinterpret_cast<char *>(rec), sizeof rec);
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty()) {
        args.push_back(current);
    }
    MemoryStorage storage;
    storage.files["a.pcs"] = small_design(10, 6);
    storage.files["b.pcs"] = small_design(20, 9);
    storage.files["bad.pcs"] = "2\x03\x10";
    storage.locked.insert("locked.pcs");
    const fuzz::Outcome outcome = fuzz::run_in_memory(storage, args);
    // Whatever finished under any name must be a well-formed merged design,
    // or a whole picture of one.
    for (const auto &[name, bytes] : storage.files) {
        if (name == "a.pcs" || name == "b.pcs" || name == "bad.pcs") {
            continue;
        }
        if (bytes.rfind("<?xml", 0) == 0) {
            fuzz::check_picture(bytes);
        } else {
            fuzz::check_merged(bytes);
        }
    }
    fuzz::require(outcome.status == 1 || !outcome.report.empty(), "silent success");
    return 0;
}
