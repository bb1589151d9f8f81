// A design read twice is the same design: one that another program changes
// between the reads is left out with its words, or where some of it was
// written already the run fails and leaves no file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "cli/options.h"
#include "design/storage.h"
#include "pcs_fixture.h"
#include "run_fixture.h"
#include "tools/format_writers.h"

using namespace fixture;

namespace {

constexpr std::int32_t mm = pcs::units_per_mm;

// `n` stitches in rows of 40, 0.25 mm by 0.2 mm apart, from (x0, y0): past
// 128 KiB of records (14,600 of them) a design is not held in memory and is
// read twice from its file.
Design rows_of(int n, std::int32_t x0 = 0, std::int32_t y0 = 0) {
    Design d = design({rgb(200, 0, 0)}, {color(0)});
    for (int i = 0; i < n; ++i) {
        const int row = i / 40, col = row % 2 ? 39 - i % 40 : i % 40;
        d.records.push_back(stitch(x0 + col * mm / 4, y0 + row * mm / 5));
    }
    return d;
}

// 9.75 x 80 mm: in a 100 mm hoop whole, in a 40 mm one in parts.
const int big_stitches = 16000;
Design big() {
    return rows_of(big_stitches);
}

struct Sewn {
    std::size_t stitches = 0;
    bool inside = true;
};

// What the run's hoop files sew: their stitches, and whether every record
// is inside the hoop measured from its corner.
Sewn sewn(const RunResult &r, std::int32_t width, std::int32_t height) {
    Sewn s;
    for (const auto &[name, bytes] : r.storage.files) {
        if (name.rfind("m", 0) != 0 || name.size() < 4 || name.substr(name.size() - 4) != ".pcs") {
            continue;
        }
        for (const StitchRecord &rec : needle_records(bytes)) {
            s.stitches += rec.command == pcs::command_stitch;
            s.inside = s.inside && rec.x >= 0 && rec.y >= 0 && rec.x <= width && rec.y <= height;
        }
    }
    return s;
}

std::size_t hoop_files(const RunResult &r) {
    std::size_t n = 0;
    for (const auto &[name, bytes] : r.storage.files) {
        n += name.rfind("m", 0) == 0;
    }
    return n;
}

// How a run reads big.pcs twice: in rows, once open, going back to its first
// record; arranged, opened to be measured and again to be merged; split,
// held in memory whole before any part is written.
struct Mode {
    const char *name;
    std::vector<std::string> args; // big.pcs between a.pcs and b.pcs
    std::int32_t hoop;             // square, mm
};

const Mode modes[] = {
    {"rows", {"-o", "m.pcs", "--hoop=100x100", "a.pcs", "big.pcs", "b.pcs"}, 100},
    {"arranged", {"-o", "m.pcs", "--hoop=100x100", "--arrange", "a.pcs", "big.pcs", "b.pcs"}, 100},
    {"split", {"-o", "m.pcs", "--hoop=40x40", "--split", "a.pcs", "big.pcs", "b.pcs"}, 40},
};

// What big.pcs becomes between its reads.
struct Change {
    const char *name;
    std::function<std::string()> bytes;
};

const Change changes[] = {
    {"grown", [] { return rows_of(big_stitches + 4000).bytes(); }},
    {"cut short, its count with it", [] { return rows_of(big_stitches - 1000).bytes(); }},
    // As many bytes, the second half of the stitches 9.6 m away.
    {"same size, other moves",
     [] {
         Design d = big();
         for (std::size_t i = d.records.size() / 2; i < d.records.size(); ++i) {
             d.records[i].x += 9600 * mm;
         }
         return d.bytes();
     }},
};

// Runs a mode with big.pcs changed at its first reading again: opened a
// second time, or read again from its first record. `told`: the storage
// tells the change, as a disk tells by the size and the time of the last
// write; else it tells nothing.
RunResult changed_run(const Mode &mode, const Change &change, bool told) {
    const Design a = rows_of(50), b = rows_of(60, 2 * mm, 1 * mm);
    return run_tool({{"a.pcs", a.bytes()}, {"b.pcs", b.bytes()}, {"big.pcs", big().bytes()}},
                    mode.args, [&](MemoryStorage &s) {
                        s.stamps = told;
                        const auto now = [&s, &change](const std::string &path) {
                            if (path != "big.pcs" || s.changes.count(path) != 0) {
                                return;
                            }
                            s.files[path] = change.bytes();
                            s.changes[path] = 1;
                        };
                        s.on_open = [now](const std::string &path, int opening) {
                            if (opening > 1) {
                                now(path);
                            }
                        };
                        s.on_seek = now;
                    });
}

TEST(ChangedDesign, EachModeReadsTheBigDesignTwiceAndMergesItUnchanged) {
    // The fixture itself: unchanged, big.pcs is merged whole in every mode,
    // and it is read again (so the changes below are met).
    for (const Mode &mode : modes) {
        int reads_again = 0;
        const Design a = rows_of(50), b = rows_of(60, 2 * mm, 1 * mm);
        const RunResult r = run_tool(
            {{"a.pcs", a.bytes()}, {"b.pcs", b.bytes()}, {"big.pcs", big().bytes()}}, mode.args,
            [&](MemoryStorage &s) {
                s.on_open = [&](const std::string &path, int opening) {
                    reads_again += path == "big.pcs" && opening > 1;
                };
                s.on_seek = [&](const std::string &path) { reads_again += path == "big.pcs"; };
            });
        ASSERT_EQ(r.status, 0) << mode.name << "\n" << r.out;
        EXPECT_GT(reads_again, 0) << mode.name;
        const Sewn s = sewn(r, mode.hoop * mm, mode.hoop * mm);
        // Parts add the crosses they are lined up by.
        EXPECT_GE(s.stitches, std::size_t{50 + 60 + big_stitches}) << mode.name;
        EXPECT_TRUE(s.inside) << mode.name;
        EXPECT_EQ(r.out.find("changed while it was read"), std::string::npos) << mode.name;
    }
}

TEST(ChangedDesign, ToldByTheStorageItIsLeftOutAndTheRestMerged) {
    for (const Mode &mode : modes) {
        for (const Change &change : changes) {
            const std::string what = std::string(mode.name) + ", " + change.name;
            const RunResult r = changed_run(mode, change, true);
            ASSERT_EQ(r.status, 0) << what << "\n" << r.out;
            EXPECT_NE(r.out.find("big.pcs skipped: changed while it was read\n"), std::string::npos)
                << what << "\n"
                << r.out;
            const Sewn s = sewn(r, mode.hoop * mm, mode.hoop * mm);
            EXPECT_EQ(s.stitches, 50u + 60u) << what;
            EXPECT_TRUE(s.inside) << what;
        }
    }
}

// Where the storage tells nothing, or the file changes after it was asked,
// what was read is compared: the count of records, where the reading
// ended, and each record inside the box the first pass found.
TEST(ChangedDesign, UntoldItIsFoundByWhatIsRead) {
    enum Outcome { left_out, run_failed, merged_as_first_read };
    struct Case {
        const char *mode;
        const char *change;
        Outcome outcome;
    };
    const Case cases[] = {
        // Measured, then merged: its stitches and its box are what was
        // placed, or it is left out before a record is written.
        {"arranged", "grown", left_out},
        {"arranged", "cut short, its count with it", left_out},
        {"arranged", "same size, other moves", left_out},
        // Held whole before it is written.
        {"split", "grown", merged_as_first_read},
        {"split", "cut short, its count with it", left_out},
        {"split", "same size, other moves", left_out},
        // Copied as it is read again: a difference is found with some of
        // it written, and the run cannot go on.
        {"rows", "cut short, its count with it", run_failed},
        {"rows", "same size, other moves", run_failed},
        // A PCS design read again up to the count its header gave: a file
        // grown past it is read as it was.
        {"rows", "grown", merged_as_first_read},
    };
    for (const Case &c : cases) {
        const std::string what = std::string(c.mode) + ", " + c.change;
        const Mode *mode = nullptr;
        for (const Mode &m : modes) {
            mode = std::string(m.name) == c.mode ? &m : mode;
        }
        const Change *change = nullptr;
        for (const Change &ch : changes) {
            change = std::string(ch.name) == c.change ? &ch : change;
        }
        ASSERT_TRUE(mode != nullptr && change != nullptr) << what;
        const RunResult r = changed_run(*mode, *change, false);
        const Sewn s = sewn(r, mode->hoop * mm, mode->hoop * mm);
        switch (c.outcome) {
        case left_out:
            EXPECT_EQ(r.status, 0) << what << "\n" << r.out;
            EXPECT_NE(r.out.find("big.pcs skipped: changed while it was read\n"), std::string::npos)
                << what << "\n"
                << r.out;
            EXPECT_EQ(s.stitches, 50u + 60u) << what;
            break;
        case run_failed:
            EXPECT_EQ(r.status, 1) << what << "\n" << r.out;
            EXPECT_NE(r.out.find("big.pcs changed while it was read, after some of it was "
                                 "written: no file written\n"),
                      std::string::npos)
                << what << "\n"
                << r.out;
            EXPECT_EQ(hoop_files(r), 0u) << what;
            EXPECT_TRUE(r.storage.kept.empty()) << what;
            break;
        case merged_as_first_read:
            EXPECT_EQ(r.status, 0) << what << "\n" << r.out;
            EXPECT_EQ(r.out.find("changed while it was read"), std::string::npos) << what;
            EXPECT_GE(s.stitches, std::size_t{50 + 60 + big_stitches}) << what;
            break;
        }
        EXPECT_TRUE(s.inside) << what;
    }
}

// A design of another format is read to its end, however long: grown
// between the passes, the copy meets records the first pass did not.
TEST(ChangedDesign, AGrownDstDesignIsNeverCopiedPastItsFirstPass) {
    const auto dst_rows = [](int n) {
        writers::Shape shape;
        for (int i = 0; i < n; ++i) {
            const int row = i / 40, col = row % 2 ? 39 - i % 40 : i % 40;
            shape.steps.push_back({writers::Step::stitch, col * 5, row});
        }
        return writers::dst(shape);
    };
    for (bool told : {true, false}) {
        const Design a = rows_of(50);
        const RunResult r =
            run_tool({{"a.pcs", a.bytes()}, {"big.dst", dst_rows(45000)}},
                     {"-o", "m.pcs", "--hoop=300x300", "a.pcs", "big.dst"}, [&](MemoryStorage &s) {
                         s.stamps = told;
                         s.on_seek = [&s, &dst_rows](const std::string &path) {
                             if (s.changes.count(path) == 0) {
                                 s.files[path] = dst_rows(45500);
                                 s.changes[path] = 1;
                             }
                         };
                     });
        const std::string what = told ? "told" : "not told";
        if (told) {
            EXPECT_EQ(r.status, 0) << what << "\n" << r.out;
            EXPECT_NE(r.out.find("big.dst skipped: changed while it was read\n"), std::string::npos)
                << r.out;
            EXPECT_EQ(sewn(r, 300 * mm, 300 * mm).stitches, 50u) << what;
        } else {
            EXPECT_EQ(r.status, 1) << what << "\n" << r.out;
            EXPECT_NE(r.out.find("big.dst changed while it was read"), std::string::npos) << r.out;
            EXPECT_EQ(hoop_files(r), 0u) << what;
        }
    }
}

// A copy given again after the first was merged is still the file first
// read: changed between the copies, the later ones are left out.
TEST(ChangedDesign, ACopyOfAChangedDesignIsLeftOut) {
    const Design a = rows_of(50);
    const RunResult r = run_tool(
        {{"a.pcs", a.bytes()}, {"big.pcs", big().bytes()}},
        {"-o", "m.pcs", "--hoop=300x300", "--copies=2", "big.pcs", "a.pcs"}, [](MemoryStorage &s) {
            s.on_open = [&s](const std::string &path, int opening) {
                if (path == "big.pcs" && opening == 2) {
                    s.files[path] = rows_of(big_stitches - 10).bytes();
                    s.changes[path] = 1;
                }
            };
        });
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("big.pcs skipped: changed while it was read\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(sewn(r, 300 * mm, 300 * mm).stitches, std::size_t{big_stitches + 50});
}

// The disk's own stamps of an open design: the same file opened twice is
// the same; rewritten in place at a later time, grown, or another file
// moved over its name with the same size and time, it is not.
TEST(ChangedDesign, TheDiskTellsAFileChangedFromOneLeftAlone) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("hoopjoin-stamp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "d.pcs").string(), other = (dir / "e.pcs").string();
    std::ofstream(path, std::ios::binary) << std::string(1000, 'a');
    Storage &disk = disk_storage();
    int first = -1, again = -1, moved = -1;
    ASSERT_TRUE(disk.open_input(path.c_str(), &first));
    InputStamp before, unchanged, rewritten, grown, replaced;
    ASSERT_TRUE(disk.stamp_input(first, &before));
    ASSERT_TRUE(disk.open_input(path.c_str(), &again));
    ASSERT_TRUE(disk.stamp_input(again, &unchanged));
    EXPECT_EQ(before, unchanged);
    EXPECT_EQ(before.size, 1000u);
    const auto first_time = std::filesystem::last_write_time(path);
    {
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f << std::string(1000, 'b');
    }
    // Later by a second, so that no clock's grain hides it.
    std::filesystem::last_write_time(path, first_time + std::chrono::seconds(1));
    ASSERT_TRUE(disk.stamp_input(first, &rewritten));
    EXPECT_NE(before, rewritten);
    EXPECT_EQ(rewritten.size, 1000u);
    std::ofstream(path, std::ios::binary | std::ios::app) << "more";
    ASSERT_TRUE(disk.stamp_input(first, &grown));
    EXPECT_EQ(grown.size, 1004u);
    std::ofstream(other, std::ios::binary) << std::string(1000, 'a');
    std::filesystem::last_write_time(other, first_time);
    std::filesystem::rename(other, path);
    ASSERT_TRUE(disk.open_input(path.c_str(), &moved));
    ASSERT_TRUE(disk.stamp_input(moved, &replaced));
    EXPECT_EQ(replaced.size, before.size);
    EXPECT_NE(replaced, before);
    for (int handle : {first, again, moved}) {
        disk.close_input(handle);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
