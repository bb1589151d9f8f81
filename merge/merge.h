// Reading design files, placing them in rows and writing the merged output.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "design/input_stream.h"
#include "design/pcs_format.h"
#include "design/report.h"
#include "design/storage.h"
#include "design/thread_colours.h"
#include "merge/guarded_names.h"
#include "merge/thread_chart.h"

// The run's options, as the command line sets them.
struct Options {
    // Points into the argument it was taken from; arguments live for the run.
    const char *output_name = "pcsout.pcs";
    std::int32_t hoop_width = 258048; // 168 mm
    // The hoop's sewing field height; 0 while none is given, and the hoop
    // is a width only.
    std::int32_t hoop_height = 0;
    std::int32_t design_space = 0;
    signed char format_char = 't';
    // How the designs that follow are turned: mirrored left to right first,
    // then turned this many quarters clockwise as seen on the hoop.
    bool mirror = false;
    int quarter_turns = 0;
    // Each merged file is shifted so that the middle of its extent is 0, 0.
    bool center = false;
    // Each merged file's colour blocks are sewn colour by colour.
    bool color_sort = false;
    // The designs that follow are arranged into the fewest hoops, and may
    // be turned a quarter for it.
    bool arrange = false;
    bool arrange_turn = true;
};

struct BoundingBox {
    std::int32_t min_x = 1000000;
    std::int32_t min_y = 1000000;
    std::int32_t max_x = -1000000;
    std::int32_t max_y = -1000000;
};

struct LayoutState {
    std::int32_t next_x = 0;
    std::int32_t row_y = 0;
    std::int32_t bottom_y = 0;
};

struct Offsets {
    // Wider than a coordinate: only the shifted coordinates must fit 32 bits.
    std::int64_t dx = 0;
    std::int64_t dy = 0;
};

// A colour change written where the palette was full: the entry it shows is
// not the thread the design asked for.
struct WantedColour {
    std::uint64_t record = 0; // the change's place among the output's records
    PaletteEntry entry{};
    DesignThread thread;
};

// A run of a merged file's records that one design wrote.
struct RecordSpan {
    std::uint64_t first, end;
    std::size_t design; // its index among the file's designs
};

// One merged file, the output of one hooping.
struct OutputState {
    bool open = false;
    // Set when the output could not be created or written; the run then ends.
    bool failed = false;
    int hoop = 1;               // its number in the run, from 1
    const char *name = nullptr; // the file's name, fixed when it was created
    // The records go to a scratch file first, to be sewn in another order.
    bool staged = false;
    unsigned char hoop_byte = 0; // fixed when the file is created
    // The hoop it is filled for, fixed by its first design; height 0 when
    // the hoop is a width only.
    bool hoop_fixed = false;
    std::int32_t hoop_width = 0, hoop_height = 0;
    PaletteEntry merged_palette[pcs::palette_size] = {};
    // What the designs say of each entry's thread.
    DesignThread merged_threads[pcs::palette_size];
    std::int32_t palette_count = 0;
    std::int32_t current_color = 0;
    // The thread in force is not the entry shown: it was a colour that found
    // the palette full. Selecting the entry itself then still needs a stop.
    bool substitute_in_force = false;
    std::int32_t stitch_count = 0;
    // Colour-change records written; with stitch_count, the records so far.
    std::uint64_t colour_changes = 0;
    // Of them, those before the first stitch: they select the first thread
    // and are no thread change.
    std::uint64_t selections = 0;
    // Where the last stitch or jump record written left the needle.
    std::int32_t needle_x = 0, needle_y = 0;
    // At most one per stitch record, as a change is written only before one.
    std::vector<WantedColour> wanted;
    // Which design wrote which records, when they were not written design by
    // design; empty otherwise.
    std::vector<RecordSpan> spans;
    std::unique_ptr<unsigned char[]> buffer{new unsigned char[io_block_size]};
    std::size_t buffered = 0;
};

// A design as it went into the merged output, for the preview: where it
// landed, and which of the output's records it wrote.
struct MergedDesign {
    const char *path;
    bool placed;     // it has stitches, and so a box
    BoundingBox box; // the placed extent, y up
    std::uint64_t first_record, end_record;
    std::uint32_t ordinal = 0; // its place among the design files of the run, from 0
    int colours = 0;           // the entries of its palette it sews in
    // Which of the run's designs of the same name it is, from 1; 0 when its
    // name is the only one. Set for the pictures.
    std::uint32_t copy = 0;
    // Its format names no colour: every colour it sews was made up.
    bool colours_made_up = false;
    // The arrangement turned it a quarter more.
    bool turned = false;
};

inline std::uint64_t records_written(const OutputState &out) {
    return static_cast<std::uint64_t>(out.stitch_count) + out.colour_changes;
}

inline std::uint64_t thread_changes(const OutputState &out) {
    return out.colour_changes - out.selections;
}

// A merged file that took its final name, and what the picture shows of it.
struct HoopFile {
    const char *name;
    int number;
    std::vector<MergedDesign> designs;
    std::vector<RecordSpan> spans; // in file order
    std::vector<WantedColour> wanted;
    // The hoop in force when it was finished; height 0 when none was given.
    std::int32_t hoop_width, hoop_height;
    std::int32_t stitches = 0, palette_count = 0;
    // The times the machine stops for another thread.
    std::uint64_t thread_changes = 0;
    // The palette and what the designs say of each entry's thread.
    std::vector<PaletteEntry> palette{};
    std::vector<DesignThread> threads{};
};

// Everything one run of the tool owns, from the first argument to the exit.
struct Run {
    explicit Run(Storage &s) : storage(&s) {}
    Options options;
    std::int32_t files_opened = 0;
    std::uint32_t designs_met = 0; // design arguments handled, opened or not
    // The place among the command line's design arguments of the design
    // being merged, from 0: copies share theirs, and arranged designs keep
    // theirs though they are merged hoop by hoop.
    std::uint32_t ordinal = 0;
    LayoutState layout;
    // The hoop in force changed while the merged file held designs: the next
    // design placed starts a new file.
    bool hoop_changed = false;
    OutputState output;
    Storage *storage;
    Report console;
    // Every design the command line names, and every merged file written:
    // nothing the user named is ever written over by a merged file or a
    // picture, nor a merged file by a picture.
    GuardedNames designs, outputs;
    // The user's thread chart, empty when none was given.
    ThreadChart chart;
    // Where the arrangement puts the next design: the lower left corner of
    // its box, and whether it begins a new hoop.
    struct ForcedPlace {
        bool active = false, new_hoop = false, turned = false;
        std::int32_t x = 0, y = 0;
    } forced;
    // Each arranged group: the hoops it took and the fewest any arrangement
    // could take.
    struct ArrangedCount {
        std::size_t hoops, bound;
    };
    std::vector<ArrangedCount> arranged;
    // The designs of the merged file being written.
    std::vector<MergedDesign> merged;
    // The finished files, in hoop order.
    std::vector<HoopFile> hoops;
    // The names of the hoops after the first; a deque keeps them in place.
    std::deque<std::string> hoop_names;
    // With colour sorting, each file's colour changes: sorted, and plain.
    struct SortCount {
        std::uint64_t sorted, plain;
        int hoop;
        // Why the plain order was kept; null when the sorted one is sewn.
        const char *kept_plain = nullptr;
        // The jumps to cut, in design units: sorted, and plain.
        double sorted_jumps = 0, plain_jumps = 0;
    };
    std::vector<SortCount> sort_counts;
    std::unique_ptr<unsigned char[]> input_buffer{new unsigned char[io_block_size]};
    // Staged records are read back through a block of their own: a hoop is
    // sorted between the two passes over the design that opens the next one,
    // whose records the input block still holds.
    std::unique_ptr<unsigned char[]> staged_buffer;
    // Told of each design as it is met (its number from 1, and its path), for
    // a caller that shows how far a long run has come.
    void (*progress)(void *context, std::uint32_t number, const char *path) = nullptr;
    void *progress_context = nullptr;
};

// `copy`: which copy of a design given several times it is, from 1; 0 for
// a design given once.
void process_design(Run &run, const char *path, std::uint32_t copy = 0);

// What an arrangement needs of a design, found without a word in the
// report: its box as the options in force turn it, its stitch records and
// its colours. False when the design would not be placed at all.
struct MeasuredDesign {
    BoundingBox box;
    std::uint32_t stitch_records = 0;
    std::vector<std::uint32_t> colours;
};
bool measure_design(Run &run, const char *path, MeasuredDesign &out);

// What the first pass over a design finds.
struct FirstPass {
    BoundingBox box;                  // after turning
    bool out_of_range = false;        // a turned point no record can hold
    std::uint32_t counted = 0;        // stitch and bad-command records
    std::uint32_t stitch_records = 0; // commands 0, 2 and 4
    StitchRecord first{0, 0, 0};      // the first of them
};

// Scans whole records from p up to end, until `stitches` records are counted,
// turned as the options in force say; returns where it stopped.
const unsigned char *scan_extent(Run &run, FirstPass &scan, const unsigned char *p,
                                 const unsigned char *end, std::uint32_t stitches);

// True when the path names a design of the run, by its name or another.
bool names_a_design_of_the_run(Run &run, const char *path);
