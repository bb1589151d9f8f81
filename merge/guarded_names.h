// Names the run must never write over: every design the command line names,
// read already or not, and the merged files it made. Each name is looked up
// by its identity keys, so a check costs the same however many there are.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "design/storage.h"

struct GuardedNames {
    std::unordered_set<std::string> names; // as typed
    // Identity keys to the name guarded under them.
    std::unordered_map<std::string, std::string> files, places;
    // Folded place to a name guarded under it, for folders that ignore case.
    std::unordered_multimap<std::string, std::string> folded;
    // How many names were guarded: a check made before is still good while
    // this stays the same and the disk is left alone.
    std::size_t added = 0;
    // What a name is where it is not a design: "the list of arguments".
    std::unordered_map<std::string, std::string> kinds;
};

void guard_name(GuardedNames &guarded, Storage &storage, const char *path);
// A name the user gave that is not a design, said as `kind` where a file
// of the run would take its place.
void guard_name(GuardedNames &guarded, Storage &storage, const char *path, const char *kind);
// The same, with what the storage says of `path` already asked.
void guard_name(GuardedNames &guarded, const char *path, const FileIdentity &id);
// The guarded name that writing `path` would write over, as it was given;
// empty when there is none.
std::string guarded_by(const GuardedNames &guarded, Storage &storage, const char *path);
// The same, with what the storage says of `path` already asked: one look
// at the disk for several guarded sets.
std::string guarded_by(const GuardedNames &guarded, Storage &storage, const char *path,
                       const FileIdentity &id);
inline bool is_guarded(const GuardedNames &guarded, Storage &storage, const char *path) {
    return !guarded_by(guarded, storage, path).empty();
}
// Why a file may not be written: it would replace `name`, guarded in
// `guarded` as a design of the run or as what else it is.
std::string refusal_for(const GuardedNames &guarded, const std::string &name);
