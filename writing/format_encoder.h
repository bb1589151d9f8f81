// The bytes of a hoop file in one of the home machines' formats, one
// encoder per format behind one interface, as there is one reader per
// format. An encoder is told what the whole file holds first (its extent,
// its colour blocks), then given its records in sewing order, and gives
// the file's bytes at the end: a hoop file is bounded (65535 stitches), so
// it is built whole, its header filled in from what the records were.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/pcs_format.h"
#include "design/record.h"
#include "design/thread_colours.h"
#include "plan/box.h"
#include "plan/hoop.h"

// The formats a hoop file can be written in.
enum class OutputFormat { pcs, dst, exp, jef, pes, pec, vp3 };

// The format a file's name asks for, by its extension in any letter case;
// none for an extension no format has.
std::optional<OutputFormat> format_of_name(std::string_view name);
// The extension a name ends in, from the last dot of its last part: ".pes";
// empty where it has none.
std::string_view extension_of(std::string_view name);

// A colour block's thread: the colour it sews and what is known of it.
struct EncodedThread {
    PaletteEntry colour{};
    DesignThread thread;
};

// What the whole file holds, known before its first record.
struct EncodeFacts {
    // The sewing field the file is filled for; height 0: a width only.
    Hoop hoop;
    // Of every stitch and jump, in the tool's units (1536 to the
    // millimetre, y up), where the records lie: the caller places the file
    // so that its middle is at 0, 0, the origin every format starts from.
    BoundingBox extent;
    // The thread of each colour block in sewing order: the first is sewn
    // from the first record, each colour change begins the next. A block
    // of the same colour as the one before is a stop.
    std::vector<EncodedThread> blocks;
    // The design's name as the formats' label fields hold it (ASCII).
    std::string label;
};

class FormatEncoder {
  public:
    virtual ~FormatEncoder() = default;
    virtual void begin(const EncodeFacts &facts) = 0;
    // The next record, at its absolute position in the tool's units, y up:
    // a stitch, a jump, a trim (the needle stays), or a colour change to
    // the next block of the facts (its `colour` is that block's index).
    virtual void record(const Record &r) = 0;
    // The whole file.
    virtual std::string finish() = 0;
};

// The encoder of a format other than PCS, whose files the merge writes
// itself; null for PCS.
std::unique_ptr<FormatEncoder> encoder_for(OutputFormat format);

// Each colour block's thread of a maker's chart, by `nearest(colour,
// avoid)`: the nearest, the same again for a stop (a block of the colour
// before it), and never the thread before for a colour that differs from
// it, or the change would not show on the machine. `none`: what the first
// block avoids.
template <class Nearest>
std::vector<int> chart_threads(const std::vector<EncodedThread> &blocks, Nearest nearest,
                               int none) {
    std::vector<int> threads;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const bool stop = k > 0 && same_colour(blocks[k].colour, blocks[k - 1].colour);
        threads.push_back(stop ? threads.back()
                               : nearest(blocks[k].colour, k > 0 ? threads.back() : none));
    }
    return threads;
}

// The thread a machine shows for a colour block, where its format names
// threads by a maker's chart.
struct MachineThread {
    const ChartThread *thread = nullptr;
    const char *brand = "";
};
// Each block's, as the format's encoder names them: PES and PEC the nearest
// of Brother's 64, JEF the nearest Janome number. Empty for a format whose
// machines show the design's own colours (PCS, VP3) or none (DST, EXP).
std::vector<MachineThread> machine_threads(OutputFormat format,
                                           const std::vector<EncodedThread> &blocks);
