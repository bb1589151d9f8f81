/*
 * Turns a file name into an output format, and that format into an encoder or into the threads a
 * machine shows for the colour blocks. The calls share only the format value, and keep no state
 * beyond a constant table.
 */
#include "writing/format_encoder.h"

#include "design/text.h"
#include "writing/dst_encoder.h"
#include "writing/exp_encoder.h"
#include "writing/jef_encoder.h"
#include "writing/pec_encoder.h"
#include "writing/vp3_encoder.h"

std::optional<OutputFormat> format_of_name(std::string_view name) {
    static const struct {
        const char *extension;
        OutputFormat format;
    } formats[] = {{".pcs", OutputFormat::pcs}, {".dst", OutputFormat::dst},
                   {".exp", OutputFormat::exp}, {".jef", OutputFormat::jef},
                   {".pes", OutputFormat::pes}, {".pec", OutputFormat::pec},
                   {".vp3", OutputFormat::vp3}};
    for (const auto &f : formats) {
        // No listed extension is the end of another, so the table's order does not matter.
        if (ends_with_ignoring_case(name, f.extension)) {
            return f.format;
        }
    }
    return std::nullopt;
}

std::string_view extension_of(std::string_view name) {
    const std::size_t part = name.find_last_of("/\\");
    const std::size_t dot = name.find_last_of('.');
    // A dot before the last separator belongs to a folder: in "v1.2/rose" the dot is at 2 and the
    // slash at 4, so the result is empty.
    if (dot == std::string_view::npos || (part != std::string_view::npos && dot < part)) {
        return {};
    }
    return name.substr(dot);
}

std::vector<MachineThread> machine_threads(OutputFormat format,
                                           const std::vector<EncodedThread> &blocks) {
    std::vector<MachineThread> shown;
    if (format == OutputFormat::pes || format == OutputFormat::pec) {
        for (const unsigned char n : pec_block_threads(blocks)) {
            shown.push_back(MachineThread{pec_thread(n), "Brother"});
        }
    } else if (format == OutputFormat::jef) {
        // A stop repeats the thread before it here, not the 0 of the file's own table, so each
        // number is a chart thread's.
        for (const std::int32_t n : janome_block_numbers(blocks)) {
            shown.push_back(MachineThread{jef_thread(n), "Janome"});
        }
    }
    return shown;
}

std::unique_ptr<FormatEncoder> encoder_for(OutputFormat format) {
    // The default arguments apply: DST and EXP keep their trims, and JEF gets the fixed date.
    switch (format) {
    case OutputFormat::dst:
        return make_dst_encoder();
    case OutputFormat::exp:
        return make_exp_encoder();
    case OutputFormat::jef:
        return make_jef_encoder();
    case OutputFormat::pes:
        return make_pes_encoder();
    case OutputFormat::pec:
        return make_pec_encoder();
    case OutputFormat::vp3:
        return make_vp3_encoder();
    // Leads to the null return, which a caller must check for before begin().
    case OutputFormat::pcs:
        break;
    }
    return nullptr;
}
