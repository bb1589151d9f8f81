// Runs the real hoopjoin binary in a scratch directory of its own.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace binary {

struct Result {
    int status = -1; // exit status, or 128 + signal
    std::string out; // standard output
    std::string err; // standard error
};

// The binary under test: HOOPJOIN_BINARY from the environment, else the one
// this test was built with.
std::string tool_path();

// A fresh directory below the system's temporary directory, removed again
// when the object goes.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    std::string path;
    void write(const std::string &name, const std::string &bytes) const;
    std::string read(const std::string &name) const;
    // Every regular file below the directory, by relative name, with its bytes.
    std::map<std::string, std::string> files() const;
};

struct Limits {
    long file_size = -1; // RLIMIT_FSIZE in bytes, -1 for none
    int umask = 022;
};

Result run(const std::string &dir, const std::vector<std::string> &args, Limits limits = {});

// Starts the binary, its report into out_fd or thrown away, for tests that
// signal it.
int spawn(const std::string &dir, const std::vector<std::string> &args, int out_fd = -1);
// Waits for a spawned run; its exit status, or 128 + signal.
int wait_for(int pid);

} // namespace binary
