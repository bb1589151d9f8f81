// The Brother hoop files: a stand-alone PEC file, and a version 1 PES file
// whose one object holds the design for editing software and whose PEC
// block is what the machines sew. Each colour block takes the nearest of the
// 64 PEC threads.
#pragma once

#include <memory>
#include <vector>

#include "plan/box.h"
#include "writing/format_encoder.h"

std::unique_ptr<FormatEncoder> make_pec_encoder();
std::unique_ptr<FormatEncoder> make_pes_encoder();

// Each colour block's PEC thread (1 to 64), as the files name them.
std::vector<unsigned char> pec_block_threads(const std::vector<EncodedThread> &blocks);

// The hoop a version 1 PES file names: it can say 100 x 100 or 130 x 180 mm
// (width by height) and nothing else.
enum class PesHoop { mm_100_by_100, mm_130_by_180 };

struct PesHoopChoice {
    PesHoop hoop;
    // The design lies within that hoop; false where neither holds it, and
    // the file names the larger.
    bool holds;
};

// The hoop a PES file of these extents (the tool's units) names: the
// smaller where the design fits it, else the larger. The encoder names the
// one this gives for its facts' extent.
PesHoopChoice pes_hoop_for(const BoundingBox &extent);
