// The names an earlier file takes beside its own while a run puts its files
// in their places, so that a run killed halfway leaves each one findable,
// with the name it stood under.
#pragma once

#include <optional>
#include <string>

// An earlier file that a killed run left under a name of the tool's own.
struct OldCopy {
    std::string path;      // where it lies, its folder spelt as the run's file names spell it
    std::string stood_for; // the name it had, in the same folder; empty where its name cannot tell
};

// What every old copy's name begins with.
inline constexpr const char old_copy_start[] = ".hoopjoin-old-";

// ".hoopjoin-old-out.pcs-": the start of the name the earlier `base` takes
// while it is replaced; a part without '-' that makes it unique follows.
std::string old_copy_prefix(const std::string &base);

// For the name of a file in a folder: nothing where it is no old copy, else
// the base name it stood under, empty where its name cannot tell (it had no
// room for it).
std::optional<std::string> old_copy_of(const std::string &entry);

// The folder part of a path with its last separator ("sub/" of
// "sub/out.pcs"), empty for a name in the current folder; `separators` are
// the characters that part folders.
std::string folder_prefix(const std::string &path, const char *separators);
