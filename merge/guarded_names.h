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
    std::unordered_set<std::string> files, places;
    // Folded place to a name guarded under it, for folders that ignore case.
    std::unordered_multimap<std::string, std::string> folded;
};

void guard_name(GuardedNames &guarded, Storage &storage, const char *path);
// True when writing `path` would write over a guarded name.
bool is_guarded(const GuardedNames &guarded, Storage &storage, const char *path);
