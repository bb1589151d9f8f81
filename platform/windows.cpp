// The tool on Windows: design files and the output through the wide file
// API, the command line as UTF-16, and a UTF-8 console.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "design/old_copies.h"
#include "design/storage.h"
#include "design/text.h"
#include "platform/platform.h"

namespace {

// The first call has no buffer and only counts the UTF-16 units; the second fills them. The length
// is given, so no terminator is counted.
std::wstring wide(const std::string &utf8) {
    // MultiByteToWideChar takes a length of zero as an error, so empty text never reaches it.
    if (utf8.empty()) {
        return std::wstring();
    }
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// A length of -1 reads up to the terminator and counts it: "ab" gives n = 3 and a string of 2. A
// failure (0) and empty text (1) both return an empty string.
std::string utf8(const wchar_t *text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) {
        return std::string();
    }
    std::string out(static_cast<std::size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

bool write_all(HANDLE h, const unsigned char *data, std::size_t n) {
    while (n > 0) {
        // WriteFile counts in 32 bits, so a longer block goes out in parts of at most 1 GiB.
        DWORD part = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
        DWORD done = 0;
        // A write that succeeds but moves nothing must end the loop too, or it would never finish.
        if (!WriteFile(h, data, part, &done, nullptr) || done == 0) {
            return false;
        }
        data += done;
        n -= done;
    }
    return true;
}

// Reads at an offset and puts the file position back, so that writes go on
// where they were.
std::size_t read_at(HANDLE h, std::uint64_t offset, unsigned char *buf, std::size_t n) {
    LARGE_INTEGER to, end, was;
    to.QuadPart = static_cast<LONGLONG>(offset);
    end.QuadPart = 0;
    // A move by zero from the current position only reports it. It must be had before the second
    // move loses it.
    if (h == INVALID_HANDLE_VALUE || !SetFilePointerEx(h, end, &was, FILE_CURRENT) ||
        !SetFilePointerEx(h, to, nullptr, FILE_BEGIN)) {
        return 0;
    }
    std::size_t got = 0;
    while (got < n) {
        const DWORD part = n - got > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n - got);
        DWORD done = 0;
        // At the end of the file ReadFile succeeds with nothing read, so the caller gets a short
        // count.
        if (!ReadFile(h, buf + got, part, &done, nullptr) || done == 0) {
            break;
        }
        got += done;
    }
    // If the position cannot be put back, the read counts as failed, even though the buffer is
    // filled.
    return SetFilePointerEx(h, was, nullptr, FILE_BEGIN) ? got : 0;
}

// The unfinished output, kept where the console handler can remove it.
wchar_t pending_temp[32768];

// The complete outputs kept aside until the run puts them in place: a node
// is only ever added to the front of the list, whole.
struct KeptOutput {
    std::wstring temp, target;
    KeptOutput *next;
};
// Atomic because Windows runs the console handler on a thread of its own, beside the one that
// changes the list.
std::atomic<KeptOutput *> kept_outputs{nullptr};

// Held while a file of the run comes into being or changes its name, and
// until what the handler reads names it: the handler runs on a thread of
// its own, and waits, so that it never meets a file it cannot see.
SRWLOCK files_changing = SRWLOCK_INIT;
struct FilesChanging {
    FilesChanging() { AcquireSRWLockExclusive(&files_changing); }
    ~FilesChanging() { ReleaseSRWLockExclusive(&files_changing); }
    FilesChanging(const FilesChanging &) = delete;
    FilesChanging &operator=(const FilesChanging &) = delete;
};

BOOL WINAPI remove_pending_output(DWORD) {
    // Never let go: the run makes no file more while the process ends.
    AcquireSRWLockExclusive(&files_changing);
    if (pending_temp[0] != L'\0') {
        DeleteFileW(pending_temp);
    }
    for (KeptOutput *k = kept_outputs.load(); k != nullptr; k = k->next) {
        DeleteFileW(k->temp.c_str());
    }
    return FALSE; // and let the default handler end the process
}

bool name_taken(DWORD error) {
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

// Keeps the earlier file at `target` aside in its folder under a name of
// the tool's own, *old, which tells the name it stood under where there is
// room: a second link where the file system has them, so that the final
// name is never missing; else the file is moved there.
bool keep_old(const std::wstring &target, std::wstring *old, bool *linked) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    const std::size_t cut = target.find_last_of(L"\\/:");
    const std::wstring folder = cut == std::wstring::npos ? L"" : target.substr(0, cut + 1);
    const std::string base = utf8(target.substr(folder.size()).c_str());
    for (const std::string &start : {old_copy_prefix(base), std::string(old_copy_start)}) {
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            *old = folder + wide(start) + std::to_wstring(GetCurrentProcessId()) + L"x" +
                   std::to_wstring(attempt);
            if (CreateHardLinkW(old->c_str(), target.c_str(), nullptr)) {
                *linked = true;
                return true;
            }
            if (name_taken(GetLastError())) {
                continue;
            }
            if (MoveFileExW(target.c_str(), old->c_str(), MOVEFILE_WRITE_THROUGH)) {
                *linked = false;
                return true;
            }
            if (!name_taken(GetLastError())) {
                break; // a name too long, say: the shorter one is tried
            }
        }
    }
    old->clear();
    return false;
}

std::wstring directory_of(const std::wstring &path) {
    std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos) {
        // "C:name" lies in the current directory of drive C.
        return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : L".";
    }
    return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

// A new file of the tool's own in `dir`, named `.hoopjoin-PID`, `kind` and a
// number that no file there has; its name, shorter than `longest`, in *path.
HANDLE create_temp(const std::wstring &dir, const wchar_t *kind, DWORD attributes,
                   std::size_t longest, std::wstring *path) {
    // CREATE_NEW makes the check for a free name and the creation one step. While number 0 is
    // taken by an output kept aside, the next one gets number 1.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        *path = dir + L"\\.hoopjoin-" + std::to_wstring(GetCurrentProcessId()) + kind +
                std::to_wstring(attempt);
        // The size leaves out the terminator, so a name exactly as long as the buffer is refused
        // as well.
        if (path->size() >= longest) {
            return INVALID_HANDLE_VALUE;
        }
        HANDLE h = CreateFileW(path->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               attributes, nullptr);
        // Only a name already taken is worth another number; any other error goes back to the
        // caller at once.
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            return h;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// Access 0 asks for the file's information only, not its contents. Without the backup flag a
// folder could not be opened, and identify asks about folders too.
bool file_identity(const char *path, BY_HANDLE_FILE_INFORMATION *info) {
    HANDLE h =
        CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool ok = GetFileInformationByHandle(h, info) != 0;
    CloseHandle(h);
    return ok;
}

// Two paths to one file, such as hard links, give the same text. The colons keep the numbers
// apart, so that 1 and 23 do not read like 12 and 3.
std::string identity_of(const BY_HANDLE_FILE_INFORMATION &info) {
    return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) +
           ":" + std::to_string(info.nFileIndexLow);
}

// Why a create or an open failed, from its system error, in the report's
// words.
std::string failure_words(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "no space left on the device";
    case ERROR_FILE_NOT_FOUND:
        return "no such file";
    case ERROR_PATH_NOT_FOUND:
        return "no such folder";
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
        return "not allowed";
    case ERROR_DIRECTORY:
        return "a folder";
    default:
        return "";
    }
}

// Why `path` cannot be read, asked again: what is there, or what is
// missing on the way to it.
std::string unreadable(const char *path) {
    const std::wstring name = wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return failure_words(GetLastError());
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return "a folder";
    }
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return failure_words(GetLastError());
    }
    const bool disk = GetFileType(h) == FILE_TYPE_DISK;
    CloseHandle(h);
    return disk ? "" : "not a regular file";
}

struct WindowsStorage final : Storage {
    std::vector<HANDLE> inputs;
    HANDLE out = INVALID_HANDLE_VALUE;
    HANDLE scratch = INVALID_HANDLE_VALUE;
    std::wstring target;
    // The error of the last write that failed, for last_failure.
    DWORD failure = 0;
    void note_failure() { failure = GetLastError(); }
    // The outputs kept aside until all are complete: each final name's
    // temporary file, the newest where a name was written twice.
    std::unordered_map<std::wstring, KeptOutput *> kept_by_target;
    // The PCS forms kept for hoop files of other formats, and the inputs
    // reading one: handle -2 - k is reading k.
    std::unordered_map<std::string, std::string> records_;
    struct HeldInput {
        const std::string *bytes = nullptr;
        std::size_t at = 0;
    };
    std::vector<HeldInput> held_inputs_;
    static bool held_handle(int handle) { return handle <= -2; }
    HeldInput &held_input(int handle) {
        return held_inputs_[static_cast<std::size_t>(-2 - handle)];
    }

    bool open_records(const char *final_name, int *handle) override {
        const auto it = records_.find(final_name);
        if (it == records_.end()) {
            return open_input(final_name, handle);
        }
        std::size_t k = 0;
        while (k < held_inputs_.size() && held_inputs_[k].bytes != nullptr) {
            ++k;
        }
        if (k == held_inputs_.size()) {
            held_inputs_.emplace_back();
        }
        held_inputs_[k] = HeldInput{&it->second, 0};
        *handle = -2 - static_cast<int>(k);
        return true;
    }

    bool keep_records(const char *final_name, const unsigned char *data, std::size_t n) override {
        records_[final_name].assign(reinterpret_cast<const char *>(data), n);
        return true;
    }

    bool open_input(const char *path, int *handle) override {
        // A complete output not yet in place is read under its final name.
        std::wstring name = wide(path);
        // Found by name, not by trying every file kept.
        if (const auto it = kept_by_target.find(name); it != kept_by_target.end()) {
            name = it->second->temp;
        }
        HANDLE h = CreateFileW(
            name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            return false; // directories cannot be opened this way either
        }
        if (GetFileType(h) != FILE_TYPE_DISK) {
            CloseHandle(h);
            return false;
        }
        inputs.push_back(h);
        *handle = static_cast<int>(inputs.size() - 1);
        return true;
    }

    std::size_t read_input(int handle, unsigned char *buf, std::size_t n) override {
        if (held_handle(handle)) {
            HeldInput &in = held_input(handle);
            const std::size_t got = std::min(n, in.bytes->size() - in.at);
            std::memcpy(buf, in.bytes->data() + in.at, got);
            in.at += got;
            return got;
        }
        DWORD got = 0;
        if (!ReadFile(inputs[static_cast<std::size_t>(handle)], buf, static_cast<DWORD>(n), &got,
                      nullptr)) {
            return 0;
        }
        return got;
    }

    bool seek_input(int handle, std::uint64_t offset) override {
        if (held_handle(handle)) {
            HeldInput &in = held_input(handle);
            in.at = static_cast<std::size_t>(std::min<std::uint64_t>(offset, in.bytes->size()));
            return true;
        }
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(offset);
        return SetFilePointerEx(inputs[static_cast<std::size_t>(handle)], to, nullptr, FILE_BEGIN);
    }

    void close_input(int handle) override {
        if (held_handle(handle)) {
            held_input(handle) = HeldInput{};
            return;
        }
        CloseHandle(inputs[static_cast<std::size_t>(handle)]);
        inputs[static_cast<std::size_t>(handle)] = INVALID_HANDLE_VALUE;
        while (!inputs.empty() && inputs.back() == INVALID_HANDLE_VALUE) {
            inputs.pop_back();
        }
    }

    // A design read twice must be the same file both times: its size, its
    // volume and index, and its last write.
    bool stamp_input(int handle, InputStamp *stamp) override {
        BY_HANDLE_FILE_INFORMATION info;
        if (held_handle(handle) ||
            !GetFileInformationByHandle(inputs[static_cast<std::size_t>(handle)], &info)) {
            return false;
        }
        stamp->size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
        stamp->identity = std::to_string(info.dwVolumeSerialNumber) + ":" +
                          std::to_string(info.nFileIndexHigh) + ":" +
                          std::to_string(info.nFileIndexLow) + ":" +
                          std::to_string(info.ftLastWriteTime.dwHighDateTime) + "." +
                          std::to_string(info.ftLastWriteTime.dwLowDateTime);
        return true;
    }

    bool create_output(const char *final_name) override {
        failure = 0;
        if (final_name[0] == '\0') {
            return false;
        }
        target = wide(final_name);
        // Refuse now what opening the name for writing would refuse.
        DWORD attributes = GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
            failure = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ERROR_DIRECTORY
                                                                   : ERROR_ACCESS_DENIED;
            return false;
        }
        SetConsoleCtrlHandler(remove_pending_output, TRUE);
        FilesChanging changing;
        std::wstring temp;
        out = create_temp(directory_of(target), L"-", FILE_ATTRIBUTE_NORMAL,
                          sizeof pending_temp / sizeof pending_temp[0], &temp);
        if (out == INVALID_HANDLE_VALUE) {
            note_failure();
            // A missing file here is a missing folder: the file is new.
            failure = failure == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : failure;
            return false;
        }
        temp.copy(pending_temp, temp.size());
        pending_temp[temp.size()] = L'\0';
        return true;
    }

    bool write_output(const unsigned char *data, std::size_t n) override {
        if (out != INVALID_HANDLE_VALUE && write_all(out, data, n)) {
            return true;
        }
        note_failure();
        return false;
    }

    bool write_output_at(std::uint64_t offset, const unsigned char *data, std::size_t n) override {
        LARGE_INTEGER to, end;
        to.QuadPart = static_cast<LONGLONG>(offset);
        end.QuadPart = 0;
        LARGE_INTEGER was;
        if (out != INVALID_HANDLE_VALUE && SetFilePointerEx(out, end, &was, FILE_CURRENT) &&
            SetFilePointerEx(out, to, nullptr, FILE_BEGIN) && write_all(out, data, n) &&
            SetFilePointerEx(out, was, nullptr, FILE_BEGIN)) {
            return true;
        }
        note_failure();
        return false;
    }

    std::size_t read_output_at(std::uint64_t offset, unsigned char *buf, std::size_t n) override {
        return read_at(out, offset, buf, n);
    }

    bool create_scratch(const char *final_name) override {
        if (final_name[0] == '\0') {
            return false;
        }
        // Deleted when closed, also when the process ends in any way.
        std::wstring temp;
        // The name is not copied to pending_temp, so its length has no limit here, and the handler
        // need not know it: the system removes the file. The "-s" keeps its names apart from those
        // of outputs.
        scratch =
            create_temp(directory_of(wide(final_name)), L"-s",
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, SIZE_MAX, &temp);
        return scratch != INVALID_HANDLE_VALUE;
    }

    bool write_scratch(const unsigned char *data, std::size_t n) override {
        if (scratch != INVALID_HANDLE_VALUE && write_all(scratch, data, n)) {
            return true;
        }
        note_failure();
        return false;
    }

    std::size_t read_scratch_at(std::uint64_t offset, unsigned char *buf, std::size_t n) override {
        return read_at(scratch, offset, buf, n);
    }

    // Closing the handle is also what deletes the file. A second call does nothing.
    void discard_scratch() override {
        if (scratch != INVALID_HANDLE_VALUE) {
            CloseHandle(scratch);
            scratch = INVALID_HANDLE_VALUE;
        }
    }

    bool commit_output() override {
        if (out == INVALID_HANDLE_VALUE) {
            return false;
        }
        HANDLE h = out;
        out = INVALID_HANDLE_VALUE;
        if (!CloseHandle(h)) {
            note_failure();
            discard_output();
            return false;
        }
        FilesChanging changing;
        KeptOutput *&k = kept_by_target[target];
        if (k != nullptr) {
            // Written again: only the newest is kept, so that each final
            // name moves once; it keeps the first one's place in the order.
            DeleteFileW(k->temp.c_str());
            k->temp = pending_temp;
        } else {
            k = new KeptOutput{pending_temp, target, kept_outputs.load()};
            kept_outputs.store(k);
        }
        pending_temp[0] = L'\0';
        return true;
    }

    std::vector<OldCopy> old_copies_left() override {
        std::vector<std::wstring> folders;
        for (const auto &kept : kept_by_target) {
            const std::size_t cut = kept.first.find_last_of(L"\\/:");
            folders.push_back(cut == std::wstring::npos ? L"" : kept.first.substr(0, cut + 1));
        }
        std::sort(folders.begin(), folders.end());
        folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
        std::vector<OldCopy> left;
        for (const std::wstring &folder : folders) {
            WIN32_FIND_DATAW found;
            HANDLE search = FindFirstFileW((folder + wide(old_copy_start) + L"*").c_str(), &found);
            if (search == INVALID_HANDLE_VALUE) {
                continue;
            }
            const std::string spelt = utf8(folder.c_str());
            do {
                const auto base = old_copy_of(utf8(found.cFileName));
                if (base && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                    left.push_back(
                        OldCopy{spelt + utf8(found.cFileName), base->empty() ? "" : spelt + *base});
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        std::sort(left.begin(), left.end(),
                  [](const OldCopy &a, const OldCopy &b) { return a.path < b.path; });
        return left;
    }

    bool publish_outputs(std::string *failed) override {
        // Oldest first, as the run wrote them; the handler waits till the end.
        std::vector<KeptOutput *> all;
        for (KeptOutput *k = kept_outputs.load(); k != nullptr; k = k->next) {
            all.push_back(k);
        }
        std::reverse(all.begin(), all.end());
        FilesChanging changing;
        // Each final name changed so far, and where its earlier file waits
        // (none where the name was new), to be put back if a later one fails.
        struct Placed {
            const std::wstring *target;
            std::wstring old;
            bool linked = false;
        };
        // A plain rename refuses an existing file; this one replaces it.
        const DWORD replace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
        std::vector<Placed> placed;
        std::size_t next = 0;
        for (; next < all.size(); ++next) {
            const KeptOutput &k = *all[next];
            Placed p{&k.target, L"", false};
            if (GetFileAttributesW(k.target.c_str()) != INVALID_FILE_ATTRIBUTES &&
                !keep_old(k.target, &p.old, &p.linked)) {
                break;
            }
            if (!MoveFileExW(k.temp.c_str(), k.target.c_str(), replace)) {
                // A linked copy is a second name of what is still in place.
                if (p.linked) {
                    DeleteFileW(p.old.c_str());
                } else if (!p.old.empty()) {
                    MoveFileExW(p.old.c_str(), k.target.c_str(), MOVEFILE_WRITE_THROUGH);
                }
                break;
            }
            placed.push_back(std::move(p));
        }
        const bool ok = next == all.size();
        if (!ok) {
            if (failed != nullptr) {
                *failed = utf8(all[next]->target.c_str());
            }
            // What cannot be put back stays under its own name, which the
            // next run that writes here names.
            for (auto p = placed.rbegin(); p != placed.rend(); ++p) {
                if (p->old.empty()) {
                    DeleteFileW(p->target->c_str());
                } else {
                    MoveFileExW(p->old.c_str(), p->target->c_str(), replace);
                }
            }
            for (std::size_t k = next; k < all.size(); ++k) {
                DeleteFileW(all[k]->temp.c_str());
            }
        } else {
            for (const Placed &p : placed) {
                if (!p.old.empty()) {
                    DeleteFileW(p.old.c_str());
                }
            }
        }
        kept_outputs.store(nullptr);
        kept_by_target.clear();
        for (KeptOutput *k : all) {
            delete k;
        }
        return ok;
    }

    void discard_outputs() override {
        kept_by_target.clear();
        FilesChanging changing;
        KeptOutput *k = kept_outputs.exchange(nullptr);
        while (k != nullptr) {
            DeleteFileW(k->temp.c_str());
            KeptOutput *next = k->next;
            delete k;
            k = next;
        }
    }

    std::string last_failure() override { return failure_words(failure); }

    std::string open_failure(const char *path) override { return unreadable(path); }

    // `file` is set only for what can be opened, while `place` and `folded` need only the folder,
    // so they also identify an output not yet made. "A.pcs" and "a.pcs" in one folder differ in
    // `place` but agree in `folded`.
    FileIdentity identify(const char *path) override {
        FileIdentity id;
        BY_HANDLE_FILE_INFORMATION info;
        if (file_identity(path, &info)) {
            id.file = identity_of(info);
        }
        id.special = is_special(path);
        const std::string name = path;
        const std::size_t slash = name.find_last_of("/\\:");
        const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
        // The separator stays on: "C:\" is the root of the drive, but "C:" alone would be its
        // current directory.
        std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
        // An empty base or a dot name stands for a folder itself, not an entry in one, so it gets
        // no place. From here `info` describes the folder; the file's identity was taken above.
        if (!base.empty() && base != "." && base != ".." && file_identity(folder.c_str(), &info)) {
            id.place = identity_of(info) + "/" + base;
            id.folded = identity_of(info) + "/" + ascii_lower(base);
        }
        return id;
    }

    // Windows folders take names that differ only in case as one.
    bool same_in_folder(const char *, const char *) override { return true; }

    // A folder, or a device name such as NUL or COM1 in any folder.
    bool is_special(const char *path) override {
        const DWORD attributes = GetFileAttributesW(wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return true;
        }
        std::string base = path;
        const std::size_t slash = base.find_last_of("/\\:");
        base = ascii_lower(slash == std::string::npos ? base : base.substr(slash + 1));
        // A device name counts with an extension or spaces after it: "NUL.txt" and "nul .txt" both
        // come down to "nul".
        base = base.substr(0, base.find('.'));
        while (!base.empty() && base.back() == ' ') {
            base.pop_back();
        }
        static const char *const devices[] = {"con", "prn", "aux", "nul"};
        for (const char *d : devices) {
            if (base == d) {
                return true;
            }
        }
        // Exactly one digit from 1 to 9 may follow: "com1" is a device, "com0" and "com10" are
        // not.
        return base.size() == 4 && (base.rfind("com", 0) == 0 || base.rfind("lpt", 0) == 0) &&
               base[3] >= '1' && base[3] <= '9';
    }

    void discard_output() override {
        if (out != INVALID_HANDLE_VALUE) {
            CloseHandle(out);
            out = INVALID_HANDLE_VALUE;
        }
        FilesChanging changing;
        if (pending_temp[0] != L'\0') {
            DeleteFileW(pending_temp);
            pending_temp[0] = L'\0';
        }
    }
};

} // namespace

// Made at the first call and shared by the whole run, like the pending name and the kept list it
// works with.
Storage &disk_storage() {
    static WindowsStorage storage;
    return storage;
}

std::vector<std::string> command_line_arguments(int argc, char **argv) {
    int count = 0;
    // argv comes in the system's code page, which may lack characters of a file name, so the
    // command line is split again from its UTF-16 form. argv serves only if that fails.
    wchar_t **wargv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wargv == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
        args.push_back(utf8(wargv[i]));
    }
    // The array and its strings are one block, freed only after each argument has been copied.
    LocalFree(wargv);
    return args;
}

void prepare_console() {
    SetConsoleOutputCP(CP_UTF8);
}

bool is_help_switch(const char *arg) {
    return std::strcmp(arg, "/?") == 0;
}
