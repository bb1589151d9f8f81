#include "design/design_reader.h"

#include <cstring>

#include "design/dst_reader.h"
#include "design/exp_reader.h"
#include "design/jef_reader.h"
#include "design/pcs_reader.h"
#include "design/pes_reader.h"
#include "design/vp3_reader.h"

namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ends_with(const char *path, const char *extension) {
    const std::size_t n = std::strlen(path), m = std::strlen(extension);
    if (n < m) {
        return false;
    }
    for (std::size_t i = 0; i < m; ++i) {
        if (lower(path[n - m + i]) != extension[i]) {
            return false;
        }
    }
    return true;
}

struct Format {
    const char *extension;
    std::unique_ptr<DesignReader> (*make)();
};

// To read another format, add its reader here; a name that ends in none of
// these is read as PCS.
constexpr Format formats[] = {
    {".dst", make_dst_reader}, {".exp", make_exp_reader}, {".jef", make_jef_reader},
    {".pes", make_pes_reader}, {".pec", make_pec_reader}, {".vp3", make_vp3_reader},
};

} // namespace

std::unique_ptr<DesignReader> reader_for(const char *path) {
    for (const Format &f : formats) {
        if (ends_with(path, f.extension)) {
            return f.make();
        }
    }
    return make_pcs_reader();
}
