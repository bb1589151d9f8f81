// Arbitrary argument lists (the input split at NUL bytes) through the driver,
// with a few small design files present.
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "design/design_reader.h"
#include "design/text.h"
#include "fuzz_common.h"

namespace {

std::string small_design(unsigned char red, int records) {
    std::string s{static_cast<char>(pcs::kind_byte), static_cast<char>(pcs::hoop_large), 16, 0};
    for (int i = 0; i < pcs::palette_size; ++i) {
        s += std::string{static_cast<char>(red), static_cast<char>(i), 7, 0};
    }
    s += std::string{static_cast<char>(records), 0};
    for (int i = 0; i < records; ++i) {
        unsigned char rec[pcs::record_size];
        encode_record(rec, StitchRecord{i * 1000 - 3000, i * 700,
                                        static_cast<unsigned char>(i % 3 == 2 ? 4 : 0)});
        s.append(reinterpret_cast<char *>(rec), sizeof rec);
    }
    return s;
}

std::uint32_t stitches_in(const std::string &file, std::size_t first) {
    std::uint32_t n = 0;
    for (std::size_t at = first; at + pcs::record_size <= file.size(); at += pcs::record_size) {
        n += decode_record(reinterpret_cast<const unsigned char *>(file.data()) + at).command ==
             pcs::command_stitch;
    }
    return n;
}

// The stitches the report says were merged: every design read and not left
// out. False when a design was reached by a name of its own spelling.
bool stitches_merged(const std::string &report, const std::map<std::string, std::string> &inputs,
                     std::uint64_t &total) {
    std::istringstream lines(report);
    std::string line, design;
    bool placed = false;
    // The report shows each name with its control characters escaped.
    std::map<std::string, std::string> by_shown;
    for (const auto &[name, bytes] : inputs) {
        by_shown.emplace(escape_controls(name), name);
    }
    auto close = [&] {
        if (placed) {
            total += stitches_in(inputs.at(by_shown.at(design)), pcs::merged_header_size);
        }
        placed = false;
    };
    const char *const left_out[] = {" skipped: ", " is larger than the hoop", " is not a valid ",
                                    " is not an embroidery design"};
    while (std::getline(lines, line)) {
        if (line.rfind("Read file ", 0) == 0) {
            close();
            design = line.substr(10);
            // A copy is read as "NAME (k)".
            const std::size_t copy = design.rfind(" (");
            if (by_shown.count(design) == 0 && copy != std::string::npos && design.back() == ')') {
                design.erase(copy);
            }
            if (by_shown.count(design) == 0) {
                return false;
            }
            placed = true;
        } else if (line.rfind("o=", 0) == 0) {
            break;
        } else if (line == "Cannot open " + design ||
                   line.rfind("Cannot open " + design + ": ", 0) == 0) {
            placed = false;
        } else if (line.rfind(design, 0) == 0) {
            for (const char *why : left_out) {
                if (line.compare(design.size(), std::strlen(why), why) == 0) {
                    placed = false;
                }
            }
        }
    }
    close();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty()) {
        args.push_back(current);
    }
    MemoryStorage storage;
    storage.files["a.pcs"] = small_design(10, 6);
    storage.files["b.pcs"] = small_design(20, 9);
    storage.files["bad.pcs"] = "2\x03\x10";
    storage.locked.insert("locked.pcs");
    const std::map<std::string, std::string> inputs = storage.files;
    const fuzz::Outcome outcome = fuzz::run_in_memory(storage, args);
    // No design the run read is ever written over (`-o` may name any other
    // file to replace).
    std::set<std::string> lines;
    {
        std::istringstream in(outcome.report);
        for (std::string line; std::getline(in, line);) {
            lines.insert(line);
        }
    }
    for (const auto &[name, bytes] : inputs) {
        if (lines.count("Read file " + escape_controls(name)) != 0) {
            fuzz::require(storage.files.at(name) == bytes, "a design was written over");
        }
    }
    // Whatever finished under any other name must be a well-formed merged
    // design, or a whole picture of one.
    std::uint64_t written = 0;
    bool other_formats = false; // their moves are split, so stitches are not counted
    for (const auto &[name, bytes] : storage.files) {
        if (inputs.count(name) != 0 && storage.files.at(name) == inputs.at(name)) {
            continue;
        }
        const std::optional<OutputFormat> format = format_of_name(name);
        if (bytes.rfind("<?xml", 0) == 0) {
            fuzz::check_picture(bytes);
        } else if (format && *format != OutputFormat::pcs) {
            // A hoop file of another format: the tool's own reader reads it
            // whole, every record at a place it can hold.
            const std::string said =
                fuzz::read_back("x" + std::string(extension_of(name)), bytes).said;
            fuzz::require(said.find(" ends early") == std::string::npos &&
                              said.find("is not a valid") == std::string::npos &&
                              said.find("is not an embroidery design") == std::string::npos,
                          "a hoop file its reader finds damaged");
            other_formats = true;
        } else {
            fuzz::check_merged(bytes);
            written += stitches_in(bytes.substr(0, bytes.size() - pcs::trailer_size),
                                   pcs::merged_header_size);
        }
    }
    fuzz::require(outcome.status == 1 || !outcome.report.empty(), "silent success");
    // An argument with a line break in it could pass for a report line:
    // the checks that read the report's lines as the tool's own skip such runs.
    const bool one_line_each = std::none_of(args.begin(), args.end(), [](const std::string &a) {
        return a.find('\n') != std::string::npos;
    });
    // The designs hold only stitches and jumps in range: whatever the
    // options, nothing reads a record of its own as a bad one.
    for (const std::string &line : lines) {
        fuzz::require(!one_line_each || (line.rfind("Bad pcs command: ", 0) != 0 &&
                                         line.rfind("Color index is out of range: ", 0) != 0),
                      "a record misread");
    }
    // Of a run that ended well, every stitch of every design placed is in
    // exactly one merged file; parts add their ties and crosses.
    std::uint64_t merged = 0;
    const bool in_parts = std::find(args.begin(), args.end(), "--split") != args.end();
    if (outcome.status == 0 && one_line_each && !in_parts && !other_formats &&
        stitches_merged(outcome.report, inputs, merged)) {
        fuzz::require(merged == written, "stitches lost or doubled");
    }
    return 0;
}
