// A finished hoop file as the run keeps it: its designs, where each landed
// and which records it wrote, its palette and threads, and how the file
// stands among the run's others. Data only: the writer fills it, the report
// and the pictures read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "design/pcs_format.h"
#include "design/text.h"
#include "design/thread_colours.h"
#include "plan/box.h"
#include "plan/merged_palette.h"
#include "writing/format_encoder.h"

// A run of a merged file's records that one design wrote.
struct RecordSpan {
    std::uint64_t first, end;
    std::size_t design; // its index among the file's designs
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
    // name is the only one. Set by number_copies once the run's hoops are
    // complete.
    std::uint32_t copy = 0;
    // Its format names no colour: every colour it sews was made up.
    bool colours_made_up = false;
    // The arrangement turned it a quarter more, or more.
    bool turned = false;
    // Where its name stands in the picture: on its own stitches, where the
    // arrangement found them; else by its box.
    bool labelled = false;
    std::int32_t label_x = 0, label_y = 0;
    // It is sewn mirrored, or turned by the options (quarters clockwise).
    bool mirrored = false;
    int quarters = 0;
    // Sewn in parts: which part of how many this is; 0 of 0 when it is
    // sewn whole.
    int part = 0, parts = 0;
};

// A file that holds a part of a design sewn in several hoopings, or goes on
// from another file in the same hooping.
struct HoopPart {
    // Which such design of the run it is, from 1; 0 for a file of designs
    // sewn whole.
    std::uint32_t design = 0;
    int part = 0, parts = 0; // part k of K
    // What was added to the design's own coordinates (turned and mirrored).
    Offsets shift;
    // The hoop number of the file this one goes on from in the same
    // hooping; 0 for the first file of a hooping.
    int goes_on_from = 0;
    // The part whose crosses this part's first crosses fall on, from 1; 0
    // where it touches no part sewn before.
    int lines_up_with = 0;
    // The last part whose first crosses fall on this part's last ones, from
    // 1: they stay on the fabric until it has lined up. 0 where no part
    // does, and this part sews no crosses last.
    int crosses_until = 0;
    // The runs of the design cut at the part's left, right, top and bottom
    // edges.
    std::uint32_t cut_at[4] = {0, 0, 0, 0};
};

// A merged file that took its final name, and what the picture shows of it.
struct HoopFile {
    const char *name;
    int number;
    std::vector<MergedDesign> designs;
    std::vector<RecordSpan> spans; // in file order
    std::vector<WantedColour> wanted;
    // Where a design cut the thread, or the tool did: each trim comes
    // before the record it names, in file order. A PCS file keeps none.
    std::vector<std::uint64_t> trims;
    // What the machine shows for each colour block, in sewing order, where
    // the file's format names threads by a maker's chart; empty otherwise.
    std::vector<MachineThread> machine;
    // The hoop in force when it was finished; height 0 when none was given.
    std::int32_t hoop_width, hoop_height;
    std::int32_t stitches = 0, palette_count = 0;
    // The times the machine stops for another thread.
    std::uint64_t thread_changes = 0;
    // The palette and what the designs say of each entry's thread.
    std::vector<PaletteEntry> palette{};
    std::vector<DesignThread> threads{};
    HoopPart part{};
};

// The box round every placed design, and how many there are; all zero when
// none is placed.
struct LayoutExtent {
    BoundingBox box{0, 0, 0, 0};
    int designs = 0;
};
LayoutExtent layout_extent(const std::vector<MergedDesign> &designs);

// Numbers the designs that share a name with another design of the run, in
// the order they were given, so that two stars can be told apart; a design
// sewn in parts is one design, whatever files it takes. Called once the
// run's hoops are complete.
void number_copies(std::vector<HoopFile> &hoops);

// The name of file `number` of a run whose first file is `first`: "-N" before
// the extension when the name ends in it (any case), else after the name.
std::string numbered_name(const char *first, int number, const char *extension);
// The further hoop files keep the first one's extension: hoops-2.pes.
inline std::string hoop_file_name(const char *first, int number) {
    return numbered_name(first, number, ascii_lower(std::string(extension_of(first))).c_str());
}
