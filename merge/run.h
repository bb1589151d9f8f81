// One run of the tool in three parts, each with its own owner: the services
// the driver builds once, the hoop files made one after another, and what
// the run found, handed back at its end.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "design/input_block.h"
#include "design/report.h"
#include "design/storage.h"
#include "merge/guarded_names.h"
#include "merge/made_up_colours.h"
#include "merge/small_designs.h"
#include "merge/sorted_writing.h"
#include "merge/thread_chart.h"
#include "merge/writer.h"
#include "plan/row_layout.h"
#include "writing/format_encoder.h"

// What holds for the whole run, as the command line sets it once, before
// the first design.
struct RunSettings {
    // Points into the argument it was taken from; arguments live for the run.
    const char *output_name = "pcsout.pcs";
    // Each merged file is shifted so that the middle of its extent is the
    // middle of its hoop.
    bool center = false;
    // The format of every hoop file, as the output's name asks for it.
    OutputFormat format = OutputFormat::pcs;
    // The designs' trims, and a cut before each move into the next design,
    // where the format cuts.
    bool trims = true;
    // Each hoop file is read again once written, for its picture: a file
    // of another format keeps its PCS form for it.
    bool read_again = false;
};

// What every step of the run uses, built once by the driver: where files
// come from and go, the console, the names no output may take, the user's
// chart, the input block and what is held of designs read ahead.
struct RunServices {
    explicit RunServices(Storage &s) : storage(s) {}
    RunServices(const RunServices &) = delete;
    RunServices &operator=(const RunServices &) = delete;

    Storage &storage;
    Report console;
    // Every design the command line names, and every merged file written:
    // nothing the user named is ever written over by a merged file or a
    // picture, nor a merged file by a picture.
    GuardedNames designs, outputs;
    // The user's thread chart, empty when none was given.
    ThreadChart chart;
    InputBlock input;
    // Designs measured before they are merged, held until then.
    SmallDesigns small_designs;
    MadeUpColours made_up;
    // Arguments read from "@FILE"; a deque keeps each in place for the run.
    std::deque<std::string> arguments;
    // Told of each design as it is met (its number from 1, and its path), for
    // a caller that shows how far a long run has come.
    void (*progress)(void *context, std::uint32_t number, const char *path) = nullptr;
    void *progress_context = nullptr;
    // The caller reads every hoop file's records after the run, to draw
    // them (the page).
    bool draws_files = false;
};

// An arranged group: the hoops it took and the fewest any arrangement could take.
struct ArrangedCount {
    std::size_t hoops, bound;
    std::size_t rows; // the hoops the same designs take in rows, in the order given
};

// Designs the run left out for one reason, as the closing summary counts
// them.
struct LeftOut {
    const char *path;
    std::uint32_t designs; // copies of one design left out together count each
    std::string why;       // "no such file", "larger than the hoop"
};

// What the run found, for the command line and the page at its end.
struct RunResults {
    // The finished files, in hoop order.
    std::vector<HoopFile> hoops;
    std::vector<ArrangedCount> arranged;
    // With colour sorting, each file's colour changes.
    std::vector<SortCount> sort_counts;
    // Design files opened as designs.
    std::int32_t files_opened = 0;
    // Every design the run met, each copy one, and those it left out.
    std::uint32_t designs_met = 0;
    std::vector<LeftOut> left_out;
    // Where the rows of the last file ended.
    RowLayout layout;
    // The names of the files after the first, which the hoops point into:
    // kept with them, and a deque keeps each in place.
    std::deque<std::string> names;
};

// The run's hoop files, one after another: the open file's writer, the rows
// laid in it, the names of the files after the first, and every turn from
// one file to the next. The merge and the parts turn to the next file
// through it alone.
class HoopSequence {
  public:
    HoopSequence(RunServices &services, const RunSettings &settings, RunResults &results);
    HoopSequence(const HoopSequence &) = delete;
    HoopSequence &operator=(const HoopSequence &) = delete;

    HoopWriter writer;
    // Where the rows of the open file stand.
    RowLayout layout;
    // A hoop other than the file's was given while the file held designs:
    // the next design placed starts a new file.
    bool hoop_changed = false;
    // The designs sewn in parts so far.
    std::uint32_t split_designs = 0;

    const RunSettings &settings() const { return settings_; }
    // The files finished so far, in hoop order.
    const std::vector<HoopFile> &finished() const { return results_.hoops; }

    // A hoop was given (--hoop): one other than the open file's starts a
    // new file at the next design placed.
    void note_hoop_given(std::int32_t width, std::int32_t height);
    // Sews the open file colour by colour where it is staged; false when it
    // could not be written.
    bool sort_open();
    // Completes the open file, centred when asked, and adds it to the run's
    // hoops with what it holds of a design sewn in parts; false when it
    // could not be written or moved into place.
    bool finish_open(bool center, const HoopPart &part = {});
    // Makes the writer's file the next hoop's, new and empty, once the one
    // before is finished.
    void begin_next();
    // Finishes the open file, sorted where it is staged and centred as the
    // run says, and begins the next; false when it could not be written.
    bool next();
    // The same for a design about to open the next file, which the report
    // names; false when the finished file could not be written.
    bool start_new(const char *design);
    // A file of its own for a part of a design: the open file is finished
    // first where it holds anything.
    bool fresh();

  private:
    // Each thread no design named, by the user's chart.
    void name_threads(HoopFile &done) const;

    RunServices &services_;
    const RunSettings &settings_;
    RunResults &results_;
};
