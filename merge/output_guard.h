// The check that a merged file never takes the place of a design of the
// run, nor of anything but a regular file, asked before the file is
// created and again before it takes its name. What the disk says of a name
// is asked once: the check stays good for the same name while no name was
// guarded since, since the file is written aside until it is moved.
#pragma once

#include <cstddef>
#include <string>

#include "design/storage.h"
#include "merge/guarded_names.h"

class OutputGuard {
  public:
    // `designs`: the names no merged file may take the place of; `outputs`:
    // the run's merged files so far, none of which another may be.
    OutputGuard(Storage &storage, const GuardedNames &designs, const GuardedNames &outputs)
        : storage_(storage), guarded_(designs), outputs_(outputs) {}

    // Why `name` may not be written; empty when it may.
    std::string refusal(const char *name);
    // What the disk said of the name when it was last checked.
    const FileIdentity &identity() const { return id_; }
    // A new file: the next check asks the disk again.
    void forget() { checked_ = false; }

  private:
    Storage &storage_;
    const GuardedNames &guarded_, &outputs_;
    FileIdentity id_;
    std::string name_;
    std::size_t added_ = 0, outputs_added_ = 0;
    bool checked_ = false;
};
