#include "writing/format_encoder.h"

#include "design/text.h"

std::optional<OutputFormat> format_of_name(std::string_view name) {
    static const struct {
        const char *extension;
        OutputFormat format;
    } formats[] = {{".pcs", OutputFormat::pcs}, {".dst", OutputFormat::dst},
                   {".exp", OutputFormat::exp}, {".jef", OutputFormat::jef},
                   {".pes", OutputFormat::pes}, {".pec", OutputFormat::pec},
                   {".vp3", OutputFormat::vp3}};
    for (const auto &f : formats) {
        if (ends_with_ignoring_case(name, f.extension)) {
            return f.format;
        }
    }
    return std::nullopt;
}
