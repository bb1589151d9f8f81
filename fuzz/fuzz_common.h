// Shared by the fuzz targets: a whole run in memory, and checks that whatever
// output the run finished is a well-formed merged design.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "design/design_reader.h"
#include "design/memory_storage.h"
#include "merge/design_walk.h"
#include "merge/merge.h"
#include "writing/format_encoder.h"

namespace fuzz {

inline void require(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

// The output must have the merged header (for either hoop), whole records
// whose stitches match the count at offset 68, and the trailer.
inline void check_merged(const std::string &out) {
    const auto *p = reinterpret_cast<const unsigned char *>(out.data());
    require(out.size() >= pcs::merged_header_size + pcs::trailer_size, "output too short");
    require(p[0] == pcs::kind_byte && (p[1] == pcs::hoop_large || p[1] == pcs::hoop_small),
            "output header");
    require(read_u16le(p + pcs::palette_count_offset) == pcs::palette_size, "palette count");
    const std::size_t body = out.size() - pcs::merged_header_size - pcs::trailer_size;
    require(body % pcs::record_size == 0, "partial record in output");
    std::uint32_t stitches = 0;
    for (std::size_t off = pcs::merged_header_size; off < out.size() - pcs::trailer_size;
         off += pcs::record_size) {
        const StitchRecord r = decode_record(p + off);
        if (r.command == pcs::command_colour_change) {
            require(r.x >= 0 && r.x < pcs::palette_size && r.y == 0, "colour change record");
        } else {
            require(pcs::is_stitch_command(r.command), "bad command in output");
            ++stitches;
        }
    }
    require(stitches > 0, "output without stitches");
    require(stitches == read_u16le(p + pcs::merged_count_offset), "stitch count field");
    require(out.compare(out.size() - pcs::trailer_size, pcs::trailer_size,
                        std::string("unknown.bmp\0\0unknown.bmp\0\0", 26)) == 0,
            "trailer");
}

// A picture must be finished: nothing may stop it half-way.
inline void check_picture(const std::string &svg) {
    require(svg.rfind("<?xml", 0) == 0 && svg.size() > 7 &&
                svg.compare(svg.size() - 7, 7, "</svg>\n") == 0,
            "unfinished picture");
}

struct Outcome {
    int status;
    std::string report;
    // The hoop files the run says it finished, in hoop order, with what it
    // says each holds.
    struct Hoop {
        std::string name;
        std::int32_t hoop_width, hoop_height;
        std::int32_t stitches;
        std::uint64_t thread_changes;
    };
    std::vector<Hoop> hoops;
};

inline Outcome run_in_memory(MemoryStorage &storage, const std::vector<std::string> &args) {
    std::vector<const char *> argv{"hoopjoin"};
    for (const std::string &a : args) {
        argv.push_back(a.c_str());
    }
    Outcome outcome;
    RunServices services(storage);
    services.console.capture = &outcome.report;
    const RunOutcome run = run_command_line(services, static_cast<int>(argv.size()), argv.data());
    outcome.status = run.status;
    for (const HoopFile &h : run.results.hoops) {
        outcome.hoops.push_back(
            {h.name, h.hoop_width, h.hoop_height, h.stitches, h.thread_changes});
    }
    require(outcome.status == 0 || outcome.status == 1, "exit status");
    require(!storage.output_open, "output left open");
    require(storage.open_inputs == 0, "design left open");
    return outcome;
}

// A file read back whole with the tool's own reader, as a design: what the
// reader said of it, and what its records hold.
struct ReadBack {
    std::string said;
    bool read = false; // a reader took it and read its header
    std::uint64_t stitches = 0, jumps = 0, changes = 0, trims = 0;
    std::int64_t min_x = std::numeric_limits<std::int64_t>::max(), min_y = min_x;
    std::int64_t max_x = std::numeric_limits<std::int64_t>::min(), max_y = max_x;
    bool whole() const {
        return read && said.find(" ends early") == std::string::npos &&
               said.find(" ends after ") == std::string::npos &&
               said.find("is not a valid") == std::string::npos &&
               said.find("is not an embroidery design") == std::string::npos &&
               said.find("Bad pcs command") == std::string::npos &&
               said.find("out of range") == std::string::npos;
    }
};

inline ReadBack read_back(const std::string &name, const std::string &bytes) {
    MemoryStorage files;
    files.files[name] = bytes;
    ReadBack back;
    Report console{&back.said};
    std::vector<unsigned char> block(io_block_size);
    int handle = -1;
    files.open_input(name.c_str(), &handle);
    DesignFile d{name.c_str(), &console, InputStream{&files, handle, block.data()}};
    fill_to(d.in, design_head_size);
    const std::unique_ptr<DesignReader> reader =
        reader_for(name.c_str(), d.in.buf, d.in.available());
    if (reader == nullptr || !reader->read_header(d)) {
        back.said += " is not a valid file";
        files.close_input(handle);
        return back;
    }
    back.read = true;
    struct Counter {
        ReadBack &back;
        bool more() const { return true; }
        void colour(int) { ++back.changes; }
        void trim(const Record &) { ++back.trims; }
        void out_of_range() { back.said += " out of range\n"; }
        bool needle(const Record &r) {
            ++(r.kind == RecordKind::jump ? back.jumps : back.stitches);
            back.min_x = std::min<std::int64_t>(back.min_x, r.x);
            back.max_x = std::max<std::int64_t>(back.max_x, r.x);
            back.min_y = std::min<std::int64_t>(back.min_y, r.y);
            back.max_y = std::max<std::int64_t>(back.max_y, r.y);
            return true;
        }
    } counter{back};
    const std::uint32_t counted = walk_records(d, *reader, Turn{}, -1, counter);
    reader->report_first_pass(d, counted);
    files.close_input(handle);
    return back;
}

// Runs the designs through a merge and checks the finished output; merging
// that output again must keep every stitch.
// `extension`: the format the designs are read as.
inline void merge_and_check(const std::vector<std::string> &designs,
                            const std::string &extension = ".pcs") {
    MemoryStorage storage;
    std::vector<std::string> args{"-w", "100", "-s", "1", "--preview=p.svg"};
    for (std::size_t i = 0; i < designs.size(); ++i) {
        std::string name = "d" + std::to_string(i) + extension;
        storage.files[name] = designs[i];
        args.push_back(name);
    }
    Outcome first = run_in_memory(storage, args);
    auto it = storage.files.find("pcsout.pcs");
    // A run that places nothing fails, and says why.
    require((first.status == 0) == (it != storage.files.end()), "status and output disagree");
    if (it == storage.files.end()) {
        require(first.report.find("No design was placed: no file written\n") != std::string::npos,
                "a run that wrote nothing did not say so");
        return;
    }
    const std::string out = it->second;
    check_merged(out);
    auto picture = storage.files.find("p.svg");
    require(picture != storage.files.end(), "no picture of a merged output");
    check_picture(picture->second);

    // Sorted by colour: the same stitches, never more colour changes.
    MemoryStorage sorted_storage;
    for (std::size_t i = 0; i < designs.size(); ++i) {
        sorted_storage.files["d" + std::to_string(i) + extension] = designs[i];
    }
    std::vector<std::string> sorted_args = args;
    sorted_args.push_back("--color-sort");
    require(run_in_memory(sorted_storage, sorted_args).status == 0, "sorted merge failed");
    require(!sorted_storage.scratch_open, "scratch file left open");
    auto sorted = sorted_storage.files.find("pcsout.pcs");
    require(sorted != sorted_storage.files.end(), "sorted merge wrote nothing");
    check_merged(sorted->second);
    // Stitches, or thread changes: the changes after the first stitch or
    // jump, as one before it only selects the first thread.
    auto count = [](const std::string &file, bool changes) {
        std::size_t n = 0;
        bool moved = false;
        for (std::size_t off = pcs::merged_header_size; off + pcs::trailer_size < file.size();
             off += pcs::record_size) {
            const unsigned char c =
                static_cast<unsigned char>(file[off + pcs::record_command_offset]);
            n += changes ? c == pcs::command_colour_change && moved
                         : c != pcs::command_colour_change && c != pcs::command_jump;
            moved = moved || c != pcs::command_colour_change;
        }
        return n;
    };
    require(count(sorted->second, false) == count(out, false), "sorting lost or added stitches");
    require(count(sorted->second, true) <= count(out, true), "sorting added thread changes");

    // Sewn in parts in a small hoop: every file whole and inside the hoop,
    // measured from its corner.
    MemoryStorage parts;
    std::vector<std::string> part_args{"--hoop=30x25", "--split", "-o", "s.pcs", "--preview=s.svg"};
    for (std::size_t i = 0; i < designs.size(); ++i) {
        const std::string name = "d" + std::to_string(i) + extension;
        parts.files[name] = designs[i];
        part_args.push_back(name);
    }
    run_in_memory(parts, part_args);
    for (const auto &[name, bytes] : parts.files) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pcs") == 0 && name[0] == 's') {
            check_merged(bytes);
            for (std::size_t off = pcs::merged_header_size; off + pcs::trailer_size < bytes.size();
                 off += pcs::record_size) {
                const StitchRecord r =
                    decode_record(reinterpret_cast<const unsigned char *>(bytes.data()) + off);
                require(r.command == pcs::command_colour_change ||
                            (r.x >= 0 && r.y >= 0 && r.x <= 30 * pcs::units_per_mm &&
                             r.y <= 25 * pcs::units_per_mm),
                        "a part outside its hoop");
            }
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".svg") == 0) {
            check_picture(bytes);
        }
    }

    MemoryStorage again;
    again.files["m.pcs"] = out;
    Outcome second = run_in_memory(again, {"-o", "n.pcs", "m.pcs"});
    require(second.status == 0, "second merge failed");
    auto second_out = again.files.find("n.pcs");
    require(second_out != again.files.end(), "second merge wrote nothing");
    check_merged(second_out->second);
    require(second_out->second.compare(pcs::merged_count_offset, 2, out, pcs::merged_count_offset,
                                       2) == 0,
            "stitches lost in the second merge");
}

// The options of a run, taken from the first bytes of an input, so that one
// target explores every mode: the hoop or width, the space, the output's
// format, a picture, sorting, centring, arranging, trims, and the turn,
// mirror, split and copies of the designs.
constexpr std::size_t mode_size = 4;

inline std::vector<std::string> mode_arguments(const std::uint8_t *mode) {
    static const char *const hoops[] = {"-w100",
                                        "-w10cm",
                                        "--hoop=100x100",
                                        "--hoop=30x25",
                                        "--hoop=brother-4x4",
                                        "--hoop=4x4in",
                                        "--hoop=janome-re10",
                                        "--hoop=12x12mm"};
    static const char *const spaces[] = {"0", "1", "2", "-2", "5", "0.5", "1cm", "-20"};
    static const char *const formats[] = {".pcs", ".pes", ".jef", ".vp3",
                                          ".dst", ".exp", ".pec", ".PES"};
    static const char *const turns[] = {"--rotate=0", "--rotate=90", "--rotate=180",
                                        "--rotate=270"};
    const std::string hoop = hoops[mode[0] % 8];
    std::vector<std::string> args;
    if (hoop.rfind("-w", 0) == 0) {
        args = {"-w", hoop.substr(2)};
    } else {
        args = {hoop};
    }
    args.insert(args.end(), {"-s", spaces[(mode[0] >> 3) % 8], "-o",
                             std::string("h") + formats[(mode[2] >> 5) % 8]});
    const std::uint8_t flags = mode[1];
    if (flags & 0x01) {
        args.push_back("--color-sort");
    }
    if (flags & 0x02) {
        args.push_back("--center");
    }
    if (flags & 0x04) {
        args.push_back("--split");
    }
    const bool arranged = (flags & 0x08) != 0 && hoop.rfind("--hoop=", 0) == 0;
    if (arranged) {
        args.push_back("--arrange");
        if (mode[3] & 0x01) {
            args.push_back("--no-turn");
        }
    }
    if (flags & 0x10) {
        args.push_back("--no-trims");
    }
    if (flags & 0x20) {
        args.push_back("--mirror");
    }
    if (flags & 0x40) {
        args.push_back("--preview=p.svg");
    }
    args.push_back(turns[mode[2] % 4]);
    // Copies: a few, or as many as a hoop holds where arranged, in a small
    // hoop: a large one holds thousands of a small design, and each run
    // would take seconds.
    const int copies = (mode[2] >> 2) % 8;
    if (copies == 7 && arranged && (hoop == "--hoop=30x25" || hoop == "--hoop=12x12mm")) {
        args.push_back("--copies=fill");
    } else if (copies > 1 && (flags & 0x80)) {
        args.push_back("--copies=" + std::to_string(copies));
    }
    return args;
}

// The run's checks whatever its options: every design as it was; every hoop
// file the run says it finished there, read back whole by the tool's own
// reader, inside its hoop where one was given (allowing the format's
// rounding), and holding the stitches and thread changes the run says; a
// picture of each where one was asked for.
inline void run_in_mode(const std::vector<std::string> &designs, const std::uint8_t *mode,
                        const std::string &extension = ".pcs") {
    MemoryStorage storage;
    std::vector<std::string> args = mode_arguments(mode);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < designs.size(); ++i) {
        names.push_back("d" + std::to_string(i) + extension);
        storage.files[names.back()] = designs[i];
        args.push_back(names.back());
    }
    const bool picture = std::find(args.begin(), args.end(), "--preview=p.svg") != args.end();
    const Outcome outcome = run_in_memory(storage, args);
    for (std::size_t i = 0; i < designs.size(); ++i) {
        auto it = storage.files.find(names[i]);
        require(it != storage.files.end() && it->second == designs[i], "a design was changed");
    }
    require((outcome.status == 0) == !outcome.hoops.empty(), "status and hoop files disagree");
    if (outcome.status != 0) {
        require(outcome.report.find("No design was placed: no file written\n") != std::string::npos,
                "a run that wrote nothing did not say so");
    }
    int number = 0;
    for (const Outcome::Hoop &h : outcome.hoops) {
        ++number;
        auto file = storage.files.find(h.name);
        require(file != storage.files.end(), "a hoop file the run names is missing");
        const std::optional<OutputFormat> kind = format_of_name(h.name);
        require(kind.has_value(), "a hoop file of no format");
        if (*kind == OutputFormat::pcs) {
            check_merged(file->second);
        }
        const ReadBack back = read_back("x" + std::string(extension_of(h.name)), file->second);
        require(back.whole(), "a hoop file its reader finds damaged");
        if (*kind == OutputFormat::pcs) {
            require(back.stitches + back.jumps == static_cast<std::uint64_t>(h.stitches),
                    "stitches read back are not those the run says");
            require(back.changes == h.thread_changes, "thread changes are not those the run says");
        } else {
            // The other formats' readers take changes in a row for one, and
            // count the first thread's choice: never more than the run says.
            require(back.changes <= h.thread_changes + 1, "more thread changes than the run says");
            // A stitch that goes nowhere may be left out: nothing is sewn by it.
            require(h.stitches > 0 || back.stitches == 0, "stitches where the run says none");
        }
        if (h.hoop_height > 0 && back.stitches + back.jumps > 0) {
            // A tenth of a millimetre each side: the coarsest format's step.
            const std::int64_t slack = 2 * pcs::units_per_mm / 10 + 2;
            require(back.max_x - back.min_x <= h.hoop_width + slack &&
                        back.max_y - back.min_y <= h.hoop_height + slack,
                    "a hoop file larger than its hoop");
        }
        if (picture) {
            const std::string svg = number == 1 ? "p.svg" : "p-" + std::to_string(number) + ".svg";
            auto drawn = storage.files.find(svg);
            require(drawn != storage.files.end(), "no picture of a hoop file");
            check_picture(drawn->second);
        }
    }
}

} // namespace fuzz
