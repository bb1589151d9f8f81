// Made-up colours over a run: formats without colours get colours made up
// for them, and each design file its own, so that two designs are never
// taken for one thread; copies of one file share theirs.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "design/design_reader.h"
#include "design/storage.h"
#include "design/thread_colours.h"
#include "merge/thread_chart.h"

// Where each design file's made-up colours begin in the list of them: every
// file its own, copies of one file (by identity or by the same bytes) the
// same, since they are the same threads.
struct MadeUpColours {
    std::unordered_map<std::string, std::uint64_t> by_file;
    // Files by their shape (stitch records, extent, colours), each with where
    // its colours begin and, once read again, a hash of its bytes.
    struct Seen {
        std::string path;
        std::uint64_t start;
        std::uint64_t digest;
        bool digested;
    };
    std::unordered_map<std::string, std::vector<Seen>> by_shape;
    std::uint64_t next = 0;
    // For reading a design with made-up colours once more, as bytes.
    std::vector<unsigned char> block;
};

// Where the made-up colours of the design at `path` begin, `used` of them
// taken from there when it is the first of its file: designs arranged are
// given theirs in the order named, whatever order they are merged in.
// `shape`: what the first pass found of the design (its stitch records,
// extent and colours), so that only files alike in it are read again as
// bytes.
std::uint64_t made_up_start(MadeUpColours &m, Storage &storage, const char *path,
                            const std::string &shape, std::uint64_t used);

bool has_made_up_colours(const DesignColours &c);

// A design's own colours, with its made-up ones moved on to those the run
// has not given yet (the same for copies of one file), and with the user's
// chart the nearest thread of it instead, so that two made-up colours the
// chart calls one thread are one.
struct OwnColours {
    std::vector<PaletteEntry> entries;
    std::vector<DesignThread> threads;
};
OwnColours made_up_moved(MadeUpColours &m, Storage &storage, const ThreadChart &chart,
                         const char *path, const DesignColours &c, const std::string &shape);
