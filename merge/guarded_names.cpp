#include "merge/guarded_names.h"

void guard_name(GuardedNames &guarded, Storage &storage, const char *path) {
    guarded.names.insert(path);
    const FileIdentity id = storage.identify(path);
    if (!id.file.empty()) {
        guarded.files.insert(id.file);
    }
    if (!id.place.empty()) {
        guarded.places.insert(id.place);
        guarded.folded.emplace(id.folded, path);
    }
}

bool is_guarded(const GuardedNames &guarded, Storage &storage, const char *path) {
    if (guarded.names.count(path) != 0) {
        return true;
    }
    const FileIdentity id = storage.identify(path);
    if ((!id.file.empty() && guarded.files.count(id.file) != 0) ||
        (!id.place.empty() && guarded.places.count(id.place) != 0)) {
        return true;
    }
    // Another spelling of a guarded name in the same folder: one file where
    // the folder ignores case, though its inodes may differ by spelling.
    const auto [first, last] = guarded.folded.equal_range(id.folded);
    for (auto it = first; it != last && !id.folded.empty(); ++it) {
        if (storage.same_in_folder(path, it->second.c_str())) {
            return true;
        }
    }
    return false;
}
