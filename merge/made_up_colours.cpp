/*
 * Spreads the colours made up for designs whose threads have none, so that different designs start
 * at different placeholders while copies of one design share a start. made_up_moved counts a
 * design's made-up threads, gets its start from made_up_start and shifts each such colour by it.
 * The starts seen so far and the next free one are kept in MadeUpColours, so the result depends on
 * the order in which designs arrive.
 */
#include "merge/made_up_colours.h"

#include <algorithm>

#include "design/input_stream.h"

namespace {

// The file's bytes as one number (FNV-1a), to know copies of a design under
// other names; 0 when it cannot be read.
std::uint64_t digest_of(MadeUpColours &m, Storage &storage, const char *path) {
    int handle = -1;
    if (!storage.open_input(path, &handle)) {
        return 0;
    }
    m.block.resize(io_block_size);
    // An empty file keeps this starting value, so its digest differs from the 0 of a file that
    // cannot be opened.
    std::uint64_t hash = 14695981039346656037u;
    std::size_t got = 0;
    while ((got = storage.read_input(handle, m.block.data(), io_block_size)) > 0) {
        for (std::size_t i = 0; i < got; ++i) {
            hash = (hash ^ m.block[i]) * 1099511628211u;
        }
    }
    storage.close_input(handle);
    return hash;
}

} // namespace

std::uint64_t made_up_start(MadeUpColours &m, Storage &storage, const char *path,
                            const std::string &shape, std::uint64_t used) {
    const std::string file = storage.identify(path).file;
    if (!file.empty()) {
        if (auto it = m.by_file.find(file); it != m.by_file.end()) {
            return it->second;
        }
    }
    // Only a file of the same shape as one before can have its bytes: those
    // two are read again and compared, and no other file is.
    std::vector<MadeUpColours::Seen> &alike = m.by_shape[shape];
    std::uint64_t first = m.next;
    bool found = false;
    // The first file of a shape is not read at all; its digest waits until a second one turns up.
    if (!alike.empty()) {
        const std::uint64_t digest = digest_of(m, storage, path);
        for (MadeUpColours::Seen &seen : alike) {
            if (!seen.digested) {
                seen.digest = digest_of(m, storage, seen.path.c_str());
                seen.digested = true;
            }
            if (seen.digest == digest) {
                first = seen.start;
                found = true;
                break;
            }
        }
        // Added after the loop, because push_back may move the elements that `seen` refers to. A
        // copy is added too, with the start it shares.
        alike.push_back(MadeUpColours::Seen{path, first, digest, true});
    } else {
        alike.push_back(MadeUpColours::Seen{path, first, 0, false});
    }
    if (!found) {
        // A copy takes no new colours. Otherwise a design using 3 when `next` is 4 starts at 4 and
        // leaves `next` at 7, if there are at least 3 placeholders.
        m.next += std::min<std::uint64_t>(used, placeholder_count);
    }
    if (!file.empty()) {
        m.by_file.emplace(file, first);
    }
    return first;
}

bool has_made_up_colours(const DesignColours &c) {
    for (int i = 0; c.threads != nullptr && i < c.count; ++i) {
        if (c.threads[i].made_up) {
            return true;
        }
    }
    return false;
}

OwnColours made_up_moved(MadeUpColours &m, Storage &storage, const ThreadChart &chart,
                         const char *path, const DesignColours &c, const std::string &shape) {
    // The arrays are copied so the caller's stay as they are; c.threads must not be null here
    // unless the count is 0.
    OwnColours own{std::vector<PaletteEntry>(c.entries, c.entries + c.count),
                   std::vector<DesignThread>(c.threads, c.threads + c.count)};
    std::uint64_t used = 0;
    for (const DesignThread &t : own.threads) {
        used += t.made_up;
    }
    const std::uint64_t first = made_up_start(m, storage, path, shape, used);
    for (std::size_t i = 0; i < own.entries.size(); ++i) {
        if (!own.threads[i].made_up) {
            continue;
        }
        for (int k = 0; k < placeholder_count; ++k) {
            // Finds which placeholder the entry is now: with `first` at 4, placeholder 1 becomes
            // placeholder 5. Stopping at the match matters, as the new colour could match a later
            // k and be moved twice. An entry equal to no placeholder is not shifted.
            if (same_colour(own.entries[i], placeholder_colour(static_cast<std::uint64_t>(k)))) {
                own.entries[i] = placeholder_colour(first + static_cast<std::uint64_t>(k));
                break;
            }
        }
        // Done after the shift, since a chart colour would no longer be recognised as a
        // placeholder.
        if (!chart.threads.empty()) {
            const ChartEntry &t = nearest_in_chart(chart, own.entries[i]);
            own.entries[i] = t.colour;
        }
    }
    return own;
}
