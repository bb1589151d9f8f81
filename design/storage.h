// Where design files come from and where the merged output goes. The tool
// uses the disk; tests and fuzz targets use files held in memory. Each side
// of a run sees only what it uses: the readers the input files, the writer
// the output files and the scratch file, the guards the files' identities.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "design/old_copies.h"

// What an open input is now, to tell whether it is still the file it was
// when the run first read it: its size, and where the system keeps them,
// which file it is and when it last changed, as one text (empty where
// nothing of them is known).
struct InputStamp {
    std::uint64_t size = 0;
    std::string identity;
    bool operator==(const InputStamp &) const = default;
};

// The design files, the thread chart and the merged files read back.
struct InputFiles {
    virtual ~InputFiles() = default;

    // Opens a readable regular file. False when the path cannot be opened or
    // names something else (a directory, a device).
    virtual bool open_input(const char *path, int *handle) = 0;
    // Reads up to n bytes; returns the count, 0 at the end of the file or on a
    // read error, so a damaged medium ends the design like a short file.
    virtual std::size_t read_input(int handle, unsigned char *buf, std::size_t n) = 0;
    virtual bool seek_input(int handle, std::uint64_t offset) = 0;
    virtual void close_input(int handle) = 0;
    // What the open input is now; false where the storage cannot tell, as
    // for a file of the run read back.
    virtual bool stamp_input(int handle, InputStamp *stamp) = 0;
    // Opens what a hoop file's picture is drawn from: the PCS form kept for
    // it (OutputFiles::keep_records) where it was written in another
    // format, else the file itself.
    virtual bool open_records(const char *final_name, int *handle) = 0;
    // Why open_input refused `path`, asked of the system again, in words the
    // report puts after "Cannot open PATH": "no such file", "no such
    // folder", "a folder", "not allowed", "not a regular file"; empty where
    // it does not tell.
    virtual std::string open_failure(const char *path) {
        (void)path;
        return {};
    }
};

// The run's hoop files and pictures, one open at a time.
struct OutputFiles {
    virtual ~OutputFiles() = default;

    // The run's one output is built aside and only takes the final name when
    // it is complete, so a failed run never leaves half a design behind.
    virtual bool create_output(const char *final_name) = 0;
    // The output just created is to be read back in this run (a merged file
    // its picture is drawn from): a storage may keep a small one at hand.
    virtual void will_read_back() {}
    virtual bool write_output(const unsigned char *data, std::size_t n) = 0;
    virtual bool write_output_at(std::uint64_t offset, const unsigned char *data,
                                 std::size_t n) = 0;
    // Reads back up to n bytes of the unfinished output; returns the count.
    virtual std::size_t read_output_at(std::uint64_t offset, unsigned char *buf, std::size_t n) = 0;
    // Closes the complete output and keeps it aside: it takes its final name
    // with every other file of the run, at publish_outputs, so that a run
    // that fails or is stopped before then leaves the earlier set as it was.
    // Until then open_input of the final name reads the file kept aside. A
    // name kept again replaces what was kept for it.
    virtual bool commit_output() = 0;
    // The earlier files that a run killed while its files took their names
    // left beside them, in the folders of the files kept aside now, by name.
    virtual std::vector<OldCopy> old_copies_left() = 0;
    // Moves every file kept aside over its final name, all or none: false,
    // with the name in *failed, when one cannot be moved, and then every
    // final name holds what it held before and nothing kept is left.
    virtual bool publish_outputs(std::string *failed) = 0;
    // Removes every file kept aside; the final names are untouched.
    virtual void discard_outputs() = 0;
    // Why the last create or write of an output or of the scratch file
    // failed, in words where the system tells ("no space left on the
    // device", "no such folder", "not allowed", "a folder"); empty
    // otherwise.
    virtual std::string last_failure() = 0;
    // Closes and removes the unfinished output; the final name is untouched.
    virtual void discard_output() = 0;
    // Keeps the PCS form of a hoop file written in another format, which
    // its picture and the sheet read (open_records), for as long as the
    // storage lasts; a second keep under one name replaces the first.
    virtual bool keep_records(const char *final_name, const unsigned char *data, std::size_t n) = 0;
};

// A scratch file beside the output, where records wait before they go out
// in another order; it has no name where the system allows it, and never
// outlives the run, however the run ends.
struct ScratchFile {
    virtual ~ScratchFile() = default;

    virtual bool create_scratch(const char *final_name) = 0;
    virtual bool write_scratch(const unsigned char *data, std::size_t n) = 0;
    virtual std::size_t read_scratch_at(std::uint64_t offset, unsigned char *buf,
                                        std::size_t n) = 0;
    virtual void discard_scratch() = 0;
};

// What tells two names of one file apart from names of two files: keys to
// compare, each empty where it cannot be known.
struct FileIdentity {
    std::string file;     // the existing file itself, however it is reached
    std::string place;    // its folder and its name as spelt
    std::string folded;   // its folder and its name with letters folded to lower case
    bool special = false; // something is there that is not a regular file
};

// Whether two names are one file, and what a name holds, so that no file of
// the run replaces a design or a device.
struct FileIdentities {
    virtual ~FileIdentities() = default;

    virtual FileIdentity identify(const char *path) = 0;
    // True when the name exists and is not a regular file (a device, a FIFO,
    // a socket, a folder), followed through links: such a thing is never
    // replaced by a file of the run.
    virtual bool is_special(const char *path) = 0;
    // For two names whose places differ only in the case of their letters:
    // true when their folder takes both spellings as one file.
    virtual bool same_in_folder(const char *a, const char *b) = 0;
};

// All four over one file system, as a run is given it: the sides share what
// they know (a file kept aside is read under its final name, a name found
// empty need not be looked at again to be created).
struct Storage : InputFiles, OutputFiles, ScratchFile, FileIdentities {};

// The real file system of the machine the tool runs on.
Storage &disk_storage();
