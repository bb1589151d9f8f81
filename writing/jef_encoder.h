// A Janome JEF hoop file: a header of counts, extents and the hoops the
// design fits, a table of Janome thread numbers, and 2-byte records in
// 0.1 mm, y up, with commands behind 0x80.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "plan/box.h"
#include "writing/format_encoder.h"
#include "writing/jef_format.h"

// The hoop code a JEF file is marked with, from where its records lie (in
// the tool's units; the needle starts at the origin, so it counts too):
// the smallest of hoop A, hoop B and the 200 x 200 hoop that holds it.
// `held` is false where none of them does: the file is then marked with a
// code of no hoop, and a machine may refuse it.
struct JefHoop {
    std::uint32_t code;
    bool held;
};
JefHoop jef_hoop(const BoundingBox &extent);

// Each colour block's Janome thread number as the machine shows it: a
// stop's is the thread in force (the file's table gives it 0).
std::vector<std::int32_t> janome_block_numbers(const std::vector<EncodedThread> &blocks);

// `date`: when the file was made, YYYYMMDDHHMMSS; anything else is written
// as the fixed date.
std::unique_ptr<FormatEncoder> make_jef_encoder(std::string_view date = jef::fixed_date);
