// Designs as they were first read, for an arrangement that reads each
// design to measure it and again to merge it. A small one is held whole:
// the second reading asks nothing of the disk, and both see the same
// bytes. Any other is read again, and must then be the file it was.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "design/input_stream.h"
#include "design/storage.h"

class SmallDesigns {
  public:
    // Past so many bytes in all, no more designs are held.
    static constexpr std::size_t most_bytes = 16 * 1024 * 1024;

    // The design's bytes, or null when it is not held.
    const std::string *find(const char *path) const;
    // Holds what `in` read of `path` when its first read took the whole
    // file: a read shorter than the block.
    void keep(const char *path, const InputStream &in);
    // Lets the design go: it was merged.
    void drop(const char *path);
    // Fills `in` with a held design, as though it had read it whole.
    static void read_from(const std::string &bytes, InputStream &in);

    // Whether `path`, open at `handle`, is still the file the run first
    // read under that name: its size, and its identity and last change
    // where the storage tells them. The first time, what it is now is kept
    // as what it was. True where the storage cannot tell.
    bool same_as_first(InputFiles &storage, const char *path, int handle);

  private:
    std::unordered_map<std::string, InputStamp> first_;
    std::unordered_map<std::string, std::string> held_;
    std::size_t bytes_ = 0;
};
