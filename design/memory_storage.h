// Design files and an output held in memory, so that a whole run can be
// driven in-process by tests and fuzz targets.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "design/storage.h"

struct MemoryStorage : Storage {
    std::map<std::string, std::string> files;
    // Names that exist but cannot be opened for reading or written over.
    std::set<std::string> locked;
    // Names that stand for something other than a regular file, a device say.
    std::set<std::string> special;
    // Scratch files made, for a test that counts them.
    std::size_t scratches = 0;
    // Complete outputs not yet in place, by their final names.
    std::map<std::string, std::string> kept;
    // The PCS forms kept for hoop files of other formats, by their final names.
    std::map<std::string, std::string> kept_records;
    // A write past write_limit fails as on a full disk.
    bool full = false;
    // The output, or the scratch file, fails once it would grow past this
    // many bytes.
    std::size_t write_limit = static_cast<std::size_t>(-1);
    // The publish_outputs that comes to its k-th move (1 for the first)
    // fails there, as a disk that refuses a name would; 0 for none.
    std::size_t fail_publish_at = 0;
    // Names that differ only in case are one file, as on a folder that
    // ignores case.
    bool ignores_case = false;

    struct OpenInput {
        const std::string *data; // null once closed
        std::size_t pos;
        // The name of a design file, which is stamped; null for a file of
        // the run read back.
        const std::string *name = nullptr;
    };
    // Every input opened, in order, closed ones too.
    std::vector<OpenInput> inputs;
    int open_inputs = 0;

    // Each file's last change, as a test moves it on: a file whose bytes a
    // test changes and whose count it moves too is told apart as a disk
    // tells by the time of the last write; one whose count stays, by its
    // size alone.
    std::map<std::string, std::uint64_t> changes;
    // False: the storage tells nothing of an open file, not even its size.
    bool stamps = true;
    // How many times each file was opened for reading.
    std::map<std::string, int> openings;
    // Called as a file is opened for reading, with how many times it has
    // been, this one too, and as an open file is read again from an earlier
    // place: where a test changes a file between two reads of it, as
    // another program would.
    std::function<void(const std::string &path, int opening)> on_open;
    std::function<void(const std::string &path)> on_seek;

    bool scratch_open = false;
    std::string scratch;

    // Why the last create_output refused its name, for last_failure.
    std::string refused;

    bool output_open = false;
    std::string output_name;
    std::string output;

    bool open_input(const char *path, int *handle) override;
    std::size_t read_input(int handle, unsigned char *buf, std::size_t n) override;
    bool seek_input(int handle, std::uint64_t offset) override;
    void close_input(int handle) override;
    bool stamp_input(int handle, InputStamp *stamp) override;
    bool open_records(const char *final_name, int *handle) override;
    std::string open_failure(const char *path) override;
    bool create_output(const char *final_name) override;
    bool write_output(const unsigned char *data, std::size_t n) override;
    bool write_output_at(std::uint64_t offset, const unsigned char *data, std::size_t n) override;
    std::size_t read_output_at(std::uint64_t offset, unsigned char *buf, std::size_t n) override;
    bool commit_output() override;
    std::vector<OldCopy> old_copies_left() override;
    bool publish_outputs(std::string *failed) override;
    void discard_outputs() override;
    std::string last_failure() override;
    void discard_output() override;
    bool keep_records(const char *final_name, const unsigned char *data, std::size_t n) override;
    bool create_scratch(const char *final_name) override;
    bool write_scratch(const unsigned char *data, std::size_t n) override;
    std::size_t read_scratch_at(std::uint64_t offset, unsigned char *buf, std::size_t n) override;
    void discard_scratch() override;
    FileIdentity identify(const char *path) override;
    bool same_in_folder(const char *a, const char *b) override;
    bool is_special(const char *path) override;
};
