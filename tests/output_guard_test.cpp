// The guard of a merged file's name alone: what it refuses, and that it
// asks the disk about a name once while nothing changes.
#include <gtest/gtest.h>

#include <string>

#include "design/memory_storage.h"
#include "merge/output_guard.h"

namespace {

// Files in memory that count how often a name is looked up.
struct CountingStorage final : MemoryStorage {
    // Goes up on every call, whether the guard or guard_name makes it, so the test below compares
    // differences and not totals once it has guarded a name.
    int looks = 0;
    FileIdentity identify(const char *path) override {
        ++looks;
        return MemoryStorage::identify(path);
    }
};

// Storage, guarded names and guard are built anew for each case, so no answer remembered for one
// name can reach the next.
TEST(OutputGuard, RefusesWhatTheUserGaveAnEarlierFileOfTheRunAndAnythingButARegularFile) {
    struct Case {
        const char *name;
        const char *output;
        std::string refusal;
    };
    // An empty refusal means the name may be written. old.pcs exists but nobody guarded it, so it
    // may be replaced; hoop.pcs is guarded as an output, so its own spelling passes while
    // ./hoop.pcs is refused.
    const Case cases[] = {
        {"a new name", "out.pcs", ""},
        {"an earlier output of another run", "old.pcs", ""},
        {"a design", "star.pcs", "it is the design star.pcs named on the command line"},
        {"a design by another path", "./dir/../star.pcs",
         "it is the design star.pcs named on the command line"},
        {"the list of arguments", "list.txt",
         "it is the list of arguments list.txt named on the command line"},
        {"the list by another path", "./list.txt",
         "it is the list of arguments list.txt named on the command line"},
        {"the thread chart", "threads.csv",
         "it is the thread chart threads.csv named on the command line"},
        {"an earlier hoop file of the run by another path", "./hoop.pcs",
         "it is the hoop file hoop.pcs of this run"},
        {"an earlier hoop file of the run, written again by its name", "hoop.pcs", ""},
        {"a device", "dev", "not a regular file"},
    };
    for (const Case &c : cases) {
        MemoryStorage storage;
        storage.files = {{"star.pcs", "design"},
                         {"old.pcs", "merged"},
                         {"list.txt", "star.pcs\n"},
                         {"threads.csv", "brand,number,name,colour\n"}};
        storage.special = {"dev"};
        GuardedNames designs, outputs;
        guard_name(designs, storage, "star.pcs");
        // The last argument is the wording the refusal puts before the name; without it, as for
        // star.pcs, the refusal says "the design".
        guard_name(designs, storage, "list.txt", "the list of arguments");
        guard_name(designs, storage, "threads.csv", "the thread chart");
        guard_name(outputs, storage, "hoop.pcs");
        OutputGuard guard(storage, designs, outputs);
        EXPECT_EQ(guard.refusal(c.output), c.refusal) << c.name;
    }
}

TEST(OutputGuard, AsksTheDiskAgainOnlyWhenTheNameOrTheGuardedNamesChange) {
    CountingStorage storage;
    storage.files = {{"out.pcs", "old"}};
    GuardedNames designs, outputs;
    OutputGuard guard(storage, designs, outputs);
    EXPECT_EQ(guard.refusal("out.pcs"), "");
    EXPECT_EQ(guard.refusal("out.pcs"), "");
    EXPECT_EQ(storage.looks, 1) << "the same name, nothing guarded since";
    EXPECT_EQ(guard.identity().file, "out.pcs");

    // A design read since under another spelling of the same file.
    guard_name(designs, storage, "./out.pcs");
    // Taken after guard_name, so that any lookup made while guarding is left out and the
    // difference counts the guard's own.
    const int before = storage.looks;
    EXPECT_EQ(guard.refusal("out.pcs"), "it is the design ./out.pcs named on the command line");
    EXPECT_EQ(storage.looks, before + 1);

    // identity() follows the last name asked about: it held out.pcs above, and is empty now
    // because other.pcs does not exist.
    EXPECT_EQ(guard.refusal("other.pcs"), "");
    EXPECT_EQ(storage.looks, before + 2) << "another name";
    EXPECT_TRUE(guard.identity().file.empty()) << "other.pcs is not there";

    // Neither the name nor the guarded names change here, so without forget() the answer would be
    // the remembered one and the count would stay at before + 2.
    guard.forget();
    EXPECT_EQ(guard.refusal("other.pcs"), "");
    EXPECT_EQ(storage.looks, before + 3) << "a new file";
}

} // namespace
