// The run's options as the command line sets them, and the driver that walks
// the command line.
#pragma once

#include <cstdint>
#include <string>

#include "merge/merge.h"

// Converts a -w or -s value to design units. False when the result does not
// fit a signed 32-bit length.
bool parse_length(const char *text, std::int32_t *length);
// The line that refuses a -w or -s value whose number is followed by what
// is no unit ("4 inch", "10,5cm"), saying how to write it; empty for a
// number with a known unit or none, and for a value with no number at all,
// which parse_length takes as 0.
std::string length_unit_fault(const char *text);
// Reads a hoop's sewing field, "WxH": two numbers above 0, each with one
// known unit or none; a unit written on one side only applies to both. A
// size without any unit is millimetres, and is refused when both sides are
// 20 or less, as no hoop is that small.
enum class HoopSize { ok, bad, without_unit };
HoopSize parse_hoop(const char *text, std::int32_t *width, std::int32_t *height);

void print_usage(Report &console);

// What a run of the whole command line gives back: its exit status and
// what it found.
struct RunOutcome {
    int status = 1;
    RunResults results;
};
// Handles the whole command line with the services given.
RunOutcome run_command_line(RunServices &services, int argc, const char *const *argv);
