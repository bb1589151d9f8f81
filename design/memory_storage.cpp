/*
 * Keeps the files a run reads and writes as strings in memory instead of on a disk. An output
 * passes through three stages: it grows in one buffer between create_output and commit_output,
 * waits by name in kept, and reaches files when publish_outputs moves the whole set or puts
 * everything back. Inputs are opened by handle, an index into a list whose entries point at the
 * stored bytes. Locks, a write limit, a publish failure and hooks on opening and seeking bring
 * about the conditions of a real disk.
 */
#include "design/memory_storage.h"
#include "design/text.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Gives what there is when less than n is left: from a 10-byte file, offset 8 and n 4 copy 2
// bytes.
std::size_t read_from(const std::string &file, std::uint64_t offset, unsigned char *buf,
                      std::size_t n) {
    if (offset >= file.size()) {
        return 0;
    }
    const std::size_t got = std::min<std::size_t>(n, file.size() - offset);
    std::memcpy(buf, file.data() + offset, got);
    return got;
}

} // namespace

bool MemoryStorage::open_input(const char *path, int *handle) {
    // Counted and told before the look-up, so that a hook which changes the files affects this
    // very opening, and failed openings count too.
    const int opening = ++openings[path];
    if (on_open) {
        on_open(path, opening);
    }
    // A complete output not yet in place is read under its final name.
    auto it = kept.find(path);
    // Stays null for an output still in kept, which on_seek and stamp_input then pass over.
    const std::string *name = nullptr;
    if (it == kept.end()) {
        it = files.find(path);
        if (it == files.end()) {
            return false;
        }
        name = &it->first;
    }
    if (locked.count(path) != 0) {
        return false;
    }
    // The entry points at the stored string and copies nothing, so that string must stay in its
    // map while the handle is read.
    inputs.push_back(OpenInput{&it->second, 0, name});
    ++open_inputs;
    *handle = static_cast<int>(inputs.size() - 1);
    return true;
}

bool MemoryStorage::open_records(const char *final_name, int *handle) {
    const auto it = kept_records.find(final_name);
    if (it == kept_records.end()) {
        return open_input(final_name, handle);
    }
    // Opened without a name and past the opening count, the hook and the locks, which apply when
    // the records come from open_input instead.
    inputs.push_back(OpenInput{&it->second, 0});
    ++open_inputs;
    *handle = static_cast<int>(inputs.size() - 1);
    return true;
}

bool MemoryStorage::keep_records(const char *final_name, const unsigned char *data, std::size_t n) {
    kept_records[final_name].assign(reinterpret_cast<const char *>(data), n);
    return true;
}

std::size_t MemoryStorage::read_input(int handle, unsigned char *buf, std::size_t n) {
    OpenInput &in = inputs.at(static_cast<std::size_t>(handle));
    if (in.data == nullptr) {
        return 0;
    }
    // A seek may have left the position past the end, where a plain subtraction would wrap to a
    // huge count.
    const std::size_t left = in.pos < in.data->size() ? in.data->size() - in.pos : 0;
    const std::size_t part = n < left ? n : left;
    if (part == 0) {
        return 0; // past the end, where no pointer into the file may be made
    }
    std::memcpy(buf, in.data->data() + in.pos, part);
    in.pos += part;
    return part;
}

bool MemoryStorage::seek_input(int handle, std::uint64_t offset) {
    OpenInput &in = inputs.at(static_cast<std::size_t>(handle));
    // Going back is told, going on is not: from position 100, a seek to 40 calls the hook and a
    // seek to 100 does not.
    if (on_seek && in.name != nullptr && offset < in.pos) {
        on_seek(*in.name);
    }
    in.pos = static_cast<std::size_t>(offset);
    return in.data != nullptr;
}

// A handle closed twice counts once, so that it cannot make up for another
// left open.
void MemoryStorage::close_input(int handle) {
    OpenInput &in = inputs.at(static_cast<std::size_t>(handle));
    if (in.data != nullptr) {
        // The slot stays in the list, as the other handles are indexes into it; the null pointer
        // marks it closed.
        in.data = nullptr;
        --open_inputs;
    }
}

namespace {

// Some file held lies below `folder` (given with its slash at the end).
bool holds_below(const std::map<std::string, std::string> &files, const std::string &folder) {
    // Names that begin with the folder sort together from this point, so looking at the first one
    // is enough: for "a/" it may be "a/b", while "a.txt" sorts before it.
    const auto it = files.lower_bound(folder);
    return it != files.end() && it->first.compare(0, folder.size(), folder) == 0;
}

} // namespace

// An empty answer means that nothing here stands in the way. The order matters: a locked or
// special name is told as such even when no file has it.
std::string MemoryStorage::open_failure(const char *path) {
    const std::string name = path;
    if (locked.count(name) != 0) {
        return "not allowed";
    }
    if (special.count(name) != 0) {
        return "not a regular file";
    }
    if (files.count(name) != 0) {
        return "";
    }
    if (holds_below(files, name + "/")) {
        return "a folder";
    }
    const std::size_t slash = name.rfind('/');
    // For "x/y" the folder is "x/": with no file held below it, the folder itself is reported as
    // absent.
    return slash != std::string::npos && !holds_below(files, name.substr(0, slash + 1))
               ? "no such folder"
               : "no such file";
}

bool MemoryStorage::stamp_input(int handle, InputStamp *stamp) {
    const OpenInput &in = inputs.at(static_cast<std::size_t>(handle));
    if (!stamps || in.data == nullptr || in.name == nullptr) {
        return false;
    }
    const auto change = changes.find(*in.name);
    stamp->size = in.data->size();
    // The change count makes a rewrite of the same size tell itself apart; a file without an entry
    // has the stamp "name:0".
    stamp->identity = *in.name + ":" + std::to_string(change == changes.end() ? 0 : change->second);
    return true;
}

bool MemoryStorage::create_output(const char *final_name) {
    refused.clear();
    if (locked.count(final_name) != 0) {
        refused = "not allowed";
    } else if (final_name[0] != '\0' && holds_below(files, std::string(final_name) + "/")) {
        refused = "a folder";
    }
    // An empty name or a limit of zero fails without a reason in refused.
    if (final_name[0] == '\0' || !refused.empty() || write_limit == 0) {
        return false;
    }
    output_open = true;
    output_name = final_name;
    output.clear();
    return true;
}

bool MemoryStorage::write_output(const unsigned char *data, std::size_t n) {
    // A write is taken whole or not at all: with a limit of 10 and 8 bytes held, 3 more are
    // refused and the 8 stay.
    if (!output_open || output.size() + n > write_limit) {
        full = output_open;
        return false;
    }
    output.append(reinterpret_cast<const char *>(data), n);
    return true;
}

// Overwrites bytes already written and cannot lengthen the output: of 10 bytes, offset 8 takes 2
// but not 3.
bool MemoryStorage::write_output_at(std::uint64_t offset, const unsigned char *data,
                                    std::size_t n) {
    // Compared so that an offset near the end of the range cannot wrap.
    if (!output_open || offset > output.size() || n > output.size() - offset) {
        return false;
    }
    std::memcpy(&output[static_cast<std::size_t>(offset)], data, n);
    return true;
}

std::size_t MemoryStorage::read_output_at(std::uint64_t offset, unsigned char *buf, std::size_t n) {
    return output_open ? read_from(output, offset, buf, n) : 0;
}

bool MemoryStorage::commit_output() {
    if (!output_open) {
        return false;
    }
    // files is untouched until publish_outputs; a second commit under the same name replaces the
    // first.
    kept[output_name] = output;
    output_open = false;
    output.clear();
    return true;
}

// Looks just in the folders that hold a kept output, so it has to be asked before publishing or
// discarding empties kept.
std::vector<OldCopy> MemoryStorage::old_copies_left() {
    std::set<std::string> folders;
    for (const auto &k : kept) {
        folders.insert(folder_prefix(k.first, "/\\"));
    }
    std::vector<OldCopy> left;
    for (const auto &f : files) {
        const std::string folder = folder_prefix(f.first, "/\\");
        if (folders.count(folder) == 0) {
            continue;
        }
        if (const auto base = old_copy_of(f.first.substr(folder.size()))) {
            // An empty base stays empty, since the folder alone would pass for a name.
            left.push_back(OldCopy{f.first, base->empty() ? "" : folder + *base});
        }
    }
    return left;
}

bool MemoryStorage::publish_outputs(std::string *failed) {
    // What each final name moved so far held, to be put back if a later
    // move fails; nothing where the name was new.
    std::map<std::string, std::optional<std::string>> before;
    std::size_t moves = 0;
    for (auto &[name, bytes] : kept) {
        // Moves count from 1, so 0 makes none fail; with 3, two names have been moved and are put
        // back.
        if (++moves == fail_publish_at) {
            for (auto &[moved, old] : before) {
                if (old) {
                    files[moved] = std::move(*old);
                } else {
                    files.erase(moved);
                }
            }
            if (failed != nullptr) {
                *failed = name;
            }
            // Cleared after the failed name is copied out, because that name is a reference into
            // kept.
            kept.clear();
            return false;
        }
        const auto was = files.find(name);
        // The old bytes are taken out before the new ones replace them, or there would be nothing
        // to put back.
        before[name] =
            was == files.end() ? std::nullopt : std::optional<std::string>(std::move(was->second));
        files[name] = std::move(bytes);
    }
    kept.clear();
    return true;
}

void MemoryStorage::discard_outputs() {
    kept.clear();
}

std::string MemoryStorage::last_failure() {
    return full ? "no space left on the device" : refused;
}

void MemoryStorage::discard_output() {
    output_open = false;
    output.clear();
}

// The name is checked but not stored: there is one scratch, and creating it again empties it.
bool MemoryStorage::create_scratch(const char *final_name) {
    if (final_name[0] == '\0' || locked.count(final_name) != 0) {
        return false;
    }
    scratch_open = true;
    ++scratches;
    scratch.clear();
    return true;
}

bool MemoryStorage::write_scratch(const unsigned char *data, std::size_t n) {
    // The limit is applied to the scratch by itself, without the output's bytes.
    if (!scratch_open || scratch.size() + n > write_limit) {
        full = scratch_open; // last_failure tells it, as of the output
        return false;
    }
    scratch.append(reinterpret_cast<const char *>(data), n);
    return true;
}

std::size_t MemoryStorage::read_scratch_at(std::uint64_t offset, unsigned char *buf,
                                           std::size_t n) {
    return scratch_open ? read_from(scratch, offset, buf, n) : 0;
}

void MemoryStorage::discard_scratch() {
    scratch_open = false;
    scratch.clear();
}

namespace {

// "./a", "x/../a" and "a" are one name.
std::string normal_name(const char *path) {
    std::vector<std::string> parts;
    std::string part;
    // The closing null is handled as a separator too, so that the last part is not lost.
    for (const char *p = path;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (part == "..") {
                // A ".." takes away the part before it, but stays when there is none: "a/../../b"
                // becomes "../b".
                if (!parts.empty() && parts.back() != "..") {
                    parts.pop_back();
                } else {
                    parts.push_back(part);
                }
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            part.clear();
            if (*p == '\0') {
                break;
            }
        } else {
            part += *p;
        }
    }
    std::string name;
    for (const std::string &p : parts) {
        name += name.empty() ? "" : "/";
        name += p;
    }
    return name;
}

} // namespace

FileIdentity MemoryStorage::identify(const char *path) {
    FileIdentity id;
    const std::string name = normal_name(path);
    // "./a" and "x/../a" reach the file "a", as on a disk.
    if (files.count(path) != 0 || files.count(name) != 0) {
        id.file = ignores_case ? ascii_lower(name) : name;
    } else if (ignores_case) {
        // Both names are normalised and folded, so "./A" finds a file held as "a". When nothing
        // matches, id.file is left as it was, while id.place is filled in regardless.
        for (const auto &f : files) {
            if (ascii_lower(normal_name(f.first.c_str())) == ascii_lower(name)) {
                id.file = ascii_lower(name);
            }
        }
    }
    id.place = name;
    id.folded = ascii_lower(name);
    id.special = is_special(path);
    return id;
}

// Case is a setting of the whole storage, so the names make no difference to the answer.
bool MemoryStorage::same_in_folder(const char *, const char *) {
    return ignores_case;
}

bool MemoryStorage::is_special(const char *path) {
    return special.count(path) != 0;
}
