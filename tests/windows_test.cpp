// What a Windows build must get right, run here against the native binary
// and, by make test-windows, against hoopjoin.exe under Wine.
#include <gtest/gtest.h>

#include <cstdlib>

#include "binary_runner.h"
#include "pcs_fixture.h"

using namespace fixture;

namespace {

bool testing_windows_build() {
    const char *flag = std::getenv("HOOPJOIN_WINDOWS");
    return flag != nullptr && flag[0] == '1';
}

const PaletteEntry red = rgb(200, 0, 0);

TEST(Portable, DesignBytesThatTextModeWouldChangeAreCopiedExactly) {
    // CR, LF and Ctrl-Z (end of file in text mode) in every field.
    const Design d =
        design({rgb(0x0D, 0x0A, 0x1A)}, {stitch(0, 0), stitch(0x0A0D0A0D, 0x1A0A0D1A, 0),
                                         stitch(0x1A1A0D0A, 0x0A0D1A0A, 2)});
    binary::ScratchDir dir;
    dir.write("d.pcs", d.bytes());
    binary::Result r = binary::run(dir.path, {"d.pcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, read_lines("d.pcs", 3) + summary("pcsout.pcs"));
    // The box starts at 0, 0, so the records go out as they came in.
    EXPECT_BYTES(dir.read("pcsout.pcs"), merged(d.palette, d.records));
}

TEST(Portable, FileNamesOutsideAsciiOpenAndPrintAsTyped) {
    const std::string bluete = "Bl\xC3\xBCte.pcs";      // Blüte.pcs
    const std::string flower = "\xE8\x8A\xB1.pcs";      // 花.pcs
    const std::string merged_name = "\xE5\x90\x88.pcs"; // 合.pcs
    binary::ScratchDir dir;
    dir.write(bluete, design({red}, {stitch(0, 0), stitch(3, 3)}).bytes());
    dir.write(flower, design({red}, {stitch(0, 0)}).bytes());
    binary::Result r = binary::run(dir.path, {"-o", merged_name, bluete, flower});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, read_lines(bluete, 2) + read_lines(flower, 1) + summary(merged_name));
    EXPECT_BYTES(dir.read(merged_name),
                 merged({red}, {stitch(0, 0), stitch(3, 3), stitch(3, 0, 4), stitch(3, 0)}));
}

TEST(WindowsPaths, BackslashesAndDriveLettersOpen) {
    if (!testing_windows_build()) {
        GTEST_SKIP() << "backslashes and drive letters are Windows paths";
    }
    binary::ScratchDir dir;
    dir.write("sub/a.pcs", design({red}, {stitch(0, 0), stitch(3, 3)}).bytes());
    dir.write("b.pcs", design({red}, {stitch(0, 0)}).bytes());
    // Wine shows the root of the Unix file system as drive Z.
    std::string drive_path = "Z:" + dir.path + "/b.pcs";
    for (char &c : drive_path) {
        c = c == '/' ? '\\' : c;
    }
    binary::Result r = binary::run(dir.path, {"-o", "sub\\out.pcs", "sub\\a.pcs", drive_path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              read_lines("sub\\a.pcs", 2) + read_lines(drive_path, 1) + summary("sub\\out.pcs"));
    EXPECT_BYTES(dir.read("sub/out.pcs"),
                 merged({red}, {stitch(0, 0), stitch(3, 3), stitch(3, 0, 4), stitch(3, 0)}));
    EXPECT_EQ(dir.files().size(), 3u);
}

TEST(WindowsHelp, SlashQuestionMarkAsksForHelpOnlyOnWindows) {
    binary::ScratchDir dir;
    binary::Result help = binary::run(dir.path, {"--help"});
    binary::Result slash = binary::run(dir.path, {"/?"});
    if (testing_windows_build()) {
        EXPECT_EQ(slash.status, 0);
        EXPECT_EQ(slash.out, help.out);
    } else {
        // Elsewhere it is a path like any other.
        EXPECT_EQ(slash.status, 1);
        EXPECT_EQ(slash.out, "Read file /?\nCannot open /?: no such file\n" +
                                 summary("pcsout.pcs") + usage_text);
    }
}

} // namespace
