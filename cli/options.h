// The run's options as the command line sets them, and the driver that walks
// the command line.
#pragma once

#include <cstdint>

#include "merge/merge.h"

// Converts a -w or -s value to design units. False when the result does not
// fit a signed 32-bit length.
bool parse_length(const char *text, std::int32_t *length);
// Reads a hoop's sewing field, "WxH": two lengths above 0 with a known unit
// or none; a unit written only after H applies to both. False otherwise.
bool parse_hoop(const char *text, std::int32_t *width, std::int32_t *height);

void print_usage(Run &run);

// Handles the whole command line; returns the exit status.
int run_command_line(Run &run, int argc, const char *const *argv);
