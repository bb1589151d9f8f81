/*
 * Runs the tool as a child process inside a chosen directory and hands its exit status and output
 * back to the test. Both ways of starting it build the command with the same helpers before
 * forking. A full run then captures both output streams through pipes, reads them to their end and
 * only afterwards reaps the child, while a spawned run returns at once and leaves the reaping to a
 * later wait. The scratch directory supplies the place to run in, takes the input files and reads
 * back what the run left behind.
 */
#include "binary_runner.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace binary {

// A variable that is set but empty counts as unset. The child changes directory before it executes
// the command, so a relative path with a slash in it is resolved from the run's directory, not
// from the test's.
std::string tool_path() {
    const char *env = std::getenv("HOOPJOIN_BINARY");
    return env != nullptr && env[0] != '\0' ? env : HOOPJOIN_BUILT_BINARY;
}

ScratchDir::ScratchDir() {
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and the string holds
    // the real name afterwards.
    std::string templ = (fs::temp_directory_path() / "hoopjoin-test-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path = templ;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Give back write permission first, in case a test took it away.
    for (auto &entry : fs::recursive_directory_iterator(path, ec)) {
        // Directories are what matters here: removing a file takes write and search permission on
        // the directory that holds it, not on the file itself.
        if (entry.is_directory(ec)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    // The iterator visits what lies below the directory but not the directory itself, so that one
    // is handled separately.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

// Missing parent directories are made on the way, so writing dir/a.pcs also creates dir. An
// existing file is truncated first.
void ScratchDir::write(const std::string &name, const std::string &bytes) const {
    fs::path p = fs::path(path) / name;
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, so a test that must tell missing from
// empty has to look at files().
std::string ScratchDir::read(const std::string &name) const {
    std::ifstream f(fs::path(path) / name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Directories and FIFOs get no entry, so an empty directory made by a test does not show up in the
// map.
std::map<std::string, std::string> ScratchDir::files() const {
    std::map<std::string, std::string> result;
    for (auto &entry : fs::recursive_directory_iterator(path)) {
        if (entry.is_regular_file()) {
            std::string name = fs::relative(entry.path(), path).string();
            result[name] = read(name);
        }
    }
    return result;
}

namespace {

// Waits on both pipes at once, so that the child cannot block on one full pipe while the parent
// sits reading the other. It takes over both descriptors and closes each at its end of file.
void drain(int out_fd, int err_fd, std::string &out, std::string &err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int open_count = 2;
    char buf[65536];
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        for (int i = 0; i < 2; ++i) {
            // A finished stream has descriptor -1, which poll ignores. A hang-up may be reported
            // without POLLIN, so it must lead to a read too, which then returns 0 and ends that
            // stream.
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? out : err).append(buf, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

} // namespace

namespace {

// The value of HOOPJOIN_RUNNER goes in front as a single word. It is not split at spaces, so it
// can name a program but not carry options for it.
std::vector<std::string> command_for(const std::vector<std::string> &args) {
    std::vector<std::string> command;
    if (const char *runner = std::getenv("HOOPJOIN_RUNNER"); runner != nullptr && runner[0]) {
        command.push_back(runner);
    }
    command.push_back(tool_path());
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// The pointers lead into the strings of command, which must therefore outlive the result and stay
// unchanged until execvp. The null pointer at the end marks the end of the list.
std::vector<char *> argv_of(std::vector<std::string> &command) {
    std::vector<char *> argv;
    for (std::string &a : command) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// An exit with 1 gives 1, and a death by signal 9 gives 128 + 9 = 137.
int decode_status(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

// Standard error is not redirected, so the child writes it wherever the test does. The caller has
// to pass the returned pid to wait_for, or the ended child stays a zombie.
int spawn(const std::string &dir, const std::vector<std::string> &args, int out_fd) {
    std::vector<std::string> command = command_for(args);
    std::vector<char *> argv = argv_of(command);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_fd >= 0 ? out_fd : open("/dev/null", O_WRONLY), 1);
        if (chdir(dir.c_str()) != 0) {
            // _exit leaves without running the exit handlers or flushing the stdio buffers that
            // the child copied from the test process. Status 126 means the directory could not be
            // entered, 127 that the command could not be started.
            _exit(126);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int wait_for(int pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return decode_status(status);
}

Result run(const std::string &dir, const std::vector<std::string> &args, Limits limits) {
    std::vector<std::string> command = command_for(args);
    std::vector<char *> argv = argv_of(command);

    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[1]);
        // Set after the fork, the mask and the size limit bind the child alone, and both survive
        // the exec. A file size of 0 is a real limit; a negative one leaves the inherited limit in
        // place.
        umask(static_cast<mode_t>(limits.umask));
        if (limits.file_size >= 0) {
            rlimit rl{static_cast<rlim_t>(limits.file_size), static_cast<rlim_t>(limits.file_size)};
            setrlimit(RLIMIT_FSIZE, &rl);
        }
        if (chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent must give up its own write ends, since a pipe reports end of file only when no
    // writer is left and drain would otherwise wait forever.
    close(out_pipe[1]);
    close(err_pipe[1]);
    Result result;
    // Draining comes before waiting: a child with more output than a pipe holds would block in its
    // write and never exit.
    drain(out_pipe[0], err_pipe[0], result.out, result.err);
    result.status = wait_for(pid);
    if (const char *windows = std::getenv("HOOPJOIN_WINDOWS"); windows && windows[0] == '1') {
        // The Windows console ends its lines in CR LF.
        std::string lf;
        // Drops a CR only where an LF follows directly, so "a\r\nb\rc" becomes "a\nb\rc". Standard
        // error is left as it came.
        for (std::size_t i = 0; i < result.out.size(); ++i) {
            if (!(result.out[i] == '\r' && i + 1 < result.out.size() &&
                  result.out[i + 1] == '\n')) {
                lf += result.out[i];
            }
        }
        result.out = lf;
    }
    return result;
}

} // namespace binary
