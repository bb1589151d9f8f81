// The page's way into the tool: the files the user chose, held in memory,
// and the tool's own command-line entry run over them.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/options.h"
#include "design/memory_storage.h"
#include "merge/merge.h"
#include "preview/screen_drawing.h"
#include "preview/stitch_plan.h"
#include "preview/svg_preview.h"
#include "preview/svg_text.h"

namespace {

MemoryStorage *files() {
    static MemoryStorage storage;
    return &storage;
}

std::string report_text;
std::string result_text;

// Each hooping of the last run, to be drawn on screen one at a time while
// its file is still held: the file's name and the field its picture shows.
struct DrawnHoop {
    std::string name;
    std::vector<std::uint64_t> trims;
    preview::HoopField field;
    std::string labels;
};
std::vector<DrawnHoop> drawn_hoops;
ScreenDrawing drawing;
std::unique_ptr<unsigned char[]> drawing_block{new unsigned char[io_block_size]};

// Each design as the run meets it, to the page that waits for the merge.
// (Its body is JavaScript, which the C++ formatter would break.)
// clang-format off
EM_JS(void, post_progress, (unsigned number, const char *path), {
    if (typeof postMessage === "function") {
        postMessage({ type: "progress", number: number, name: UTF8ToString(path) });
    }
});
// clang-format on

void on_design(void *, std::uint32_t number, const char *path) {
    post_progress(number, path);
}

// As the picture writes them: "#c81e28", "57.1".
using preview::colour_of;
using preview::millimetres;

void line(std::string &out, std::initializer_list<std::string> fields) {
    bool first = true;
    for (const std::string &f : fields) {
        out += first ? "" : "\t";
        out += f;
        first = false;
    }
    out += "\n";
}

// What the page shows besides the files: every merged file with its size
// and counts, every design placed with the hoop it went to, every stop of
// every file, and the colour sort's counts. One tab-separated line each.
std::string describe(RunServices &services, const RunResults &run) {
    std::string out;
    for (const HoopFile &hoop : run.hoops) {
        const LayoutExtent e = layout_extent(hoop.designs);
        const std::string n = std::to_string(hoop.number);
        std::vector<StopRow> stops;
        JumpTally jumps;
        list_stops(services.storage, services.input.borrow(), hoop, stops, jumps);
        line(out,
             {"hoop", n, hoop.name, std::to_string(hoop.stitches),
              std::to_string(hoop.palette_count), std::to_string(hoop.thread_changes),
              millimetres(std::int64_t{e.box.max_x} - e.box.min_x),
              millimetres(std::int64_t{e.box.max_y} - e.box.min_y), millimetres(hoop.hoop_width),
              millimetres(hoop.hoop_height), std::to_string(jumps.count),
              millimetres(static_cast<std::int64_t>(jumps.length))});
        for (const std::string &note : preview::hooping_words(run.hoops, hoop)) {
            line(out, {"note", n, note});
        }
        for (const MergedDesign &d : hoop.designs) {
            line(out, {"design", std::to_string(d.ordinal), n,
                       millimetres(std::int64_t{d.box.max_x} - d.box.min_x),
                       millimetres(std::int64_t{d.box.max_y} - d.box.min_y),
                       std::to_string(d.colours), d.colours_made_up ? "made-up" : "own",
                       // A design sewn in parts is placed once, in its first file.
                       hoop.part.design != 0 && (hoop.part.part > 1 || hoop.part.goes_on_from > 0)
                           ? "more"
                           : "first"});
        }
        for (const StopRow &s : stops) {
            // The thread to put on: the wanted one where the palette was full.
            const std::string thread =
                s.wanted != nullptr
                    ? preview::thread_text(s.wanted->entry, s.wanted->thread)
                    : preview::thread_text(s.entry, preview::entry_thread(hoop, s.colour));
            line(out, {"stop", n, std::to_string(s.colour), colour_of(s.entry),
                       s.design != nullptr ? std::to_string(s.design->ordinal) : "-",
                       std::to_string(s.other_designs), std::to_string(s.stitches),
                       s.wanted != nullptr ? colour_of(s.wanted->entry) : "-", thread,
                       s.machine.empty() ? "-" : s.machine});
        }
    }
    for (const preview::Spool &s : preview::spools_of(run.hoops)) {
        std::string hoops;
        for (int h : s.hoops) {
            hoops += (hoops.empty() ? "" : ",") + std::to_string(h);
        }
        line(out, {"spool", colour_of(s.colour), preview::thread_text(s.colour, s.thread), hoops});
    }
    for (const ArrangedCount &a : run.arranged) {
        line(out, {"arranged", std::to_string(a.hoops), std::to_string(a.bound),
                   std::to_string(a.rows)});
    }
    for (const SortCount &c : run.sort_counts) {
        line(out, {"sort", std::to_string(c.sorted), std::to_string(c.plain)});
    }
    return out;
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
    RunServices services(*files());
    // Every hooping is drawn on screen, and its stops listed, after the run.
    services.draws_files = true;
    services.console.capture = &report_text;
    services.progress = on_design;
    const RunOutcome run = run_command_line(services, static_cast<int>(argv.size()), argv.data());
    result_text = describe(services, run.results);
    drawn_hoops.clear();
    for (const HoopFile &hoop : run.results.hoops) {
        drawn_hoops.push_back(
            DrawnHoop{hoop.name, hoop.trims, screen_field(hoop), screen_labels(hoop)});
    }
    return run.status;
}

EMSCRIPTEN_KEEPALIVE const char *hj_report() {
    return report_text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char *hj_result() {
    return result_text.c_str();
}

// Reads hooping `index` (from 0, in the order of the result's hoop lines)
// for the screen; 1 when it could be read, and the getters below then
// describe it, else 0.
EMSCRIPTEN_KEEPALIVE int hj_draw(int index) {
    drawing = ScreenDrawing{};
    if (index < 0 || static_cast<std::size_t>(index) >= drawn_hoops.size()) {
        return 0;
    }
    const DrawnHoop &h = drawn_hoops[static_cast<std::size_t>(index)];
    if (!read_screen_drawing(*files(), drawing_block.get(), h.name.c_str(), h.trims, h.field,
                             drawing)) {
        return 0;
    }
    drawing.labels = h.labels;
    return 1;
}

EMSCRIPTEN_KEEPALIVE const std::int32_t *hj_drawn_records() {
    return drawing.records.data();
}

// Records of three numbers each.
EMSCRIPTEN_KEEPALIVE std::size_t hj_drawn_record_count() {
    return drawing.records.size() / 3;
}

EMSCRIPTEN_KEEPALIVE const std::int32_t *hj_drawn_cuts() {
    return drawing.cuts.data();
}

// Cuts of four numbers each.
EMSCRIPTEN_KEEPALIVE std::size_t hj_drawn_cut_count() {
    return drawing.cuts.size() / 4;
}

// 48 bytes: red, green and blue of each palette entry.
EMSCRIPTEN_KEEPALIVE const std::uint8_t *hj_drawn_palette() {
    return drawing.palette.data();
}

// Five numbers: 1 when the sewing field is known, then its left, bottom,
// right and top.
EMSCRIPTEN_KEEPALIVE const double *hj_drawn_field() {
    return drawing.field;
}

// The labels, a line each: left, top, width, font size, on a pale ground (1
// or 0) and the words, apart by tabs.
EMSCRIPTEN_KEEPALIVE const char *hj_drawn_labels() {
    return drawing.labels.c_str();
}

// Removes a file the page no longer needs.
EMSCRIPTEN_KEEPALIVE void hj_remove_file(const char *name) {
    files()->files.erase(name);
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

} // extern "C"
