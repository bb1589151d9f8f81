// The run's hoop files in the format their name asks for. The writer makes
// each as a PCS file first, which sorting and centring read back as it is
// written; once it is complete, its records are encoded in the format and
// written in its place, the PCS form kept for the pictures where they are
// drawn.
#pragma once

#include <string>
#include <string_view>

#include "design/report.h"
#include "merge/hoop_file.h"
#include "merge/run.h"
#include "writing/format_encoder.h"

// The bytes of `hoop` in the run's format, from its whole PCS form; false,
// having said why, when they cannot be made. Its trims become those the
// file holds: none where the settings leave them out.
bool hoop_in_format(Report &console, HoopFile &hoop, std::string_view pcs_file,
                    const RunSettings &settings, std::string &bytes);
