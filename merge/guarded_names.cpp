/*
 * Registers each name under the keys the storage reports for it, then answers whether a path would
 * hit one of them by trying those keys in turn: the exact spelling, the file, the place, and last
 * the folded place. A match yields the name as it was given, which refusal_for turns into the
 * reason shown.
 */
#include "merge/guarded_names.h"

void guard_name(GuardedNames &guarded, Storage &storage, const char *path) {
    guard_name(guarded, path, storage.identify(path));
}

void guard_name(GuardedNames &guarded, Storage &storage, const char *path, const char *kind) {
    guard_name(guarded, storage, path);
    guarded.kinds.emplace(path, kind);
}

void guard_name(GuardedNames &guarded, const char *path, const FileIdentity &id) {
    guarded.names.insert(path);
    ++guarded.added;
    if (!id.file.empty()) {
        // emplace keeps the first entry, so a file guarded under two spellings is reported by the
        // one given first.
        guarded.files.emplace(id.file, path);
    }
    if (!id.place.empty()) {
        guarded.places.emplace(id.place, path);
        // Several names may share a folded place and still be different files, so all are kept for
        // guarded_by to test one by one.
        guarded.folded.emplace(id.folded, path);
    }
}

std::string guarded_by(const GuardedNames &guarded, Storage &storage, const char *path) {
    // An exact match spares asking the storage.
    if (guarded.names.count(path) != 0) {
        return path;
    }
    return guarded_by(guarded, storage, path, storage.identify(path));
}

std::string guarded_by(const GuardedNames &guarded, Storage &storage, const char *path,
                       const FileIdentity &id) {
    if (guarded.names.count(path) != 0) {
        return path;
    }
    if (!id.file.empty()) {
        if (auto it = guarded.files.find(id.file); it != guarded.files.end()) {
            return it->second;
        }
    }
    if (!id.place.empty()) {
        if (auto it = guarded.places.find(id.place); it != guarded.places.end()) {
            return it->second;
        }
    }
    // Another spelling of a guarded name in the same folder: one file where
    // the folder ignores case, though its inodes may differ by spelling.
    const auto [first, last] = guarded.folded.equal_range(id.folded);
    for (auto it = first; it != last && !id.folded.empty(); ++it) {
        if (storage.same_in_folder(path, it->second.c_str())) {
            return it->second;
        }
    }
    return {};
}

std::string refusal_for(const GuardedNames &guarded, const std::string &name) {
    const auto kind = guarded.kinds.find(name);
    return "it is " + (kind != guarded.kinds.end() ? kind->second : std::string("the design")) +
           " " + name + " named on the command line";
}
