/*
 * Builds and takes apart the names of old copies, and cuts folder parts off paths, by string work
 * alone.
 */
#include "design/old_copies.h"

#include <cstring>

std::string old_copy_prefix(const std::string &base) {
    return old_copy_start + base + "-";
}

std::optional<std::string> old_copy_of(const std::string &entry) {
    const std::size_t start = std::strlen(old_copy_start);
    if (entry.size() <= start || entry.compare(0, start, old_copy_start) != 0) {
        return std::nullopt;
    }
    // The last dash is taken because the base may hold dashes itself: ".hoopjoin-old-a-b.pcs-7"
    // gives "a-b.pcs".
    const std::size_t dash = entry.rfind('-');
    // The base is between the start and the last part, which has no '-'.
    if (dash < start || dash + 1 == entry.size()) {
        return std::string();
    }
    return entry.substr(start, dash - start);
}

std::string folder_prefix(const std::string &path, const char *separators) {
    const std::size_t cut = path.find_last_of(separators);
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}
