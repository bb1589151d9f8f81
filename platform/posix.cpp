// The tool on POSIX systems: design files and the output on the file
// system, the command line and the console.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "design/old_copies.h"
#include "design/storage.h"
#include "design/text.h"
#include "platform/platform.h"

namespace {

// The unfinished output, kept where a signal handler can remove it.
char pending_temp[PATH_MAX + 32];

// The complete outputs kept aside until the run puts them in place: a list
// a node is only ever added to the front of, whole, so that the handler can
// walk it at any moment.
struct KeptOutput {
    char *temp; // as long as the name, made before the node is added
    std::string target;
    KeptOutput *next;
    ~KeptOutput() { delete[] temp; }
};
std::atomic<KeptOutput *> kept_outputs{nullptr};

extern "C" void remove_pending_output(int sig) {
    if (pending_temp[0] != '\0') {
        unlink(pending_temp);
    }
    for (KeptOutput *k = kept_outputs.load(); k != nullptr; k = k->next) {
        unlink(k->temp);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

constexpr int caught_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The handler waits while a file of the run comes into being or changes
// its name, and until what it reads names the file: it never meets one
// that it cannot see, nor a name that is another's.
struct HeldSignals {
    sigset_t was;
    HeldSignals() {
        sigset_t block;
        sigemptyset(&block);
        for (int sig : caught_signals) {
            sigaddset(&block, sig);
        }
        sigprocmask(SIG_BLOCK, &block, &was);
    }
    ~HeldSignals() { sigprocmask(SIG_SETMASK, &was, nullptr); }
    HeldSignals(const HeldSignals &) = delete;
    HeldSignals &operator=(const HeldSignals &) = delete;
};

// For a test of every moment a signal can land while the run's files come
// into being: with HOOPJOIN_SIGNAL_AT=N in the environment, the N-th of
// those moments sends the run SIGTERM. Nothing else reads the variable.
void signal_point() {
    static const long at = [] {
        const char *v = std::getenv("HOOPJOIN_SIGNAL_AT");
        return v != nullptr ? std::strtol(v, nullptr, 10) : 0L;
    }();
    static long met = 0;
    if (at > 0 && ++met == at) {
        raise(SIGTERM);
    }
}

// Once a run: the handler stays until it runs.
void watch_signals() {
    static bool watching = false;
    if (watching) {
        return;
    }
    watching = true;
    struct sigaction action {};
    action.sa_handler = remove_pending_output;
    sigemptyset(&action.sa_mask);
    for (int sig : caught_signals) {
        sigaction(sig, &action, nullptr);
    }
    // Past a file-size limit the write itself must fail, so that the run can
    // say so and clean up instead of being killed.
    signal(SIGXFSZ, SIG_IGN);
}

bool write_all(int fd, const unsigned char *data, std::size_t n) {
    while (n > 0) {
        ssize_t done = write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

// A name that is a link is written through the link, as opening it would.
std::string directory_of(const std::string &path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a name leads through links, whether or not a file is there yet: a
// link to a file the run is about to make leads to that file's name.
std::string followed(const std::string &name) {
    std::string at = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return at;
        }
        std::vector<char> to(4096);
        const ssize_t n = readlink(at.c_str(), to.data(), to.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= to.size()) {
            return at;
        }
        const std::string next(to.data(), static_cast<std::size_t>(n));
        at = next.front() == '/' ? next : directory_of(at) + "/" + next;
    }
    return at;
}

std::string resolve_target(const char *name) {
    struct stat st;
    if (lstat(name, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *real = realpath(name, nullptr)) {
            std::string resolved(real);
            std::free(real);
            return resolved;
        }
        return followed(name);
    }
    return name;
}

std::string identity_of(const struct stat &st) {
    return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
}

std::size_t read_at(int fd, std::uint64_t offset, unsigned char *buf, std::size_t n) {
    std::size_t got = 0;
    while (got < n && fd >= 0) {
        ssize_t done = pread(fd, buf + got, n - got, static_cast<off_t>(offset + got));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            break;
        }
        got += static_cast<std::size_t>(done);
    }
    return got;
}

// The Xs at the end of `name` made into a name that `make` takes: it
// returns -1 with EEXIST where a file has the name already, and is tried
// again with another. What the make that took it returned, or -1.
template <class Make> int claim_name(std::string &name, Make make) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::uint64_t state = [] {
        std::uint64_t seed = 0;
        std::FILE *f = std::fopen("/dev/urandom", "rb");
        if (f == nullptr || std::fread(&seed, sizeof seed, 1, f) != 1) {
            seed = static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull ^
                   static_cast<std::uint64_t>(time(nullptr));
        }
        if (f != nullptr) {
            std::fclose(f);
        }
        return seed | 1;
    }();
    const std::size_t n = name.size();
    if (n < 6 || name.compare(n - 6, 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        for (std::size_t k = n - 6; k < n; ++k) {
            // xorshift64*: cheap, and seeded from the system's randomness.
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            name[k] = letters[(state * 2685821657736338717ull >> 58) % (sizeof letters - 1)];
        }
        const int got = make(name.c_str());
        if (got >= 0 || errno != EEXIST) {
            return got;
        }
    }
    errno = EEXIST;
    return -1;
}

// Like mkstemp, the file created at a name no file has, for reading and
// writing, but with the permissions of a plain create of `mode` (the
// creation mask applied), so that none need be set after.
int create_new(std::string &name, mode_t mode) {
    return claim_name(name, [mode](const char *tried) {
        return open(tried, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    });
}

// Keeps the earlier file at `target` aside in its folder under a name of
// the tool's own, *old, which tells the name it stood under where there is
// room: a second link where the file system has them, so that the final
// name is never missing; else the file is moved there.
bool keep_old(const std::string &target, std::string *old, bool *linked) {
    const std::string folder = folder_prefix(target, "/");
    const std::string base = target.substr(folder.size());
    for (const std::string &start : {old_copy_prefix(base), std::string(old_copy_start)}) {
        std::string name = folder + start + "XXXXXX";
        if (claim_name(name, [&](const char *tried) { return link(target.c_str(), tried); }) == 0) {
            *old = name;
            *linked = true;
            return true;
        }
        if (errno == ENAMETOOLONG) {
            continue;
        }
        // A name claimed by an empty file, which the earlier file replaces.
        name = folder + start + "XXXXXX";
        const int fd = create_new(name, 0600);
        if (fd < 0) {
            if (errno == ENAMETOOLONG) {
                continue;
            }
            return false;
        }
        close(fd);
        if (rename(target.c_str(), name.c_str()) != 0) {
            unlink(name.c_str());
            return false;
        }
        *old = name;
        *linked = false;
        return true;
    }
    return false;
}

// Why a create or an open failed, from its errno, in the report's words.
std::string failure_words(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "no space left on the device";
    case ENOENT:
    case ENOTDIR:
        return "no such folder";
    case EACCES:
    case EPERM:
    case EROFS:
        return "not allowed";
    case EISDIR:
        return "a folder";
    default:
        return "";
    }
}

// Why `path` cannot be read, asked again: what is there, or what is
// missing on the way to it.
std::string unreadable(const char *path) {
    struct stat st;
    if (stat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return "a folder";
        }
        if (!S_ISREG(st.st_mode)) {
            return "not a regular file";
        }
        return access(path, R_OK) != 0 ? failure_words(errno) : "";
    }
    if (errno != ENOENT) {
        return failure_words(errno);
    }
    struct stat folder;
    const std::string name = path;
    const std::size_t slash = name.rfind('/');
    const std::string above = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    return stat(above.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) ? "no such file"
                                                                        : "no such folder";
}

struct DiskStorage final : Storage {
    int out_fd = -1;
    int scratch_fd = -1;
    std::string target;
    // The errno of the last write that failed, for last_failure.
    int failure = 0;
    void note_failure() { failure = errno; }
    // The outputs kept aside until all are complete: each final name's
    // temporary file, the newest where a name was written twice.
    std::unordered_map<std::string, KeptOutput *> kept_by_target;
    // The name the last look found nothing at.
    std::string absent_;
    // Each folder's identity, looked up once a run: every name in it asks.
    std::unordered_map<std::string, std::string> folders_;
    // Small outputs kept aside are also held as written, by their temporary
    // names, so that reading one back for its picture asks nothing of the
    // disk; `mirror_` is the one being written, while it is small enough.
    static constexpr std::size_t most_held_file = 16 * 1024;
    static constexpr std::size_t most_held = 64 * 1024 * 1024;
    std::unordered_map<std::string, std::string> held_;
    std::size_t held_bytes_ = 0;
    std::string mirror_;
    std::uint64_t mirrored_end_ = 0; // where write_output goes on
    bool mirroring_ = false;
    // The PCS forms kept for hoop files of other formats: small ones held
    // in memory, the rest one after another in an unnamed file.
    struct KeptRecords {
        std::string bytes;
        std::uint64_t file_at = 0, size = 0;
        bool held = false;
    };
    std::unordered_map<std::string, KeptRecords> records_;
    int records_fd = -1;
    std::uint64_t records_end_ = 0;
    // Inputs read from what is held, or from a part of the records' file:
    // handle -2 - k is reading k.
    struct HeldInput {
        const std::string *bytes = nullptr;
        std::size_t at = 0;
        // Of the records' file, where bytes is null.
        std::uint64_t file_at = 0, size = 0;
        bool open = false;
    };
    std::vector<HeldInput> held_inputs_;
    static bool held_handle(int handle) { return handle <= -2; }
    HeldInput &held_input(int handle) {
        return held_inputs_[static_cast<std::size_t>(-2 - handle)];
    }
    void mirror(std::uint64_t offset, const unsigned char *data, std::size_t n) {
        if (!mirroring_) {
            return;
        }
        if (offset + n > most_held_file) {
            mirroring_ = false;
            mirror_ = std::string();
            return;
        }
        if (offset + n > mirror_.size()) {
            mirror_.resize(static_cast<std::size_t>(offset + n));
        }
        std::memcpy(mirror_.data() + offset, data, n);
    }

    bool open_input(const char *path, int *handle) override {
        // A complete output not yet in place is read under its final name,
        // found by name, not by trying every file kept; through a link only
        // where the name is one.
        if (!kept_by_target.empty()) {
            auto it = kept_by_target.find(path);
            if (it == kept_by_target.end()) {
                const int fd =
                    open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
                if (fd >= 0 || errno != ELOOP) {
                    return fd >= 0 && regular_input(fd, handle);
                }
                it = kept_by_target.find(resolve_target(path));
            }
            if (it != kept_by_target.end()) {
                path = it->second->temp;
                if (auto held = held_.find(path); held != held_.end()) {
                    *handle = open_held(HeldInput{&held->second, 0, 0, held->second.size(), true});
                    return true;
                }
            }
        }
        // Non-blocking, so that a FIFO cannot hold the run before it is
        // refused; a regular file reads the same either way.
        const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        return fd >= 0 && regular_input(fd, handle);
    }

    int open_held(const HeldInput &in) {
        std::size_t k = 0;
        while (k < held_inputs_.size() && held_inputs_[k].open) {
            ++k;
        }
        if (k == held_inputs_.size()) {
            held_inputs_.emplace_back();
        }
        held_inputs_[k] = in;
        return -2 - static_cast<int>(k);
    }

    bool open_records(const char *final_name, int *handle) override {
        const auto it = records_.find(final_name);
        if (it == records_.end()) {
            return open_input(final_name, handle);
        }
        const KeptRecords &r = it->second;
        *handle = open_held(r.held ? HeldInput{&r.bytes, 0, 0, r.bytes.size(), true}
                                   : HeldInput{nullptr, 0, r.file_at, r.size, true});
        return true;
    }

    bool keep_records(const char *final_name, const unsigned char *data, std::size_t n) override {
        KeptRecords &r = records_[final_name];
        if (r.held) {
            held_bytes_ -= r.bytes.size();
        }
        r = KeptRecords{};
        if (n <= most_held_file && held_bytes_ + n <= most_held) {
            r.bytes.assign(reinterpret_cast<const char *>(data), n);
            r.held = true;
            held_bytes_ += n;
            return true;
        }
        if (records_fd < 0 && !open_unnamed(final_name, records_fd)) {
            note_failure();
            records_.erase(final_name);
            return false;
        }
        r.file_at = records_end_;
        r.size = n;
        if (!write_all(records_fd, data, n)) {
            note_failure();
            records_.erase(final_name);
            return false;
        }
        records_end_ += n;
        return true;
    }

    // Only a regular file is read; anything else is closed again.
    static bool regular_input(int fd, int *handle) {
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            return false;
        }
        *handle = fd;
        return true;
    }

    std::size_t read_input(int handle, unsigned char *buf, std::size_t n) override {
        if (held_handle(handle)) {
            HeldInput &in = held_input(handle);
            const std::size_t got =
                static_cast<std::size_t>(std::min<std::uint64_t>(n, in.size - in.at));
            if (in.bytes != nullptr) {
                std::memcpy(buf, in.bytes->data() + in.at, got);
            } else if (read_at(records_fd, in.file_at + in.at, buf, got) != got) {
                return 0;
            }
            in.at += got;
            return got;
        }
        for (;;) {
            ssize_t got = read(handle, buf, n);
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                return 0;
            }
        }
    }

    bool seek_input(int handle, std::uint64_t offset) override {
        if (held_handle(handle)) {
            HeldInput &in = held_input(handle);
            in.at = static_cast<std::size_t>(std::min<std::uint64_t>(offset, in.size));
            return true;
        }
        return lseek(handle, static_cast<off_t>(offset), SEEK_SET) >= 0;
    }

    void close_input(int handle) override {
        if (held_handle(handle)) {
            held_input(handle) = HeldInput{};
            return;
        }
        close(handle);
    }

    // A design read twice must be the same file both times: its size, its
    // device and inode, and its last change to the nanosecond.
    bool stamp_input(int handle, InputStamp *stamp) override {
        struct stat st;
        if (held_handle(handle) || fstat(handle, &st) != 0) {
            return false;
        }
        stamp->size = static_cast<std::uint64_t>(st.st_size);
        stamp->identity = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
                          std::to_string(st.st_mtim.tv_sec) + "." +
                          std::to_string(st.st_mtim.tv_nsec);
        return true;
    }

    bool create_output(const char *final_name) override {
        failure = 0;
        if (final_name[0] == '\0') {
            return false;
        }
        // The check just made of this name found nothing there, not even a
        // link: it need not be asked again.
        struct stat named;
        const bool exists = absent_ != final_name && lstat(final_name, &named) == 0;
        absent_.clear();
        // Through a link, as opening the name would write.
        target = exists && S_ISLNK(named.st_mode) ? resolve_target(final_name) : final_name;
        // Refuse now what opening the name for writing would refuse (a
        // directory, a read-only file), not only when the output is moved.
        int probe =
            exists ? open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
        if (probe >= 0) {
            close(probe);
        } else if (exists && errno != ENOENT) {
            note_failure();
            return false;
        }
        std::string temp = directory_of(target) + "/.hoopjoin-XXXXXX";
        if (temp.size() >= sizeof pending_temp) {
            return false;
        }
        watch_signals();
        signal_point();
        {
            HeldSignals held;
            signal_point();
            // A new file gets the permissions of a plain create; one that is
            // replaced keeps its own, as writing over it in place would.
            out_fd = create_new(temp, 0666);
            signal_point();
            if (out_fd < 0) {
                note_failure();
                return false;
            }
            std::memcpy(pending_temp, temp.c_str(), temp.size() + 1);
            signal_point();
        }
        signal_point();
        mirror_.clear();
        mirroring_ = false;
        mirrored_end_ = 0;
        struct stat old;
        if (exists && stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
            fchmod(out_fd, old.st_mode & 0777);
        }
        return true;
    }

    void will_read_back() override { mirroring_ = out_fd >= 0 && mirrored_end_ == 0; }

    bool write_output(const unsigned char *data, std::size_t n) override {
        if (out_fd >= 0 && write_all(out_fd, data, n)) {
            mirror(mirrored_end_, data, n);
            mirrored_end_ += n;
            return true;
        }
        note_failure();
        return false;
    }

    bool write_output_at(std::uint64_t offset, const unsigned char *data, std::size_t n) override {
        mirror(offset, data, n);
        while (n > 0 && out_fd >= 0) {
            ssize_t done = pwrite(out_fd, data, n, static_cast<off_t>(offset));
            if (done < 0) {
                if (errno == EINTR) {
                    continue;
                }
                note_failure();
                return false;
            }
            data += done;
            offset += static_cast<std::uint64_t>(done);
            n -= static_cast<std::size_t>(done);
        }
        return n == 0;
    }

    std::size_t read_output_at(std::uint64_t offset, unsigned char *buf, std::size_t n) override {
        return read_at(out_fd, offset, buf, n);
    }

    bool create_scratch(const char *final_name) override {
        return open_unnamed(final_name, scratch_fd);
    }

    // A file beside `final_name` that no name reaches, read and written
    // through `fd`; it goes with the run however the run ends.
    bool open_unnamed(const char *final_name, int &fd) {
        if (final_name[0] == '\0') {
            return false;
        }
        watch_signals();
#ifdef O_TMPFILE
        // A file with no name at all: even a run killed outright leaves none.
        fd = open(directory_of(resolve_target(final_name)).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC,
                  0600);
        if (fd >= 0) {
            return true;
        }
#endif
        std::string temp = directory_of(resolve_target(final_name)) + "/.hoopjoin-XXXXXX";
        // Out of the folder at once, before any signal is let in: the open
        // file is all there is.
        HeldSignals held;
        signal_point();
        fd = create_new(temp, 0600);
        signal_point();
        if (fd >= 0) {
            unlink(temp.c_str());
        }
        return fd >= 0;
    }

    bool write_scratch(const unsigned char *data, std::size_t n) override {
        if (scratch_fd >= 0 && write_all(scratch_fd, data, n)) {
            return true;
        }
        note_failure();
        return false;
    }

    std::size_t read_scratch_at(std::uint64_t offset, unsigned char *buf, std::size_t n) override {
        return read_at(scratch_fd, offset, buf, n);
    }

    void discard_scratch() override {
        if (scratch_fd >= 0) {
            close(scratch_fd);
            scratch_fd = -1;
        }
    }

    bool commit_output() override {
        if (out_fd < 0) {
            return false;
        }
        int fd = out_fd;
        out_fd = -1;
        if (close(fd) != 0) {
            note_failure();
            discard_output();
            return false;
        }
        const std::size_t length = std::strlen(pending_temp) + 1;
        char *temp = new char[length];
        std::memcpy(temp, pending_temp, length);
        signal_point();
        // The handler finds the file by the pending name or by the list.
        HeldSignals held;
        signal_point();
        KeptOutput *&k = kept_by_target[target];
        if (k != nullptr) {
            // Written again: only the newest is kept, so that each final
            // name moves once; it keeps the first one's place in the order.
            unlink(k->temp);
            if (auto was = held_.find(k->temp); was != held_.end()) {
                held_bytes_ -= was->second.size();
                held_.erase(was);
            }
            delete[] k->temp;
            k->temp = temp;
        } else {
            k = new KeptOutput{temp, target, kept_outputs.load()};
            kept_outputs.store(k);
        }
        if (mirroring_ && held_bytes_ + mirror_.size() <= most_held) {
            held_bytes_ += mirror_.size();
            held_[k->temp] = std::move(mirror_);
        }
        mirror_ = std::string();
        mirroring_ = false;
        pending_temp[0] = '\0';
        return true;
    }

    std::vector<OldCopy> old_copies_left() override {
        std::set<std::string> folders;
        for (const auto &kept : kept_by_target) {
            folders.insert(folder_prefix(kept.first, "/"));
        }
        std::vector<OldCopy> left;
        for (const std::string &folder : folders) {
            DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
            if (dir == nullptr) {
                continue;
            }
            while (const dirent *e = readdir(dir)) {
                const auto base = old_copy_of(e->d_name);
                struct stat st;
                const std::string path = folder + e->d_name;
                if (base && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                    left.push_back(OldCopy{path, base->empty() ? "" : folder + *base});
                }
            }
            closedir(dir);
        }
        std::sort(left.begin(), left.end(),
                  [](const OldCopy &a, const OldCopy &b) { return a.path < b.path; });
        return left;
    }

    bool publish_outputs(std::string *failed) override {
        // Oldest first, as the run wrote them; no signal ends the run halfway.
        std::vector<KeptOutput *> all;
        for (KeptOutput *k = kept_outputs.load(); k != nullptr; k = k->next) {
            all.push_back(k);
        }
        std::reverse(all.begin(), all.end());
        HeldSignals held;
        // Each final name changed so far, and where its earlier file waits
        // (none where the name was new), to be put back if a later one fails.
        struct Placed {
            const std::string *target;
            std::string old;
            bool linked = false;
        };
        std::vector<Placed> placed;
        std::size_t next = 0;
        for (; next < all.size(); ++next) {
            const KeptOutput &k = *all[next];
            Placed p{&k.target, "", false};
            struct stat st;
            if (lstat(k.target.c_str(), &st) == 0 && !keep_old(k.target, &p.old, &p.linked)) {
                break;
            }
            signal_point();
            if (rename(k.temp, k.target.c_str()) != 0) {
                // A linked copy is a second name of what is still in place.
                if (p.linked) {
                    unlink(p.old.c_str());
                } else if (!p.old.empty()) {
                    rename(p.old.c_str(), k.target.c_str());
                }
                break;
            }
            placed.push_back(std::move(p));
        }
        const bool ok = next == all.size();
        if (!ok) {
            if (failed != nullptr) {
                *failed = all[next]->target;
            }
            // What cannot be put back stays under its own name, which the
            // next run that writes here names.
            for (auto p = placed.rbegin(); p != placed.rend(); ++p) {
                if (p->old.empty()) {
                    unlink(p->target->c_str());
                } else {
                    rename(p->old.c_str(), p->target->c_str());
                }
            }
            for (std::size_t k = next; k < all.size(); ++k) {
                unlink(all[k]->temp);
            }
        } else {
            for (const Placed &p : placed) {
                if (!p.old.empty()) {
                    unlink(p.old.c_str());
                }
            }
        }
        kept_outputs.store(nullptr);
        kept_by_target.clear();
        held_.clear();
        held_bytes_ = 0;
        for (KeptOutput *k : all) {
            delete k;
        }
        return ok;
    }

    void discard_outputs() override {
        kept_by_target.clear();
        held_.clear();
        held_bytes_ = 0;
        // Each file is gone before the list that the handler reads lets it go.
        for (KeptOutput *k = kept_outputs.load(); k != nullptr; k = k->next) {
            unlink(k->temp);
        }
        KeptOutput *k = kept_outputs.exchange(nullptr);
        while (k != nullptr) {
            KeptOutput *next = k->next;
            delete k;
            k = next;
        }
    }

    std::string last_failure() override {
        return failure_words(failure);
    }

    std::string open_failure(const char *path) override {
        return unreadable(path);
    }

    FileIdentity identify(const char *path) override {
        FileIdentity id;
        struct stat st;
        absent_.clear();
        // Through a link to what it names; nothing at all is remembered, for
        // the output that may be made there next.
        bool link = false;
        if (lstat(path, &st) != 0) {
            if (errno == ENOENT) {
                absent_ = path;
            }
        } else if (!(link = S_ISLNK(st.st_mode)) || stat(path, &st) == 0) {
            id.file = identity_of(st);
            id.special = !S_ISREG(st.st_mode);
        }
        // A link's place is where it leads, so that a link to a file the
        // run has yet to put in place is that file.
        const std::string name = link ? followed(path) : std::string(path);
        const std::size_t slash = name.rfind('/');
        const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
        if (base.empty() || base == "." || base == "..") {
            return id;
        }
        const std::string folder = directory_of(name);
        auto known = folders_.find(folder);
        if (known == folders_.end()) {
            if (stat(folder.c_str(), &st) != 0) {
                return id;
            }
            known = folders_.emplace(folder, identity_of(st)).first;
        }
        id.place = known->second + "/" + base;
        id.folded = known->second + "/" + ascii_lower(base);
        return id;
    }

    bool is_special(const char *path) override {
        struct stat st;
        return stat(path, &st) == 0 && !S_ISREG(st.st_mode);
    }

    // A folder that keeps case lists each spelling it holds; one that
    // ignores case lists only the spelling the file was made with. A
    // spelling that finds no file while the other exists is another name on
    // a folder that keeps case.
    bool same_in_folder(const char *a, const char *b) override {
        struct stat st;
        if (stat(a, &st) != 0 && errno == ENOENT) {
            return false;
        }
        const std::string first = a, second = b;
        const auto base = [](const std::string &p) {
            const std::size_t slash = p.rfind('/');
            return slash == std::string::npos ? p : p.substr(slash + 1);
        };
        DIR *dir = opendir(directory_of(first).c_str());
        if (dir == nullptr) {
            return true;
        }
        bool has_first = false, has_second = false;
        while (const dirent *e = readdir(dir)) {
            has_first = has_first || base(first) == e->d_name;
            has_second = has_second || base(second) == e->d_name;
        }
        closedir(dir);
        return !(has_first && has_second);
    }

    void discard_output() override {
        mirror_ = std::string();
        mirroring_ = false;
        if (out_fd >= 0) {
            close(out_fd);
            out_fd = -1;
        }
        if (pending_temp[0] != '\0') {
            unlink(pending_temp);
            pending_temp[0] = '\0';
        }
    }
};

} // namespace

Storage &disk_storage() {
    static DiskStorage storage;
    return storage;
}

std::vector<std::string> command_line_arguments(int argc, char **argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void prepare_console() {}

bool is_help_switch(const char *) {
    return false;
}
