// The layout of a Melco EXP file, which the reader and the writer share: no
// header and no end, a stitch as two signed bytes in 0.1 mm, y up, and a
// command as four bytes behind an escape.
#pragma once

namespace exp_format {

// A stitch is a signed byte an axis, but -128 in x is the escape: stitches
// keep within 127 either way, and so do jumps.
constexpr int max_step = 127;

constexpr unsigned char escape = 0x80;
// The command's second byte; its last two are a displacement, but a
// trim's, which machines write as 07 00, are none.
constexpr unsigned char colour_change_code = 0x01; // also a stop: EXP tells them not apart
constexpr unsigned char old_jump_code = 0x02;      // read as a jump, as most readers do
constexpr unsigned char jump_code = 0x04;
constexpr unsigned char trim_code = 0x80;
constexpr unsigned char trim_bytes[2] = {0x07, 0x00};

} // namespace exp_format
