// A run's files take their names all or none: a publish that fails at any
// name leaves every final name as it was and nothing of the run behind, in
// memory and on the disk; and what a killed run leaves aside is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <stdlib.h>

#include "design/memory_storage.h"
#include "design/old_copies.h"
#include "pcs_fixture.h"
#include "run_fixture.h"

namespace fs = std::filesystem;

namespace {

// Views the string's own storage, so the pointer holds only while `s` lives unchanged.
const unsigned char *bytes_of(const std::string &s) {
    return reinterpret_cast<const unsigned char *>(s.data());
}

// Runs create, write and commit in that order and stops at the first that fails. Success means the
// bytes are committed under a name of the storage's own; the final name changes only with
// publish_outputs.
bool keep(OutputFiles &out, const std::string &name, const std::string &bytes) {
    return out.create_output(name.c_str()) && out.write_output(bytes_of(bytes), bytes.size()) &&
           out.commit_output();
}

// Three answers are told apart: the name an old copy stood under, an empty name when the entry has
// no room for one, and nullopt for an entry that is no old copy.
TEST(OldCopyNames, TellTheNameTheyStoodUnder) {
    struct Case {
        std::string entry;
        std::optional<std::string> stood_for;
    };
    // The names hold dashes of their own, so "a-b-c" must come back whole and not be cut at its
    // first dash. The start alone, with nothing after it, does not count as an old copy.
    const Case cases[] = {
        {old_copy_prefix("out.pcs") + "Ab12Cd", "out.pcs"},
        {old_copy_prefix("out-2.pcs") + "Ab12Cd", "out-2.pcs"},
        {old_copy_prefix("a-b-c") + "1234x0", "a-b-c"},
        // No room for the name: an old copy all the same.
        {std::string(old_copy_start) + "Ab12Cd", ""},
        {".hoopjoin-Ab12Cd", std::nullopt},
        {"out.pcs", std::nullopt},
        {old_copy_start, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(old_copy_of(c.entry), c.stood_for) << c.entry;
    }
}

// Three final names, the second one new: the publish refused at each of
// them in turn, or not at all.
TEST(MemoryPublish, FailingAtAnyMoveLeavesEveryNameAsItWas) {
    // "b.pcs" is missing here, so undoing its move has to remove the name, while "a.pcs" and
    // "c.pcs" must get their old bytes back.
    const std::map<std::string, std::string> before = {{"a.pcs", "old a"}, {"c.pcs", "old c"}};
    const std::map<std::string, std::string> published = {
        {"a.pcs", "new a"}, {"b.pcs", "new b"}, {"c.pcs", "new c"}};
    struct Case {
        std::size_t fail_at;
        const char *failed;
    };
    // `fail_at` counts moves from 1 in the order of the names, and 0 lets them all through. With
    // 3, "a.pcs" and "b.pcs" have already moved when "c.pcs" fails, so both have to be undone.
    const Case cases[] = {{1, "a.pcs"}, {2, "b.pcs"}, {3, "c.pcs"}, {0, ""}};
    for (const Case &c : cases) {
        MemoryStorage storage;
        storage.files = before;
        storage.fail_publish_at = c.fail_at;
        for (const auto &[name, bytes] : published) {
            ASSERT_TRUE(keep(storage, name, bytes)) << name;
        }
        std::string failed;
        EXPECT_EQ(storage.publish_outputs(&failed), c.fail_at == 0) << c.fail_at;
        EXPECT_EQ(failed, c.failed) << c.fail_at;
        // Comparing the whole map also catches a stray entry, such as an old copy set aside and
        // not removed.
        EXPECT_EQ(storage.files, c.fail_at == 0 ? published : before) << c.fail_at;
        EXPECT_TRUE(storage.kept.empty()) << c.fail_at;
    }
}

TEST(MemoryPublish, ANameKeptTwiceMovesOnceWithTheNewest) {
    MemoryStorage storage;
    storage.files = {{"a.pcs", "old a"}};
    // Two moves only: a third one would fail.
    storage.fail_publish_at = 3;
    // The repeat of "a.pcs" comes after "b.pcs", so the earlier file has to be found by its name,
    // not just as the last one kept.
    ASSERT_TRUE(keep(storage, "a.pcs", "first"));
    ASSERT_TRUE(keep(storage, "b.pcs", "new b"));
    ASSERT_TRUE(keep(storage, "a.pcs", "second"));
    std::string failed;
    EXPECT_TRUE(storage.publish_outputs(&failed)) << failed;
    EXPECT_EQ(storage.files,
              (std::map<std::string, std::string>{{"a.pcs", "second"}, {"b.pcs", "new b"}}));
}

TEST(MemoryPublish, OldCopiesAreFoundOnlyInTheFoldersWrittenTo) {
    MemoryStorage storage;
    const std::string here = old_copy_prefix("out.pcs") + "Ab12Cd";
    const std::string nameless = std::string(old_copy_start) + "Ab12Cd";
    const std::string in_sub = "sub/" + old_copy_prefix("out-2.pcs") + "Ab12Cd";
    // The last two must not be found: "other/" holds a true old copy but receives no output, and
    // ".hoopjoin-Ab12Cd" lies in a folder written to but is not an old copy's name.
    storage.files = {{here, "old"},
                     {nameless, "old"},
                     {in_sub, "old"},
                     {"other/" + old_copy_prefix("x.pcs") + "Ab12Cd", "old"},
                     {".hoopjoin-Ab12Cd", "new"}};
    ASSERT_TRUE(keep(storage, "out.pcs", "new"));
    ASSERT_TRUE(keep(storage, "sub/out.pcs", "new"));
    std::vector<std::pair<std::string, std::string>> found;
    // Asked before any publish: the outputs kept so far are enough to tell which folders to look
    // in.
    for (const OldCopy &c : storage.old_copies_left()) {
        found.emplace_back(c.path, c.stood_for);
    }
    // The order counts in the comparison. The name stood for carries its folder, "sub/out-2.pcs",
    // although the entry's prefix was made from the bare "out-2.pcs".
    const std::vector<std::pair<std::string, std::string>> expected = {
        {nameless, ""}, {here, "out.pcs"}, {in_sub, "sub/out-2.pcs"}};
    EXPECT_EQ(found, expected);
}

// Three hoops, two of whose names hold files of an earlier run: whichever
// move fails, the run says which and leaves that earlier set.
TEST(RunPublish, AFailedMoveEndsTheRunWithTheEarlierSet) {
    using namespace fixture;
    // 60 by 90 mm: two of them need 120 mm side by side or 180 mm stacked, and turning one still
    // needs 150 mm, so each of the three lands in its own 100 mm hoop and its own file.
    const std::string tall =
        design({rgb(200, 0, 0)},
               {stitch(0, 0), stitch(60 * pcs::units_per_mm, 90 * pcs::units_per_mm)})
            .bytes();
    const std::map<std::string, std::string> before = {
        {"t.pcs", tall}, {"pcsout.pcs", "old 1"}, {"pcsout-3.pcs", "old 3"}};
    // The storage moves the names in their order as text.
    const char *const order[] = {"pcsout-2.pcs", "pcsout-3.pcs", "pcsout.pcs"};
    // A dash sorts before a dot, so "pcsout-2.pcs" and "pcsout-3.pcs" move before "pcsout.pcs". At
    // k = 1 nothing has moved yet; at k = 3 a new name and a replaced one have to be undone.
    for (std::size_t k = 1; k <= 3; ++k) {
        RunResult r = run_tool(before, {"--hoop=100x100", "t.pcs", "t.pcs", "t.pcs"},
                               [k](MemoryStorage &s) { s.fail_publish_at = k; });
        EXPECT_EQ(r.status, 1) << k;
        const std::string last = std::string("Cannot create file: ") + order[k - 1] + "\n";
        // Without this, a report shorter than the message would make the subtraction below wrap
        // round and substr throw.
        ASSERT_GE(r.out.size(), last.size()) << k;
        EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last) << k << r.out;
        EXPECT_EQ(r.storage.files, before) << k;
    }
}

TEST(RunPublish, OldCopiesLeftWhereTheRunWritesAreNamed) {
    using namespace fixture;
    const std::string a = design({rgb(200, 0, 0)}, {stitch(0, 0), stitch(10, 10)}).bytes();
    const std::string left = old_copy_prefix("pcsout.pcs") + "Ab12Cd";
    // No -o is given, so the run writes "pcsout.pcs", the very name the old copy stood under.
    RunResult r = run_tool({{"a.pcs", a}, {left, "old"}}, {"a.pcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, read_lines("a.pcs", 2) + summary("pcsout.pcs") +
                         "Left by a killed run: " + left +
                         " holds pcsout.pcs as it was before that run; rename it to that name to "
                         "have it back, or delete it\n");
    // The run only tells of the old copy; it neither restores nor deletes it, and its status stays
    // 0.
    EXPECT_EQ(r.file(left), "old");
}

#ifndef _WIN32

// A folder of its own below the system's temporary folder, gone with it.
struct Folder {
    std::string path;
    Folder() {
        // mkdtemp overwrites the six X's in place, so it needs a string of its own that can be
        // written to. On failure `path` stays empty, which the tests assert against before using
        // the folder.
        std::string name = (fs::temp_directory_path() / "hoopjoin-publish-XXXXXX").string();
        path = mkdtemp(name.data()) != nullptr ? name : "";
    }
    ~Folder() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // A copy would remove the same folder a second time, or while the other still uses it.
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    std::string at(const std::string &name) const { return path + "/" + name; }
    void write(const std::string &name, const std::string &bytes) const {
        std::ofstream(at(name), std::ios::binary) << bytes;
    }
    // What the name holds: its bytes, "<folder>", or "<none>".
    std::string holds(const std::string &name) const {
        // Asked first because a folder can open as a stream on POSIX systems and would then pass
        // for an empty file.
        if (fs::is_directory(at(name))) {
            return "<folder>";
        }
        std::ifstream in(at(name), std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<none>";
    }
    // The files of the tool's own names.
    std::set<std::string> own() const {
        std::set<std::string> names;
        for (const auto &e : fs::directory_iterator(path)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(".hoopjoin-", 0) == 0) {
                names.insert(name);
            }
        }
        return names;
    }
};

// Four final names, the second one new, on the disk; one is made to fail in
// each way a name can, first, second or last, between its file's commit and
// the publish.
TEST(DiskPublish, FailingAtAnyNameLeavesEveryNameAsItWas) {
    const std::vector<std::string> names = {"a.pcs", "b.pcs", "c.pcs", "d.pcs"};
    const std::map<std::string, std::string> old = {
        {"a.pcs", "old a"}, {"b.pcs", "<none>"}, {"c.pcs", "old c"}, {"d.pcs", "old d"}};
    enum class Fault { none, folder_in_its_place, its_file_removed };
    struct Case {
        std::size_t at; // of names
        Fault fault;
    };
    // Index 1 is the name with no earlier file, where undoing means removing. For Fault::none the
    // index picks no fault and only serves the messages and the last check.
    const Case cases[] = {
        {0, Fault::folder_in_its_place},
        {1, Fault::folder_in_its_place},
        {3, Fault::folder_in_its_place},
        {0, Fault::its_file_removed},
        {1, Fault::its_file_removed},
        {3, Fault::its_file_removed},
        {0, Fault::none},
    };
    for (const Case &c : cases) {
        const std::string what =
            names[c.at] + " fault " + std::to_string(static_cast<int>(c.fault));
        Folder folder;
        ASSERT_FALSE(folder.path.empty());
        for (const auto &[name, bytes] : old) {
            if (bytes != "<none>") {
                folder.write(name, bytes);
            }
        }
        Storage &disk = disk_storage();
        std::vector<std::string> temps;
        for (const std::string &name : names) {
            // The committed file's name is not known beforehand, so it is found as the one that
            // was not there before keep(). That makes temps[i] the file behind names[i].
            const std::set<std::string> had = folder.own();
            ASSERT_TRUE(keep(disk, folder.at(name), "new " + name)) << what;
            for (const std::string &temp : folder.own()) {
                if (had.count(temp) == 0) {
                    temps.push_back(temp);
                }
            }
        }
        // Exactly one new file for each name, or the indexing by `c.at` below would hit the wrong
        // one.
        ASSERT_EQ(temps.size(), names.size()) << what;
        std::map<std::string, std::string> expected = old;
        if (c.fault == Fault::folder_in_its_place) {
            // For "b.pcs" there is nothing to remove, which fs::remove reports as false without
            // throwing. The file put inside shows later that the folder was left with its
            // contents.
            fs::remove(folder.at(names[c.at]));
            fs::create_directory(folder.at(names[c.at]));
            folder.write(names[c.at] + "/inside", "x");
            expected[names[c.at]] = "<folder>";
        } else if (c.fault == Fault::its_file_removed) {
            // `expected` stays equal to `old`: with nothing left to move to this name, those
            // before it must be put back. At index 3 that is three names.
            fs::remove(folder.at(temps[c.at]));
        } else {
            for (const std::string &name : names) {
                expected[name] = "new " + name;
            }
        }
        std::string failed;
        EXPECT_EQ(disk.publish_outputs(&failed), c.fault == Fault::none) << what;
        // The failed name is reported as it was given to create_output, with its folder.
        EXPECT_EQ(failed, c.fault == Fault::none ? "" : folder.at(names[c.at])) << what;
        for (const std::string &name : names) {
            EXPECT_EQ(folder.holds(name), expected[name]) << what << ": " << name;
        }
        // Holds for success and failure alike: no committed file and no set-aside copy may remain.
        EXPECT_EQ(folder.own(), std::set<std::string>{}) << what;
        EXPECT_EQ(folder.holds(names[c.at] + "/inside"),
                  c.fault == Fault::folder_in_its_place ? "x" : "<none>")
            << what;
    }
}

TEST(DiskPublish, ANameWrittenTwiceIsKeptOnceWithTheNewest) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    folder.write("a.pcs", "old");
    Storage &disk = disk_storage();
    ASSERT_TRUE(keep(disk, folder.at("a.pcs"), "first"));
    ASSERT_EQ(folder.own().size(), 1u);
    ASSERT_TRUE(keep(disk, folder.at("a.pcs"), "second"));
    // The second commit already drops the first file, without waiting for the publish.
    EXPECT_EQ(folder.own().size(), 1u) << "the older file kept is gone";
    // Read back under its final name, the newest.
    int handle = -1;
    // Nothing is published yet, so the storage has to lead the final name to the file it keeps
    // aside.
    ASSERT_TRUE(disk.open_input(folder.at("a.pcs").c_str(), &handle));
    unsigned char buf[16];
    const std::size_t got = disk.read_input(handle, buf, sizeof buf);
    disk.close_input(handle);
    // The buffer is larger than the six bytes expected, so the count returned also shows that
    // nothing follows them.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), got), "second");
    std::string failed;
    EXPECT_TRUE(disk.publish_outputs(&failed)) << failed;
    EXPECT_EQ(folder.holds("a.pcs"), "second");
    EXPECT_EQ(folder.own(), std::set<std::string>{});
}

#endif

} // namespace
