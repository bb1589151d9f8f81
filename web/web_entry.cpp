// The page's way into the tool: the files the user chose, held in memory,
// and the tool's own command-line entry run over them.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/options.h"
#include "design/memory_storage.h"
#include "merge/layout.h"
#include "merge/merge.h"

namespace {

MemoryStorage *files() {
    static MemoryStorage storage;
    return &storage;
}

std::string report_text;
std::string summary_text;

// The layout's size, the designs merged, the stitches and the colours.
std::string summarise(const Run &run) {
    const LayoutExtent e =
        layout_extent(run.hoops.empty() ? run.merged : run.hoops.front().designs);
    char text[160];
    std::snprintf(text, sizeof text, "%.1f %.1f %d %d %d",
                  (static_cast<double>(e.box.max_x) - e.box.min_x) / pcs::units_per_mm,
                  (static_cast<double>(e.box.max_y) - e.box.min_y) / pcs::units_per_mm, e.designs,
                  static_cast<int>(run.output.stitch_count),
                  static_cast<int>(run.output.palette_count));
    return text;
}

} // namespace

extern "C" {

// Forgets every file of the last merge.
EMSCRIPTEN_KEEPALIVE void hj_clear() {
    files()->files.clear();
}

// Room for a file's bytes, filled by the page and handed to hj_add_file.
EMSCRIPTEN_KEEPALIVE unsigned char *hj_alloc(std::size_t n) {
    return static_cast<unsigned char *>(std::malloc(n == 0 ? 1 : n));
}

EMSCRIPTEN_KEEPALIVE void hj_free(void *p) {
    std::free(p);
}

EMSCRIPTEN_KEEPALIVE void hj_add_file(const char *name, unsigned char *data, std::size_t n) {
    files()->files[name].assign(reinterpret_cast<const char *>(data), n);
    std::free(data);
}

// Runs the tool over the arguments, which are `count` strings one after
// another, each ending in a NUL. Returns the exit status.
EMSCRIPTEN_KEEPALIVE int hj_run(const char *packed, int count) {
    std::vector<const char *> argv{"hoopjoin"};
    for (int i = 0; i < count; ++i) {
        argv.push_back(packed);
        packed += std::strlen(packed) + 1;
    }
    report_text.clear();
    Run run(*files());
    run.console.capture = &report_text;
    const int status = run_command_line(run, static_cast<int>(argv.size()), argv.data());
    summary_text = summarise(run);
    return status;
}

EMSCRIPTEN_KEEPALIVE const char *hj_report() {
    return report_text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char *hj_summary() {
    return summary_text.c_str();
}

// A file after the run: its bytes and size, or null when it does not exist.
EMSCRIPTEN_KEEPALIVE const unsigned char *hj_file(const char *name) {
    auto it = files()->files.find(name);
    return it == files()->files.end() ? nullptr
                                      : reinterpret_cast<const unsigned char *>(it->second.data());
}

EMSCRIPTEN_KEEPALIVE std::size_t hj_file_size(const char *name) {
    auto it = files()->files.find(name);
    return it == files()->files.end() ? 0 : it->second.size();
}

// A -w or -s value as the tool reads it, in millimetres; NaN when the tool
// refuses it.
EMSCRIPTEN_KEEPALIVE double hj_length_mm(const char *text) {
    std::int32_t units = 0;
    if (!parse_length(text, &units)) {
        return NAN;
    }
    return static_cast<double>(units) / pcs::units_per_mm;
}

} // extern "C"
