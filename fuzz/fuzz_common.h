// Shared by the fuzz targets: a whole run in memory, and checks that whatever
// output the run finished is a well-formed merged design.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/options.h"
#include "design/memory_storage.h"
#include "merge/merge.h"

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
};

inline Outcome run_in_memory(MemoryStorage &storage, const std::vector<std::string> &args) {
    std::vector<const char *> argv{"hoopjoin"};
    for (const std::string &a : args) {
        argv.push_back(a.c_str());
    }
    Outcome outcome;
    RunServices services(storage);
    services.console.capture = &outcome.report;
    outcome.status = run_command_line(services, static_cast<int>(argv.size()), argv.data()).status;
    require(outcome.status == 0 || outcome.status == 1, "exit status");
    require(!storage.output_open, "output left open");
    require(storage.open_inputs == 0, "design left open");
    return outcome;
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

} // namespace fuzz
