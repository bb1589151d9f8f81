// The run's options as the command line sets them, and the driver that walks
// the command line.
#pragma once

#include <cstdint>

#include "merge/merge.h"

// Converts a -w or -s value to design units. False when the result does not
// fit a signed 32-bit length.
bool parse_length(const char *text, std::int32_t *length);

void print_usage(Run &run);

// Handles the whole command line; returns the exit status.
int run_command_line(Run &run, int argc, const char *const *argv);
