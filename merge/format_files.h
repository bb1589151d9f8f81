// The run's hoop files in the format their name asks for. Each is made as a
// PCS file first, which sorting, centring and the pictures read back; once
// the pictures are drawn, each is written again in its format, under its
// own name, before the run's files take their names together.
#pragma once

#include <vector>

#include "merge/hoop_file.h"
#include "merge/run.h"
#include "writing/format_encoder.h"

// False, having said why, when a file could not be read back or written.
bool write_in_format(RunServices &services, const std::vector<HoopFile> &hoops,
                     const RunSettings &settings);
