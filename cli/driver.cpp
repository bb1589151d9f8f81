// The command line, read once from left to right: options change what follows
// them, every other argument is merged the moment it is met.
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/closing.h"
#include "cli/long_options.h"
#include "cli/options.h"
#include "cli/unused_options.h"
#include "design/text.h"
#include "merge/arranged.h"
#include "merge/merge.h"
#include "plan/jumps.h"
#include "plan/pack.h"
#include "platform/platform.h"
#include "preview/svg_preview.h"

namespace {

// Ends a run that stops on a usage fault or a failed output.
// Nothing of the run takes its place: the earlier set of files stays.
int fail(RunServices &services, HoopSequence &hoops) {
    hoops.writer.abandon();
    services.storage.discard_outputs();
    return 1;
}

// A usage fault: the message, the usage text, status 1.
int usage_fault(RunServices &services, HoopSequence &hoops) {
    print_usage(services.console);
    return fail(services, hoops);
}

// "5x7": the size as inches, and as the millimetres the same hoop has.
void hint_hoop_units(Report &console, const char *value) {
    const char *x = std::strpbrk(value, "xX");
    const double w = std::strtod(value, nullptr), h = std::strtod(x + 1, nullptr);
    report(console,
           "A hoop is larger than %s mm: write %sin for inches, or %.0fx%.0f for the same hoop "
           "in millimetres\n",
           value, value, w * 25.4, h * 25.4);
}

// Options that begin with "--" and act on the designs after them; false
// after a usage fault's message.
bool apply_long_option(DesignSettings &o, Report &console, const char *arg) {
    if (const char *value = long_value(arg, "--hoop=")) {
        const HoopSize size = parse_hoop(value, &o.hoop_width, &o.hoop_height);
        if (size != HoopSize::ok) {
            report(console,
                   "Bad hoop size: %s: give WxH in mm, cm or in (100x100, 4x4in), or a hoop's "
                   "name that --help lists (brother-5x7)\n",
                   value);
            if (size == HoopSize::without_unit) {
                hint_hoop_units(console, value);
            }
            return false;
        }
    } else if (const char *turn = long_value(arg, "--rotate=")) {
        static const char *const degrees[] = {"0", "90", "180", "270"};
        int quarters = -1;
        for (int q = 0; q < 4; ++q) {
            if (std::strcmp(turn, degrees[q]) == 0) {
                quarters = q;
            }
        }
        if (quarters < 0) {
            report(console, "Bad rotation: %s: give 0, 90, 180 or 270\n", turn);
            return false;
        }
        o.quarter_turns = quarters;
    } else if (std::strcmp(arg, "--arrange") == 0) {
        o.arrange = true;
    } else if (std::strcmp(arg, "--no-turn") == 0) {
        o.arrange_turn = false;
    } else if (std::strcmp(arg, "--mirror") == 0) {
        o.mirror = true;
    } else if (std::strcmp(arg, "--no-mirror") == 0) {
        o.mirror = false;
    } else if (std::strcmp(arg, "--split") == 0) {
        o.split = true;
    } else if (std::strcmp(arg, "--no-split") == 0) {
        o.split = false;
    }
    return true;
}

// A file's whole text, read while it is no larger than `largest` (a longer
// one gives a text past it); false after "Cannot open PATH" and why.
bool read_text(Storage &storage, Report &console, InputBlock &input, const char *path,
               std::size_t largest, std::string &text) {
    int handle = -1;
    if (!storage.open_input(path, &handle)) {
        const std::string why = storage.open_failure(path);
        report(console, "Cannot open %s%s%s\n", path, why.empty() ? "" : ": ", why.c_str());
        return false;
    }
    unsigned char *block = input.borrow();
    std::size_t got = 0;
    while (text.size() <= largest && (got = storage.read_input(handle, block, io_block_size)) > 0) {
        text.append(reinterpret_cast<const char *>(block), got);
    }
    storage.close_input(handle);
    return true;
}

// Reads the user's thread chart; false after a line that says what is wrong
// with it.
bool read_thread_chart(Storage &storage, Report &console, InputBlock &input, const char *path,
                       ThreadChart &chart) {
    constexpr std::size_t largest = 16u << 20;
    ChartKind kind;
    if (!chart_kind(path, &kind)) {
        report(console, "%s: not a thread chart: give a .gpl or .csv file\n", path);
        return false;
    }
    std::string text;
    if (!read_text(storage, console, input, path, largest, text)) {
        return false;
    }
    std::string why;
    if (text.size() > largest) {
        why = "larger than any thread chart";
    } else if (parse_chart(text, kind, chart, why)) {
        return true;
    }
    // "chart.csv line 7: ...", or of the whole file "chart.csv: ...".
    report(console, "%s%s%s\n", path, why.rfind("line ", 0) == 0 ? " " : ": ", why.c_str());
    return false;
}

// How many times the next design is merged.
struct Copies {
    std::uint32_t count = 1;
    bool fill = false; // as many as one hoop holds
};

bool read_copies(const char *text, Copies &copies) {
    if (std::strcmp(text, "fill") == 0) {
        copies = Copies{1, true};
        return true;
    }
    constexpr std::uint32_t most = 1000;
    std::uint32_t n = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || n > most) {
            return false;
        }
        n = n * 10 + static_cast<std::uint32_t>(*p - '0');
    }
    if (n < 1 || n > most) {
        return false;
    }
    copies = Copies{n, false};
    return true;
}

// Every design the command line names is guarded from the start, so that
// no merged file or picture takes the place of one named later.
void guard_designs(GuardedNames &designs, Storage &storage, int argc, const char *const *argv) {
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        if (!options_ended && ends_options(argv[i])) {
            options_ended = true;
        } else if (!options_ended && value_in_next_argument(argv[i])) {
            ++i;
        } else if (options_ended || argv[i][0] != '-') {
            guard_name(designs, storage, argv[i]);
        }
    }
}

// Files named as this run's further hoops or pictures would be, beyond the
// last one written: left from an earlier run, and easily taken for new.
void report_left_over(RunServices &services, const std::vector<HoopFile> &hoops,
                      const char *preview) {
    if (hoops.empty()) {
        return;
    }
    std::string names;
    const auto look = [&](const char *first, bool hoop_files) {
        for (int n = static_cast<int>(hoops.size()) + 1;; ++n) {
            const std::string name =
                hoop_files ? hoop_file_name(first, n) : numbered_name(first, n, ".svg");
            if (services.storage.identify(name.c_str()).file.empty()) {
                return;
            }
            if (!is_guarded(services.designs, services.storage, name.c_str())) {
                names += names.empty() ? "" : ", ";
                names += name;
            }
        }
    };
    look(hoops.front().name, true);
    if (preview != nullptr) {
        look(preview, false);
    }
    if (!names.empty()) {
        report(services.console, "Left from an earlier run, not written by this one: %s\n",
               names.c_str());
    }
}

// Earlier files that a run killed while its files took their names left
// where this run writes: named with what to do, never touched, as only the
// user knows which set is wanted.
void report_old_copies(RunServices &services) {
    for (const OldCopy &left : services.storage.old_copies_left()) {
        if (left.stood_for.empty()) {
            report(services.console,
                   "Left by a killed run: %s holds an earlier file of its folder, whose name it "
                   "had no room for; delete it once it is not needed\n",
                   left.path.c_str());
        } else {
            report(services.console,
                   "Left by a killed run: %s holds %s as it was before that run; rename it to "
                   "that name to have it back, or delete it\n",
                   left.path.c_str(), left.stood_for.c_str());
        }
    }
}

// The pictures of every hoop of a run that made all its files.
bool write_pictures(RunServices &services, const std::vector<HoopFile> &hoops,
                    const char *preview) {
    if (preview == nullptr || hoops.empty()) {
        return true;
    }
    const PictureFiles files{services.storage, services.console, services.designs, services.outputs,
                             services.input.borrow()};
    return write_previews(files, hoops, preview);
}

// "@FILE" stands for the arguments in FILE, one a line (empty lines skipped),
// so that a run of many designs needs no long command line. The arguments
// are kept in the run, as options point into them. False, after "Cannot
// open FILE", when a file cannot be read.
bool expand_argument_files(RunServices &services, int argc, const char *const *argv,
                           std::vector<const char *> &out) {
    out.assign(argv, argv + 1);
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (options_ended || arg[0] != '@') {
            options_ended = options_ended || ends_options(arg);
            out.push_back(arg);
            // The value of -o, -w or -s stays what it is.
            if (!options_ended && value_in_next_argument(arg) && i + 1 < argc) {
                out.push_back(argv[++i]);
            }
            continue;
        }
        // Room for a million names, and no more: a stray file is no list.
        constexpr std::size_t largest = 256u << 20;
        std::string text;
        if (!read_text(services.storage, services.console, services.input, arg + 1, largest,
                       text)) {
            return false;
        }
        // The user's own list: no file of the run may take its place.
        guard_name(services.designs, services.storage, arg + 1, "the list of arguments");
        for (std::size_t at = 0; at <= text.size();) {
            std::size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end;
            std::string line = text.substr(at, end - at);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty()) {
                services.arguments.push_back(line);
                out.push_back(services.arguments.back().c_str());
            }
            at = end + 1;
        }
    }
    return true;
}

} // namespace

namespace {

// The merge of every argument after the command line's own checks, left to
// right: options change what follows them, designs are merged as they are
// met. Returns the exit status after a fault; -1 when the run goes on to its
// end, `design` then the settings in force after the last argument.
int merge_arguments(RunServices &services, HoopSequence &hoops, RunResults &results, int argc,
                    const char *const *argv, DesignSettings &design, signed char &format_char,
                    UnusedOptions &unused) {
    Report &console = services.console;
    const auto failed_output = [&] { return fail(services, hoops); };
    const auto usage = [&] { return usage_fault(services, hoops); };
    // The designs after --arrange wait until the group ends: at a change of
    // hoop, or after the last argument.
    std::vector<ArrangedDesign> group;
    const auto arrange_group = [&] { return merge_arranged(services, hoops, results, group); };
    Copies copies;
    std::uint32_t ordinal = 0;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!options_ended && ends_options(arg)) {
            options_ended = true;
            continue;
        }
        if (options_ended || arg[0] != '-') {
            if (copies.fill && !design.arrange) {
                report(console, "--copies=fill needs --arrange\n");
                return usage();
            }
            if (design.arrange && design.hoop_height == 0) {
                report(console, "--arrange needs --hoop=WxH\n");
                return usage();
            }
            if (design.arrange &&
                (design.hoop_width > most_packed_side || design.hoop_height > most_packed_side)) {
                report(console, "--arrange takes a hoop of at most %s mm a side\n",
                       millimetres_text(most_packed_side, 0, Rounding::down).c_str());
                return usage();
            }
            unused.design(design.arrange);
            for (std::uint32_t k = 1; k <= copies.count; ++k) {
                const std::uint32_t copy = copies.count > 1 ? k : 0;
                if (design.arrange) {
                    group.push_back(ArrangedDesign{arg, design, copy, copies.fill, ordinal});
                    continue;
                }
                const DesignOutcome outcome = process_design(
                    services, hoops, results, design,
                    DesignJob{arg, copy, ordinal, std::nullopt, copies.count - k + 1});
                if (hoops.writer.failed()) {
                    return failed_output();
                }
                if (outcome == DesignOutcome::too_large) {
                    break; // its copies are as large: said once for all of them
                }
            }
            copies = Copies{};
            ++ordinal;
            continue;
        }
        const char letter = arg[1];
        if (letter == '-') {
            unused.option(arg);
            if (const char *n = long_value(arg, "--copies=")) {
                if (!read_copies(n, copies)) {
                    report(console,
                           "Bad copies: %s: give a number from 1 to 1000, or fill with --arrange\n",
                           n);
                    return usage();
                }
                continue;
            }
            const bool hoop = long_value(arg, "--hoop=") != nullptr;
            // A group is arranged for one hoop.
            if (!group.empty() && hoop && !arrange_group()) {
                return failed_output();
            }
            if (!apply_long_option(design, console, arg)) {
                return usage();
            }
            if (hoop) {
                hoops.note_hoop_given(design.hoop_width, design.hoop_height);
            }
            continue;
        }
        if (letter == 'w' && !group.empty() && !arrange_group()) {
            return failed_output();
        }
        if (letter == 'f') {
            format_char = static_cast<signed char>(arg[2]);
            continue;
        }
        if (!takes_value(letter)) {
            continue;
        }
        const char *value = same_argument_value(arg);
        if (*value == '\0') {
            if (i + 1 >= argc) {
                report(console, "Missing value for -%c\n", letter);
                return usage();
            }
            value = argv[++i];
        }
        if (letter == 'o') {
            continue; // the last -o names the files from the start
        }
        const std::string unit_fault = length_unit_fault(value);
        if (!unit_fault.empty()) {
            report(console, "%s\n", unit_fault.c_str());
            return usage();
        }
        std::int32_t length = 0;
        if (!parse_length(value, &length)) {
            report(console, "Length out of range: %s: give at most 1398101 mm either way\n", value);
            return usage();
        }
        (letter == 'w' ? design.hoop_width : design.design_space) = length;
    }
    if (!arrange_group() || !hoops.sort_open()) {
        return failed_output();
    }
    return -1;
}

// What the run's end is told besides the hoops: where the pictures and
// the sheet go, and whether the run used more than -o, -w, -s and -f,
// which alone report as they always did.
struct RunEnd {
    const char *preview = nullptr;
    const char *sheet = nullptr;
    bool chart = false;
    bool closing = false;
    std::vector<std::string> unused; // the options no design used
};

// The run's end: what sorting saved, the closing summary, the summary, the
// last file, the pictures and the sheet, and every file put in place
// together.
int end_run(RunServices &services, HoopSequence &hoops, RunResults &results,
            const DesignSettings &design, signed char format_char, const RunEnd &end) {
    Report &console = services.console;
    for (const SortCount &c : results.sort_counts) {
        report(console, "Color sort: %s thread %s instead of %s, jumps %.1f m instead of %.1f m\n",
               grouped(c.sorted).c_str(), c.sorted == 1 ? "change" : "changes",
               grouped(c.plain).c_str(), metres(c.sorted_jumps), metres(c.plain_jumps));
        if (c.kept_plain != nullptr) {
            report(console, "Color sort: hoop file %d is sewn in the order given: %s\n", c.hoop,
                   c.kept_plain);
        }
    }
    for (const std::string &line : end.unused) {
        report(console, "%s\n", line.c_str());
    }
    // The closing summary names every file: the last one is finished first.
    bool finished = false;
    if (end.closing && results.files_opened > 0) {
        if (!hoops.finish_open(hoops.settings().center)) {
            return fail(services, hoops);
        }
        number_copies(results.hoops);
        finished = true;
        report_closing(console, results, ThreadLists{end.preview, end.sheet, end.chart});
    }
    report(console, "o=%s, w=%ld, s=%ld f=%c\n", hoops.settings().output_name,
           static_cast<long>(design.hoop_width), static_cast<long>(design.design_space),
           static_cast<int>(format_char));
    if (results.files_opened == 0) {
        return usage_fault(services, hoops);
    }
    if (!finished && !hoops.finish_open(hoops.settings().center)) {
        return fail(services, hoops);
    }
    // Every hoop is complete: designs of one name are told apart across them.
    if (!finished) {
        number_copies(results.hoops);
    }
    if (results.hoops.empty()) {
        report(console, "No design was placed: no file written\n");
        return 1;
    }
    if (!write_pictures(services, results.hoops, end.preview)) {
        return fail(services, hoops);
    }
    if (end.sheet != nullptr && !write_sheet(services, results.hoops, end.sheet, end.preview)) {
        return fail(services, hoops);
    }
    report_old_copies(services);
    // Every file complete: all of them take their names together.
    std::string refused;
    if (!services.storage.publish_outputs(&refused)) {
        report(console, "Cannot create file: %s\n", refused.c_str());
        return fail(services, hoops);
    }
    report_left_over(services, results.hoops, end.preview);
    if (end.closing) {
        report_left_out_last(console, results);
    }
    return 0;
}

// Whether an argument in the place of an option is one beyond -o, -w, -s
// and -f: a run with none reports as scripts have always read it.
bool beyond_short_options(int argc, const char *const *argv) {
    for (int i = 1; i < argc; ++i) {
        if (ends_options(argv[i])) {
            return false;
        }
        if (value_in_next_argument(argv[i])) {
            ++i;
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            return true;
        }
    }
    return false;
}

// The whole command line: its own checks, then every argument merged, then
// the run's end; returns the exit status.
int read_command_line(RunServices &services, int given_argc, const char *const *given_argv,
                      RunResults &results) {
    Report &console = services.console;
    std::vector<const char *> expanded;
    if (!expand_argument_files(services, given_argc, given_argv, expanded)) {
        return 1;
    }
    const int argc = static_cast<int>(expanded.size());
    const char *const *argv = expanded.data();
    if (argc < 2) {
        print_usage(console);
        return 1;
    }
    const LongOptions long_options = find_long_options(argc, argv);
    if (long_options.help) {
        print_usage(console);
        print_long_options(console);
        return 0;
    }
    if (long_options.version) {
        report(console, "hoopjoin %s\n", HOOPJOIN_VERSION);
        return 0;
    }
    const std::string fault = long_option_fault(argc, argv);
    if (!fault.empty()) {
        report(console, "%s\n", fault.c_str());
        print_usage(console);
        return 1;
    }
    RunSettings settings;
    // The merged files take the name of the last -o, wherever it stands: the
    // hoop files, the pictures and the report all agree with it.
    if (long_options.output != nullptr) {
        settings.output_name = long_options.output;
    }
    settings.center = long_options.center;
    settings.trims = !long_options.no_trims;
    settings.read_again = long_options.preview != nullptr || long_options.sheet != nullptr;
    // The name chooses the format of every hoop file; a name without an
    // extension is a PCS file, as it always was.
    const std::string_view extension = extension_of(settings.output_name);
    if (const auto format = format_of_name(settings.output_name)) {
        settings.format = *format;
    } else if (!extension.empty()) {
        report(console,
               "Cannot write %s: a hoop file is .pcs, .pes, .jef, .vp3, .dst, .exp or .pec; "
               "name it so with -o\n",
               settings.output_name);
        return 1;
    }
    guard_designs(services.designs, services.storage, argc, argv);
    if (long_options.threads != nullptr) {
        // The user's own file: no output may take its place.
        guard_name(services.designs, services.storage, long_options.threads, "the thread chart");
        if (!read_thread_chart(services.storage, console, services.input, long_options.threads,
                               services.chart)) {
            return 1;
        }
    }
    HoopSequence hoops(services, settings, results);
    hoops.writer.stage_every_file(long_options.color_sort);
    if (long_options.no_trims && settings.format == OutputFormat::pcs) {
        report(console, "--no-trims changes nothing: a PCS file cannot cut the thread\n");
    }
    DesignSettings design;
    // Only echoed in the summary.
    signed char format_char = 't';
    UnusedOptions unused;
    const int status =
        merge_arguments(services, hoops, results, argc, argv, design, format_char, unused);
    results.layout = hoops.layout;
    if (status >= 0) {
        return status;
    }
    RunEnd end;
    end.preview = long_options.preview;
    end.sheet = long_options.sheet;
    end.chart = long_options.threads != nullptr;
    end.closing = beyond_short_options(argc, argv);
    end.unused = unused.lines();
    return end_run(services, hoops, results, design, format_char, end);
}

} // namespace

RunOutcome run_command_line(RunServices &services, int argc, const char *const *argv) {
    RunOutcome outcome;
    outcome.status = read_command_line(services, argc, argv, outcome.results);
    return outcome;
}
