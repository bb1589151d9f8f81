// The run's options as the command line sets them, and the driver that walks
// the command line.
#pragma once

#include <cstdint>

#include "merge/merge.h"

// Converts a -w or -s value to design units. False when the result does not
// fit a signed 32-bit length.
bool parse_length(const char *text, std::int32_t *length);
// Reads a hoop's sewing field, "WxH": two numbers above 0, each with one
// known unit or none; a unit written on one side only applies to both. A
// size without any unit is millimetres, and is refused when both sides are
// 20 or less, as no hoop is that small.
enum class HoopSize { ok, bad, without_unit };
HoopSize parse_hoop(const char *text, std::int32_t *width, std::int32_t *height);

void print_usage(Report &console);

// Handles the whole command line; returns the exit status.
int run_command_line(Run &run, int argc, const char *const *argv);
