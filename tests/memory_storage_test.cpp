// The files in memory that every in-process run stands on, each side through
// its own interface alone, as the code that holds only that side sees them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "design/memory_storage.h"

namespace {

// The pointer borrows the string's own storage, so the string must outlive the call that uses it.
// A literal passed here becomes a temporary that lives to the end of the full expression, which is
// long enough for a write made in that same expression.
const unsigned char *bytes_of(const std::string &s) {
    return reinterpret_cast<const unsigned char *>(s.data());
}

// Up to n bytes as a string, by a read that returns its count.
template <class Read> std::string read_up_to(std::size_t n, Read read) {
    // One byte more than is asked for, so the buffer isn't empty even when n is 0; the read itself
    // is still told n.
    std::vector<unsigned char> buf(n + 1);
    const std::size_t got = read(buf.data(), n);
    // The returned count sets the length, so a read that yields nothing gives "". The tests below
    // see the end of a file, a closed handle and a discarded file in this way.
    return std::string(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got));
}

// Takes no offset: the place belongs to the handle, and seek_input moves it.
std::string read_input(InputFiles &files, int handle, std::size_t n) {
    return read_up_to(n, [&](unsigned char *buf, std::size_t most) {
        return files.read_input(handle, buf, most);
    });
}

// Takes no handle, as there is one current output; the offset is given on each call, unlike
// read_input.
std::string read_output(OutputFiles &out, std::uint64_t offset, std::size_t n) {
    return read_up_to(n, [&](unsigned char *buf, std::size_t most) {
        return out.read_output_at(offset, buf, most);
    });
}

// The largest offset there is. Adding any length but 0 wraps: with 1 the sum is 0, which a bounds
// check made on the sum would take for a place inside the file.
constexpr std::uint64_t far_past = std::numeric_limits<std::uint64_t>::max();

// Reads of "abcdef", written as "abcd" and "ef", each from its offset.
struct ReadBack {
    const char *name;
    std::uint64_t offset;
    // May ask for more than is left: 9 bytes from offset 4 of the six give the two that remain,
    // "ef".
    std::size_t n;
    std::string expected;
};
// The first write ends at offset 4, so 3 bytes from offset 2 take "cd" from it and "e" from the
// second. Offset 6 is the end itself.
const ReadBack read_backs[] = {
    {"from the start", 0, 3, "abc"},       {"across the two writes", 2, 3, "cde"},
    {"across the end", 4, 9, "ef"},        {"at the end", 6, 1, ""},
    {"far past the end", far_past, 1, ""},
};

TEST(MemoryInputFiles, ReadsFromWhereItWasSought) {
    struct Case {
        const char *name;
        // When false, the read starts where open_input left the handle, and offset is unused.
        bool seek;
        std::uint64_t offset;
        std::size_t n;
        std::string expected;
    };
    // The file holds 8 bytes, so offset 8 is its end. Seeking there, to 9 or to far_past must
    // still succeed; it is the read that then finds nothing.
    const Case cases[] = {
        {"from the start", false, 0, 4, "abcd"},  {"more than there is", false, 0, 99, "abcdefgh"},
        {"from within", true, 5, 2, "fg"},        {"to the end from within", true, 6, 99, "gh"},
        {"back to the start", true, 0, 3, "abc"}, {"at the end", true, 8, 1, ""},
        {"past the end", true, 9, 1, ""},         {"far past the end", true, far_past, 1, ""},
    };
    for (const Case &c : cases) {
        MemoryStorage storage;
        storage.files["a.pcs"] = "abcdefgh";
        InputFiles &files = storage;
        int handle = -1;
        ASSERT_TRUE(files.open_input("a.pcs", &handle)) << c.name;
        if (c.seek) {
            ASSERT_TRUE(files.seek_input(handle, c.offset)) << c.name;
        }
        EXPECT_EQ(read_input(files, handle, c.n), c.expected) << c.name;
        files.close_input(handle);
        // Checked in each case, so a handle still counted after its close shows up under that
        // case's name.
        EXPECT_EQ(storage.open_inputs, 0) << c.name;
    }
}

TEST(MemoryInputFiles, OpensOnlyWhatCanBeRead) {
    MemoryStorage storage;
    // The locked file is also among the files, so its refusal below comes from the lock and not
    // from its absence.
    storage.files = {{"a.pcs", "a"}, {"locked.pcs", "l"}};
    storage.locked.insert("locked.pcs");
    InputFiles &files = storage;
    int handle = -1;
    EXPECT_FALSE(files.open_input("missing.pcs", &handle));
    EXPECT_FALSE(files.open_input("locked.pcs", &handle));
    EXPECT_FALSE(files.open_input("A.pcs", &handle)); // names are as spelt
    // A refused open must not count as an open one, since its caller has no handle to close.
    EXPECT_EQ(storage.open_inputs, 0);
}

// Each handle reads its own file from its own place, and a closed one reads
// nothing; closing one twice does not pass for closing another, which would
// hide a design left open.
TEST(MemoryInputFiles, EachHandleIsItsOwn) {
    MemoryStorage storage;
    storage.files = {{"a.pcs", "aaaa"}, {"b.pcs", "bbbb"}};
    InputFiles &files = storage;
    int a = -1, b = -1;
    ASSERT_TRUE(files.open_input("a.pcs", &a));
    // Opened while the first is still open, so the two reads below would mix if handles shared a
    // place or a file.
    ASSERT_TRUE(files.open_input("b.pcs", &b));
    EXPECT_EQ(read_input(files, a, 2), "aa");
    EXPECT_EQ(read_input(files, b, 2), "bb");
    EXPECT_EQ(storage.open_inputs, 2);
    files.close_input(a);
    EXPECT_EQ(read_input(files, a, 2), "");
    // A closed handle refuses even a seek to 0, which is valid on any open file.
    EXPECT_FALSE(files.seek_input(a, 0));
    // The second close of the same handle. The count must stay at 1 for the other file; a plain
    // decrement would bring it to 0.
    files.close_input(a);
    EXPECT_EQ(storage.open_inputs, 1);
    EXPECT_EQ(read_input(files, b, 2), "bb");
    files.close_input(b);
    EXPECT_EQ(storage.open_inputs, 0);
}

TEST(MemoryOutputFiles, WritesInPlaceOnlyWithinWhatIsWritten) {
    struct Case {
        const char *name;
        std::uint64_t offset;
        std::string data;
        // What write_output_at should return. Where it is false, the output must be left wholly
        // unchanged.
        bool written;
        std::string expected;
    };
    // The output holds 6 bytes. Two at offset 4 end at 6 and fit; two at 5 would end at 7 and are
    // refused whole, not cut to the one that fits. From far_past, two bytes wrap to an end of 1,
    // which would look as if it fitted.
    const Case cases[] = {
        {"at the start", 0, "XY", true, "XYcdef"},
        {"to the end", 4, "XY", true, "abcdXY"},
        {"nothing at the end", 6, "", true, "abcdef"},
        {"across the end", 5, "XY", false, "abcdef"},
        {"past the end", 7, "X", false, "abcdef"},
        {"so far past that the end wraps", far_past, "XY", false, "abcdef"},
    };
    for (const Case &c : cases) {
        MemoryStorage storage;
        OutputFiles &out = storage;
        ASSERT_TRUE(out.create_output("out.pcs")) << c.name;
        ASSERT_TRUE(out.write_output(bytes_of("abcdef"), 6)) << c.name;
        EXPECT_EQ(out.write_output_at(c.offset, bytes_of(c.data), c.data.size()), c.written)
            << c.name;
        // Asks for far more than the 6 bytes, so that an output which had grown would show as well
        // as one with changed bytes.
        EXPECT_EQ(read_output(out, 0, 99), c.expected) << c.name;
    }
}

// The output and the scratch file, each through its own side: what is
// written is read back, and nothing of it once discarded, nor in the next.
TEST(MemoryWrittenFiles, ReadBackUntilDiscarded) {
    // One set of operations for either kind of file, so that the same steps and expectations run
    // on both.
    struct Side {
        const char *name;
        std::function<bool(MemoryStorage &)> create;
        std::function<bool(MemoryStorage &, const std::string &)> write;
        std::function<std::string(MemoryStorage &, std::uint64_t, std::size_t)> read_at;
        std::function<void(MemoryStorage &)> discard;
    };
    // Each lambda takes the interface of its side, and the MemoryStorage passed in converts to
    // that base. The calls can therefore reach no more than a holder of that interface could.
    const Side sides[] = {
        {"the output", [](OutputFiles &out) { return out.create_output("out.pcs"); },
         [](OutputFiles &out, const std::string &data) {
             return out.write_output(bytes_of(data), data.size());
         },
         [](OutputFiles &out, std::uint64_t offset, std::size_t n) {
             return read_output(out, offset, n);
         },
         [](OutputFiles &out) { out.discard_output(); }},
        {"the scratch file", [](ScratchFile &scratch) { return scratch.create_scratch("out.pcs"); },
         [](ScratchFile &scratch, const std::string &data) {
             return scratch.write_scratch(bytes_of(data), data.size());
         },
         [](ScratchFile &scratch, std::uint64_t offset, std::size_t n) {
             return read_up_to(n, [&](unsigned char *buf, std::size_t most) {
                 return scratch.read_scratch_at(offset, buf, most);
             });
         },
         [](ScratchFile &scratch) { scratch.discard_scratch(); }},
    };
    for (const Side &side : sides) {
        for (const ReadBack &c : read_backs) {
            // The checks below carry no name of their own; this adds the side and the case to
            // whatever fails in this scope.
            SCOPED_TRACE(std::string(side.name) + ", " + c.name);
            MemoryStorage storage;
            ASSERT_TRUE(side.create(storage));
            ASSERT_TRUE(side.write(storage, "abcd"));
            ASSERT_TRUE(side.write(storage, "ef"));
            EXPECT_EQ(side.read_at(storage, c.offset, c.n), c.expected);
            side.discard(storage);
            EXPECT_EQ(side.read_at(storage, c.offset, c.n), "");
            // Discarding closes the file too: a write needs a new create first.
            EXPECT_FALSE(side.write(storage, "g"));
            ASSERT_TRUE(side.create(storage));
            // The new file must start empty. Bytes left from "abcdef" would show here at the
            // offsets where they were read before.
            EXPECT_EQ(side.read_at(storage, c.offset, c.n), "");
            EXPECT_TRUE(storage.files.empty()); // never named
        }
    }
}

// A file takes its final name only when the run publishes the set; until
// then the earlier file stays, and a failed run leaves it as it was.
TEST(MemoryOutputFiles, FinalNamesChangeOnlyWhenPublished) {
    struct Case {
        const char *name;
        // Without commit the output is dropped by discard_output; without publish the whole set is
        // dropped by discard_outputs. The two choices are independent, which gives the four cases.
        bool commit, publish;
        std::string expected;
    };
    // In the last case the output is discarded before publishing, so there is nothing to put in
    // place: publishing still succeeds and the old file stays.
    const Case cases[] = {
        {"published", true, true, "new"},
        {"committed, then discarded", true, false, "old"},
        {"discarded unfinished", false, false, "old"},
        {"unfinished when published", false, true, "old"},
    };
    for (const Case &c : cases) {
        MemoryStorage storage;
        storage.files["out.pcs"] = "old";
        OutputFiles &out = storage;
        ASSERT_TRUE(out.create_output("out.pcs")) << c.name;
        ASSERT_TRUE(out.write_output(bytes_of("new"), 3)) << c.name;
        if (c.commit) {
            ASSERT_TRUE(out.commit_output()) << c.name;
            EXPECT_FALSE(out.commit_output()) << c.name; // nothing open any more
            // Kept aside, it is read under its final name.
            InputFiles &in = storage;
            int handle = -1;
            ASSERT_TRUE(in.open_input("out.pcs", &handle)) << c.name;
            EXPECT_EQ(read_input(in, handle, 9), "new") << c.name;
            in.close_input(handle);
        } else {
            out.discard_output();
        }
        // Committing alone must not touch the stored file, even though opening the name has just
        // read "new". This has to be checked before the publish or discard below.
        EXPECT_EQ(storage.files["out.pcs"], "old") << c.name;
        if (c.publish) {
            std::string failed;
            EXPECT_TRUE(out.publish_outputs(&failed)) << c.name;
        } else {
            out.discard_outputs();
        }
        EXPECT_EQ(storage.files["out.pcs"], c.expected) << c.name;
        // Either way of ending the set must empty what was kept aside, or a later publish could
        // bring it out.
        EXPECT_TRUE(storage.kept.empty()) << c.name;
    }
}

TEST(MemoryOutputFiles, AWritePastTheLimitFailsAsOnAFullDisk) {
    MemoryStorage storage;
    // The limit counts what is written in all, not each write: "abc" takes 3 of the 4 bytes, so
    // "de" would reach 5 and fails though it is shorter than the limit.
    storage.write_limit = 4;
    OutputFiles &out = storage;
    ASSERT_TRUE(out.create_output("out.pcs"));
    EXPECT_TRUE(out.write_output(bytes_of("abc"), 3));
    EXPECT_EQ(out.last_failure(), "");
    EXPECT_FALSE(out.write_output(bytes_of("de"), 2));
    EXPECT_EQ(out.last_failure(), "no space left on the device");
    EXPECT_FALSE(out.create_output("")); // a name is needed
    storage.locked.insert("locked.pcs");
    EXPECT_FALSE(out.create_output("locked.pcs"));
}

TEST(MemoryScratchFile, FailsWhereADiskWould) {
    MemoryStorage storage;
    storage.locked.insert("locked.pcs");
    storage.write_limit = 2;
    ScratchFile &scratch = storage;
    EXPECT_FALSE(scratch.create_scratch(""));
    // The name given is that of the output the scratch file serves, and a lock on it refuses the
    // scratch file as well.
    EXPECT_FALSE(scratch.create_scratch("locked.pcs"));
    ASSERT_TRUE(scratch.create_scratch("out.pcs"));
    // A single write of 3 bytes against a limit of 2, so the very first write can fail.
    EXPECT_FALSE(scratch.write_scratch(bytes_of("abc"), 3));
    // Told where a failed write of the output is.
    EXPECT_EQ(storage.last_failure(), "no space left on the device");
}

TEST(MemoryFileIdentities, TwoNamesOfOneFileAreOne) {
    struct Case {
        const char *name;
        const char *a, *b;
        bool ignores_case;
        // Expected equality of the file, place and folded members of the two identities, in that
        // order.
        bool same_file, same_place, same_folded;
    };
    // Dots are resolved in all three members. Case is handled apart: place keeps it even where the
    // folder ignores it, folded drops it even where the folder keeps it, and file follows the
    // folder. So d/a.pcs and d/A.pcs always share folded, never place, and share file when
    // ignores_case is set.
    const Case cases[] = {
        {"one name", "d/a.pcs", "d/a.pcs", false, true, true, true},
        {"through . and ..", "d/a.pcs", "./d/../d/a.pcs", false, true, true, true},
        {"another file", "d/a.pcs", "d/b.pcs", false, false, false, false},
        {"in a folder that keeps case", "d/a.pcs", "d/A.pcs", false, false, false, true},
        {"in a folder that ignores case", "d/a.pcs", "d/A.pcs", true, true, false, true},
        {"through . and .. that ignores case", "d/a.pcs", "./D/../d/A.pcs", true, true, false,
         true},
    };
    for (const Case &c : cases) {
        MemoryStorage storage;
        storage.files = {{"d/a.pcs", "a"}, {"d/b.pcs", "b"}};
        storage.ignores_case = c.ignores_case;
        FileIdentities &ids = storage;
        const FileIdentity a = ids.identify(c.a), b = ids.identify(c.b);
        // Guards the next comparison: a name with nothing there has an empty file member, and two
        // empty ones would compare equal.
        EXPECT_FALSE(a.file.empty()) << c.name;
        EXPECT_EQ(a.file == b.file, c.same_file) << c.name;
        EXPECT_EQ(a.place == b.place, c.same_place) << c.name;
        EXPECT_EQ(a.folded == b.folded, c.same_folded) << c.name;
        // The answer is about the folder, not about the two names: it equals ignores_case for one
        // name given twice and for two different files alike.
        EXPECT_EQ(ids.same_in_folder(c.a, c.b), c.ignores_case) << c.name;
    }
}

TEST(MemoryFileIdentities, WhatANameHolds) {
    struct Case {
        const char *name;
        const char *path;
        bool exists, special;
    };
    const Case cases[] = {
        {"a design", "a.pcs", true, false},
        {"nothing", "missing.pcs", false, false},
        {"a device", "dev", true, true},
    };
    for (const Case &c : cases) {
        MemoryStorage storage;
        // The device is listed among the files too, so that it exists; the special set then marks
        // it as no regular file.
        storage.files = {{"a.pcs", "a"}, {"dev", ""}};
        storage.special.insert("dev");
        FileIdentities &ids = storage;
        const FileIdentity id = ids.identify(c.path);
        // An empty file member is how a caller learns that nothing is there.
        EXPECT_EQ(!id.file.empty(), c.exists) << c.name;
        EXPECT_EQ(id.place, c.path) << c.name; // a name with nothing there still has its place
        EXPECT_EQ(id.special, c.special) << c.name;
        // The direct question must agree with the identity, and a missing name counts as not
        // special in both.
        EXPECT_EQ(ids.is_special(c.path), c.special) << c.name;
    }
}

} // namespace
