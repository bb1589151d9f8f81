#include "design/design_reader.h"

#include <cstring>

#include "design/dst_reader.h"
#include "design/exp_reader.h"
#include "design/jef_reader.h"
#include "design/pcs_reader.h"
#include "design/pes_reader.h"
#include "design/text.h"
#include "design/vp3_reader.h"

namespace {

bool starts_with(const unsigned char *head, std::size_t n, const char *prefix, std::size_t m,
                 bool fold = false) {
    if (n < m) {
        return false;
    }
    for (std::size_t i = 0; i < m; ++i) {
        const char c = static_cast<char>(head[i]);
        if ((fold ? ascii_lower(c) : c) != prefix[i]) {
            return false;
        }
    }
    return true;
}

template <std::size_t M>
bool starts_with(const unsigned char *head, std::size_t n, const char (&prefix)[M],
                 bool fold = false) {
    return starts_with(head, n, prefix, M - 1, fold);
}

// Files that are often misnamed, or saved in a design's place by a browser.
bool is_other_kind(const unsigned char *head, std::size_t n) {
    if (starts_with(head, n, "\x89PNG\r\n\x1a\n") || starts_with(head, n, "\xff\xd8\xff") ||
        starts_with(head, n, "GIF87a") || starts_with(head, n, "GIF89a") ||
        starts_with(head, n, "%PDF-") || starts_with(head, n, "PK\x03\x04") ||
        starts_with(head, n, "PK\x05\x06") || starts_with(head, n, "PK\x07\x08")) {
        return true;
    }
    // Markup: after a byte order mark and white space, a tag of its own.
    if (starts_with(head, n, "\xef\xbb\xbf")) {
        head += 3;
        n -= 3;
    }
    while (n > 0 && (*head == ' ' || *head == '\t' || *head == '\r' || *head == '\n')) {
        ++head;
        --n;
    }
    return starts_with(head, n, "<?xml", true) || starts_with(head, n, "<!doctype", true) ||
           starts_with(head, n, "<html", true) || starts_with(head, n, "<svg", true) ||
           starts_with(head, n, "<!--", true);
}

struct Format {
    const char *extension;
    std::unique_ptr<DesignReader> (*make)();
    bool has_signature;
};

// To read another format, add its reader here; a name that ends in none of
// these is read as PCS.
constexpr Format formats[] = {
    {".dst", make_dst_reader, false}, {".exp", make_exp_reader, false},
    {".jef", make_jef_reader, false}, {".pes", make_pes_reader, true},
    {".pec", make_pec_reader, true},  {".vp3", make_vp3_reader, true},
};

} // namespace

std::unique_ptr<DesignReader> reader_for(const char *path, const unsigned char *head,
                                         std::size_t n) {
    for (const Format &f : formats) {
        if (!ends_with_ignoring_case(path, f.extension)) {
            continue;
        }
        if (f.has_signature) {
            return f.make();
        }
        // A design saved under another format's name.
        if (starts_with(head, n, "#PES")) {
            return make_pes_reader();
        }
        if (starts_with(head, n, "#PEC0001")) {
            return make_pec_reader();
        }
        if (starts_with(head, n, "%vsm%\0")) {
            return make_vp3_reader();
        }
        // JEF has checks of its own.
        if (f.make != make_jef_reader && is_other_kind(head, n)) {
            return nullptr;
        }
        return f.make();
    }
    return make_pcs_reader();
}
