/*
 * Keeps two maps by path: the bytes of small designs, totalled in bytes_ against the cap, and each
 * file's first stamp. Dropping a design frees its bytes but leaves its stamp.
 */
#include "merge/small_designs.h"

#include <cstring>

const std::string *SmallDesigns::find(const char *path) const {
    if (held_.empty()) {
        return nullptr;
    }
    const auto it = held_.find(path);
    return it == held_.end() ? nullptr : &it->second;
}

void SmallDesigns::keep(const char *path, const InputStream &in) {
    // A full block may be just the start of a longer file, so only a shorter read counts as whole.
    if (in.buf_start != 0 || in.len == 0 || in.len >= io_block_size ||
        bytes_ + in.len > most_bytes) {
        return;
    }
    auto [it, added] = held_.try_emplace(path);
    if (added) {
        it->second.assign(reinterpret_cast<const char *>(in.buf), in.len);
        bytes_ += in.len;
    }
}

void SmallDesigns::drop(const char *path) {
    if (held_.empty()) {
        return;
    }
    const auto it = held_.find(path);
    if (it != held_.end()) {
        // Taken off before the erase, which ends the iterator's life.
        bytes_ -= it->second.size();
        held_.erase(it);
    }
}

void SmallDesigns::read_from(const std::string &bytes, InputStream &in) {
    std::memcpy(in.buf, bytes.data(), bytes.size());
    in.buf_start = 0;
    in.len = bytes.size();
    in.pos = 0;
    in.at_end = true;
}

bool SmallDesigns::same_as_first(InputFiles &storage, const char *path, int handle) {
    InputStamp now;
    if (!storage.stamp_input(handle, &now)) {
        return true;
    }
    const auto [it, first] = first_.try_emplace(path, now);
    return first || it->second == now;
}
