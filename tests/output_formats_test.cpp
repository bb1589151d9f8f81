// Hoop files in every format the name asks for, with every option: each
// file read back by the tool's own reader sews what the PCS file of the
// same run sews, in the same colour blocks, centred on the origin, inside
// its hoop; the further files keep the extension.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "encoder_fixture.h"
#include "pcs_fixture.h"
#include "run_fixture.h"

using namespace fixture;

namespace {

constexpr std::int32_t mm = pcs::units_per_mm;

std::string example(const char *name) {
    std::ifstream f(std::string(HOOPJOIN_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A wide design of rows in two colours, for parts.
std::string wide_design() {
    std::vector<StitchRecord> r{color(0)};
    for (int row = 0; row < 40; ++row) {
        if (row == 20) {
            r.push_back(color(1));
        }
        for (int k = 0; k <= 30; ++k) {
            const int x = (row % 2 == 0 ? k : 30 - k) * 5 * mm;
            r.push_back(stitch(x, row * 2 * mm));
        }
    }
    return design({rgb(20, 120, 200), rgb(230, 200, 20)}, r).bytes();
}

const std::map<std::string, std::string> &designs() {
    static const std::map<std::string, std::string> files = [] {
        std::map<std::string, std::string> f;
        for (const char *name : {"star.pcs", "heart.pcs", "frame.pcs", "flower.pcs", "moon.pcs",
                                 "leaf.dst", "sun.pes"}) {
            f[name] = example(name);
        }
        f["wide.pcs"] = wide_design();
        return f;
    }();
    return files;
}

// What a file sews: its stitches in order, moved so that the middle of its
// extent is the origin, and its colour changes after the first stitch.
struct Sewn {
    std::vector<std::pair<std::int32_t, std::int32_t>> stitches;
    std::size_t changes = 0;
    // Each colour block's colour, 0xRRGGBB: a file sews in its first entry
    // until a change says otherwise.
    std::vector<std::uint32_t> blocks;
    BoundingBox extent{0, 0, 0, 0};
};

// `centred`: moved so that the middle of its extent is the origin, as the
// formats place it; else as it lies.
Sewn sewn(const encoded::ReadBack &back, bool centred) {
    Sewn s;
    bool any = false, needle = false, pending = false;
    std::uint32_t colour = back.palette.empty() ? 0 : rgb_key(back.palette.front());
    for (const Record &r : back.records) {
        if (r.kind == RecordKind::colour_change) {
            pending = needle;
            colour = r.colour < back.palette.size() ? rgb_key(back.palette[r.colour]) : 0;
            continue;
        }
        if (!moves_needle(r.kind)) {
            continue;
        }
        if (pending || !needle) {
            s.blocks.push_back(colour);
        }
        s.changes += pending ? 1 : 0;
        pending = false;
        needle = true;
        const BoundingBox at{r.x, r.y, r.x, r.y};
        if (!any) {
            s.extent = at;
            any = true;
        }
        take_in(s.extent, at);
        if (r.kind == RecordKind::stitch) {
            s.stitches.emplace_back(r.x, r.y);
        }
    }
    const std::int64_t mx = centred ? (std::int64_t{s.extent.min_x} + s.extent.max_x) / 2 : 0;
    const std::int64_t my = centred ? (std::int64_t{s.extent.min_y} + s.extent.max_y) / 2 : 0;
    for (auto &[x, y] : s.stitches) {
        x = static_cast<std::int32_t>(x - mx);
        y = static_cast<std::int32_t>(y - my);
    }
    s.extent = shifted(s.extent, Offsets{-mx, -my});
    return s;
}

// Every stitch of `pcs` is sewn by `other`, in order, within half a tenth
// of a millimetre and the rounding of the middle; `other` may sew more
// stitches where a long one is split. Where not, the first one missed.
std::string missing_stitch(const Sewn &pcs, const Sewn &other) {
    constexpr std::int32_t near = 77 + 2;
    std::size_t at = 0;
    for (const auto &[x, y] : pcs.stitches) {
        while (at < other.stitches.size() && (std::abs(other.stitches[at].first - x) > near ||
                                              std::abs(other.stitches[at].second - y) > near)) {
            ++at;
        }
        if (at == other.stitches.size()) {
            return std::to_string(x) + ", " + std::to_string(y);
        }
        ++at;
    }
    return {};
}

struct FormatCase {
    const char *extension;
    const char *reads_as; // the name the reader is chosen by
};

const FormatCase formats[] = {{".pes", "x.pes"}, {".jef", "x.jef"}, {".vp3", "x.vp3"},
                              {".dst", "x.dst"}, {".exp", "x.exp"}, {".pec", "x.pec"},
                              {".PES", "x.pes"}};

struct OptionsCase {
    const char *name;
    std::vector<std::string> args;
    std::int32_t hoop_width, hoop_height; // 0: the hoop is a width only
};

const std::vector<std::string> all_designs = {"star.pcs", "heart.pcs", "frame.pcs", "flower.pcs",
                                              "moon.pcs", "leaf.dst",  "sun.pes"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string> &more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

const OptionsCase options[] = {
    {"rows", with({"-s", "3"}, all_designs), 0, 0},
    {"hoops", with({"--hoop=80x80"}, all_designs), 80 * mm, 80 * mm},
    {"sorted", with({"--hoop=120x115", "--color-sort"}, all_designs), 120 * mm, 115 * mm},
    {"turned and centred",
     with({"--hoop=100x100", "--rotate=90", "--mirror", "--center"}, all_designs), 100 * mm,
     100 * mm},
    {"arranged", with({"--hoop=100x100", "--arrange"}, all_designs), 100 * mm, 100 * mm},
    {"copies filling a hoop",
     {"--hoop=brother-4x4", "--arrange", "--copies=fill", "moon.pcs", "--copies=3", "sun.pes"},
     100 * mm,
     100 * mm},
    {"split", {"--hoop=80x80", "--split", "wide.pcs", "star.pcs"}, 80 * mm, 80 * mm},
    {"pictures", with({"--hoop=120x115", "--preview=p.svg"}, all_designs), 120 * mm, 115 * mm},
};

TEST(OutputFormats, EveryFormatSewsWhatThePcsFileSewsWithEveryOption) {
    for (const OptionsCase &o : options) {
        const RunResult pcs = run_tool(designs(), with(o.args, {"-o", "out.pcs"}));
        ASSERT_EQ(pcs.status, 0) << o.name << "\n" << pcs.out;
        for (const FormatCase &f : formats) {
            const std::string first = std::string("out") + f.extension;
            const RunResult run = run_tool(designs(), with(o.args, {"-o", first}));
            const std::string where = std::string(o.name) + ", " + first;
            ASSERT_EQ(run.status, 0) << where << "\n" << run.out;
            ASSERT_EQ(run.hoop_names.size(), pcs.hoop_names.size()) << where;
            for (std::size_t k = 0; k < pcs.hoop_names.size(); ++k) {
                const std::string name =
                    k == 0 ? first : "out-" + std::to_string(k + 1) + f.extension;
                EXPECT_EQ(run.hoop_names[k], name) << where;
                const std::string hooping = where + ", hooping " + std::to_string(k + 1);
                const encoded::ReadBack in_pcs =
                    encoded::read_back("x.pcs", pcs.file(pcs.hoop_names[k]));
                const encoded::ReadBack in_format = encoded::read_back(f.reads_as, run.file(name));
                ASSERT_TRUE(in_pcs.read && in_format.read) << hooping << "\n" << in_format.report;
                const Sewn a = sewn(in_pcs, true), b = sewn(in_format, false);
                EXPECT_EQ(missing_stitch(a, b), "") << hooping;
                EXPECT_EQ(b.changes, a.changes) << hooping;
                // VP3 holds each block's colour as it is.
                if (std::string(f.reads_as) == "x.vp3") {
                    EXPECT_EQ(b.blocks, a.blocks) << hooping;
                }
                // Centred on the origin, where the machine centres it: the
                // stitches sit where the PCS file's sit about its middle
                // (above), and the moves reach no further but for a cut's
                // few tenths of a millimetre.
                constexpr std::int64_t cut = 5 * mm / 10;
                EXPECT_LE(std::abs(std::int64_t{b.extent.min_x} + b.extent.max_x), 2 * cut)
                    << hooping;
                EXPECT_LE(std::abs(std::int64_t{b.extent.min_y} + b.extent.max_y), 2 * cut)
                    << hooping;
                if (o.hoop_height > 0) {
                    EXPECT_LE(box_width(b.extent), o.hoop_width + 2 * cut) << hooping;
                    EXPECT_LE(box_height(b.extent), o.hoop_height + 2 * cut) << hooping;
                }
            }
            // The designs named are as they were.
            for (const auto &[design, bytes] : designs()) {
                EXPECT_EQ(run.file(design), bytes) << where;
            }
        }
    }
}

// A cut before each move into the next design, where the format can cut:
// read back as a trim by the formats whose readers see one.
TEST(OutputFormats, AMoveIntoTheNextDesignIsCut) {
    const std::vector<std::string> args = {"-s", "20", "star.pcs", "heart.pcs", "moon.pcs"};
    for (const char *first : {"out.exp", "out.vp3", "out.pec", "out.pes"}) {
        const RunResult run = run_tool(designs(), with(args, {"-o", first}));
        ASSERT_EQ(run.status, 0) << run.out;
        const std::string reads_as = std::string("x") + extension_of(first).data();
        const encoded::ReadBack back = encoded::read_back(reads_as, run.file(first));
        // Cuts before a move; a file may also end with one.
        std::size_t cuts = 0;
        bool cut = false;
        for (const Record &r : back.records) {
            if (r.kind == RecordKind::trim) {
                cut = true;
            } else if (moves_needle(r.kind)) {
                cuts += cut && r.kind == RecordKind::jump ? 1 : 0;
                cut = false;
            }
        }
        EXPECT_EQ(cuts, 2u) << first;
    }
}

// The name chooses the format; one no format has is refused before any
// design is read, and nothing is written.
TEST(OutputFormats, AnExtensionNoFormatHasIsRefused) {
    for (const char *name : {"out.txt", "out.pes.bak", "dir/out.svg"}) {
        const RunResult run = run_tool(designs(), {"-o", name, "star.pcs"});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.out, "Cannot write " + std::string(name) +
                               ": a hoop file is .pcs, .pes, .jef, .vp3, .dst, .exp or .pec; "
                               "name it so with -o\n")
            << name;
        EXPECT_EQ(run.storage.files.size(), designs().size()) << name;
    }
    // Without an extension a hoop file is PCS, as it always was.
    const RunResult plain = run_tool(designs(), {"-o", "out", "star.pcs"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.file("out").substr(0, 1), "2");
}

} // namespace

namespace {

// --no-trims: no cut between designs, for machines that misread one; with a
// PCS file, which cannot cut, it is said to change nothing.
TEST(OutputFormats, NoTrimsLeavesTheCutsOut) {
    const std::vector<std::string> args = {"--no-trims", "-s", "20", "star.pcs", "heart.pcs"};
    for (const char *first : {"out.exp", "out.vp3", "out.pes"}) {
        const RunResult run = run_tool(designs(), with(args, {"-o", first}));
        ASSERT_EQ(run.status, 0) << run.out;
        const std::string reads_as = std::string("x") + extension_of(first).data();
        const encoded::ReadBack back = encoded::read_back(reads_as, run.file(first));
        bool cut_before_move = false, cut = false;
        for (const Record &r : back.records) {
            if (r.kind == RecordKind::trim) {
                cut = true;
            } else if (moves_needle(r.kind)) {
                cut_before_move = cut_before_move || (cut && r.kind == RecordKind::jump);
                cut = false;
            }
        }
        EXPECT_FALSE(cut_before_move) << first;
        EXPECT_EQ(run.out.find("--no-trims"), std::string::npos) << first;
    }
    const RunResult pcs = run_tool(designs(), with(args, {"-o", "out.pcs"}));
    EXPECT_EQ(pcs.status, 0);
    EXPECT_NE(pcs.out.find("--no-trims changes nothing: a PCS file cannot cut the thread\n"),
              std::string::npos)
        << pcs.out;
}

// A hoop of more than 16 colours: a PCS file shows the nearest entry and
// says so; a VP3 file holds every colour as the designs give it.
TEST(OutputFormats, MoreThanSixteenColoursAreKeptWhereTheFormatHoldsThem) {
    std::map<std::string, std::string> files;
    std::vector<std::string> args = {"--hoop=200x200"};
    for (int k = 0; k < 18; ++k) {
        const PaletteEntry c =
            rgb(static_cast<unsigned char>(10 * k), 200, static_cast<unsigned char>(255 - 10 * k));
        const std::string name = "c" + std::to_string(k) + ".pcs";
        files[name] = design({c}, {color(0), stitch(0, 0), stitch(5 * mm, 5 * mm)}).bytes();
        args.push_back(name);
    }
    const RunResult pcs = run_tool(files, with(args, {"-o", "out.pcs"}));
    EXPECT_NE(pcs.out.find("Too many colors\n"), std::string::npos);
    const RunResult vp3 = run_tool(files, with(args, {"-o", "out.vp3"}));
    ASSERT_EQ(vp3.status, 0) << vp3.out;
    EXPECT_EQ(vp3.out.find("Too many colors"), std::string::npos) << vp3.out;
    const encoded::ReadBack back = encoded::read_back("x.vp3", vp3.file("out.vp3"));
    ASSERT_EQ(back.palette.size(), 18u);
    for (int k = 0; k < 18; ++k) {
        EXPECT_EQ(rgb_key(back.palette[static_cast<std::size_t>(k)]),
                  (std::uint32_t{10u * k} << 16) | (200u << 8) | (255u - 10u * k))
            << k;
    }
}

} // namespace

namespace {

// A design that cuts its thread once: a row, a trim, a move of 18 mm and
// another row there.
std::string cutting_design() {
    using namespace encoded;
    std::vector<Record> records;
    for (int k = 0; k <= 4; ++k) {
        records.push_back(encoded::stitch(k * mm / 2, 0));
    }
    records.push_back(encoded::trim());
    records.push_back(encoded::jump(20 * mm, 0));
    for (int k = 0; k <= 4; ++k) {
        records.push_back(encoded::stitch(20 * mm + k * mm / 2, 0));
    }
    const std::unique_ptr<FormatEncoder> encoder = encoder_for(OutputFormat::exp);
    return encode(*encoder, facts_of(records), records);
}

// The cuts a file makes before a move: a trim, or a change of thread, at
// which the old one is cut (JEF's reader sees no trim after one).
std::size_t cuts_before_moves(const encoded::ReadBack &back) {
    std::size_t cuts = 0;
    bool cut = false, sewn = false;
    for (const Record &r : back.records) {
        if (r.kind == RecordKind::trim || (r.kind == RecordKind::colour_change && sewn)) {
            cut = true;
        } else if (moves_needle(r.kind)) {
            cuts += cut && r.kind == RecordKind::jump ? 1 : 0;
            cut = false;
            sewn = true;
        }
    }
    return cuts;
}

// A design's own trims stay where the format cuts, however the file is
// made; the sheet counts as jumps to cut only the moves no trim comes before.
TEST(OutputFormats, ADesignsOwnTrimsAreKeptWhereTheFormatCuts) {
    std::map<std::string, std::string> files = designs();
    files["cut.exp"] = cutting_design();
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::size_t cuts; // the design's own, and one into each design after the first
    };
    // Designs that jump nowhere else, so that every move is the design's
    // cut or one into a design.
    const Case cases[] = {
        {"alone", {"cut.exp"}, 1},
        {"after another design", {"-s", "5", "wide.pcs", "cut.exp"}, 2},
        {"copies", {"--hoop=130x180", "-s", "5", "--copies=2", "cut.exp"}, 3},
        // Both cuts sewn first, in their one colour, then the rows.
        {"sorted",
         {"--hoop=200x200", "-s", "5", "--color-sort", "cut.exp", "wide.pcs", "cut.exp"},
         4},
        {"turned and centred", {"--hoop=100x100", "--rotate=90", "--center", "cut.exp"}, 1},
        {"left out", {"--no-trims", "cut.exp"}, 0},
    };
    for (const Case &c : cases) {
        for (const char *first :
             {"out.pes", "out.pec", "out.jef", "out.vp3", "out.exp", "out.dst"}) {
            const std::string where = std::string(c.name) + ", " + first;
            const RunResult run = run_tool(files, with(c.args, {"-o", first, "--preview=p.svg"}));
            ASSERT_EQ(run.status, 0) << where << "\n" << run.out;
            ASSERT_EQ(run.hoop_names.size(), 1u) << where;
            const std::string reads_as = std::string("x") + extension_of(first).data();
            // A JEF reader takes any long move as a cut, written or not.
            const bool moves_read_as_cuts = c.cuts == 0 && reads_as == "x.jef";
            if (!moves_read_as_cuts) {
                EXPECT_EQ(cuts_before_moves(encoded::read_back(reads_as, run.file(first))), c.cuts)
                    << where;
            }
            EXPECT_EQ(run.out.find("left out: PCS cannot cut"), std::string::npos) << where;
            // The 18 mm move of the design is cut by the machine, unless
            // trims are left out.
            const std::string sheet = run.file("p.svg");
            const std::string jumps = c.cuts == 0 ? "Jumps to cut: 1," : "Jumps to cut: 0,";
            EXPECT_NE(sheet.find(jumps), std::string::npos) << where;
            EXPECT_NE(sheet.find("drawn dashed: not trimmed, so each is cut by hand"),
                      std::string::npos)
                << where;
        }
    }
    // A PCS file cannot cut: the trim is left out, said, and its move cut by hand.
    const RunResult pcs = run_tool(files, {"-o", "out.pcs", "--preview=p.svg", "cut.exp"});
    ASSERT_EQ(pcs.status, 0) << pcs.out;
    EXPECT_NE(pcs.out.find("1 trim left out: PCS cannot cut the thread\n"), std::string::npos)
        << pcs.out;
    EXPECT_NE(pcs.file("p.svg").find("Jumps to cut: 1,"), std::string::npos);
    EXPECT_NE(pcs.file("p.svg").find("PCS cannot trim"), std::string::npos);
}

} // namespace

namespace {

// Moves after sewing that no trim or change of thread comes before.
std::size_t uncut_moves(const encoded::ReadBack &back) {
    std::size_t uncut = 0;
    bool cut = false, sewn = false, moving = false;
    for (const Record &r : back.records) {
        if (r.kind == RecordKind::trim || r.kind == RecordKind::colour_change) {
            cut = true;
        } else if (r.kind == RecordKind::jump) {
            uncut += sewn && !moving && !cut ? 1 : 0;
            moving = true;
        } else if (r.kind == RecordKind::stitch) {
            sewn = true;
            cut = moving = false;
        }
    }
    return uncut;
}

// The rows of a design cut into parts: every move a part makes is the
// split's own (the rows themselves never jump), around a cut or to a
// cross, and the thread is cut before each, where the format cuts. (A JEF
// cut is a move of nothing, which its reader tells from a jump only before
// a long move.)
TEST(OutputFormats, ThePartsOfASplitCutTheThreadBeforeEachMoveOfTheirOwn) {
    for (const char *first : {"out.pes", "out.pec", "out.vp3", "out.exp"}) {
        const RunResult run =
            run_tool(designs(), {"--hoop=80x80", "--split", "wide.pcs", "-o", first});
        ASSERT_EQ(run.status, 0) << first << "\n" << run.out;
        ASSERT_GT(run.hoop_names.size(), 1u) << first;
        const std::string reads_as = std::string("x") + extension_of(first).data();
        std::size_t moves = 0;
        for (const std::string &name : run.hoop_names) {
            const encoded::ReadBack back = encoded::read_back(reads_as, run.file(name));
            ASSERT_TRUE(back.read) << name;
            EXPECT_EQ(uncut_moves(back), 0u) << name;
            moves += std::count_if(back.records.begin(), back.records.end(),
                                   [](const Record &r) { return r.kind == RecordKind::jump; });
        }
        EXPECT_GT(moves, 0u) << first;
    }
}

} // namespace

namespace {

// The machine's lines of a sheet: what it shows where its maker's chart
// names another thread than the one to put on.
std::vector<std::string> machine_lines(const std::string &sheet) {
    std::vector<std::string> lines;
    const std::string mark = "class=\"machine\"";
    for (std::size_t at = sheet.find(mark); at != std::string::npos;
         at = sheet.find(mark, at + 1)) {
        const std::size_t from = sheet.find('>', at) + 1;
        std::string line = sheet.substr(from, sheet.find('<', from) - from);
        // Without the marks that keep a name's direction its own.
        for (const std::string isolate : {"\xE2\x81\xA8", "\xE2\x81\xA9"}) {
            for (std::size_t k; (k = line.find(isolate)) != std::string::npos;) {
                line.erase(k, isolate.size());
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// Where the machine names each colour by its maker's chart, the sheet says
// beside the thread to put on which thread the machine will show, unless
// the design asked for that very thread; where the machine shows the
// design's colours, or none, it says nothing of it.
TEST(OutputFormats, TheSheetSaysWhichThreadTheMachineShows) {
    const struct {
        const char *first;
        std::vector<std::string> lines; // of the star's two colours, then the sun's
    } cases[] = {
        {"out.pes", {"the machine shows Brother Red", "the machine shows Brother Harvest", "Gold"}},
        {"out.pec", {"the machine shows Brother Red", "the machine shows Brother Harvest", "Gold"}},
        // Janome's chart names even the sun's Brother threads otherwise.
        {"out.jef",
         {"the machine shows Janome 244", "Cardinal Red", "the machine shows Janome 239",
          "Sunflower", "the machine shows Janome 204 Yellow", "the machine shows Janome 274",
          "Tangerine"}},
        {"out.vp3", {}},
        {"out.dst", {}},
        {"out.exp", {}},
        {"out.pcs", {}},
    };
    for (const auto &c : cases) {
        const RunResult run = run_tool(
            designs(), {"--hoop=100x100", "-o", c.first, "--preview=p.svg", "star.pcs", "sun.pes"});
        ASSERT_EQ(run.status, 0) << c.first << "\n" << run.out;
        EXPECT_EQ(machine_lines(run.file("p.svg")), c.lines) << c.first;
    }
}

} // namespace
