// The PCS encoder alone, through the interface the writer asks: a file
// begun, given its records, centred where asked and ended, against the
// merged file the fixture builds byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge/pcs_encoder.h"
#include "pcs_fixture.h"

using namespace fixture;

namespace {

constexpr std::int32_t mm = pcs::units_per_mm;
const PaletteEntry red = rgb(200, 0, 0), blue = rgb(0, 0, 200);

// Entries are chosen in the order given, because the records name them by index and the expected
// file lists them in that same order.
MergedPalette palette_of(const std::vector<PaletteEntry> &colours) {
    MergedPalette p;
    for (const PaletteEntry &c : colours) {
        p.choose(c, {}, 0);
    }
    return p;
}

// The size is passed along because the bytes hold zeros, at which a string built from the pointer
// alone would end.
std::string text(EncodedBytes bytes) {
    return std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

// The x of a colour change is a palette index, not a position: moved by 100, color(1) would ask
// for entry 101. Needle records do move, so stitch(10, 5, 4) shifted by {100, -50} lands at 110,
// -45.
StitchRecord moved(StitchRecord r, Offsets by) {
    if (r.command != pcs::command_colour_change) {
        r.x = static_cast<std::int32_t>(r.x + by.dx);
        r.y = static_cast<std::int32_t>(r.y + by.dy);
    }
    return r;
}

TEST(PcsEncoder, BeginRecordsEndMakeTheMergedFile) {
    struct Case {
        const char *name;
        std::int32_t hoop_width, hoop_height;
        // begin() sees the first palette and end() the second. Where blue is only in the second,
        // the header written at the start is out of date and the one from end() has to replace it.
        std::vector<PaletteEntry> at_start, at_end; // the palette when created and finished
        std::vector<StitchRecord> records;
        Offsets shift;
        unsigned char hoop;
    };
    // Five records, of which three count as stitches; the commands 4 and 2 show that a record
    // keeps its command through writing, reading back and shifting.
    const std::vector<StitchRecord> two_colours = {color(0), stitch(0, 0), stitch(10, 5, 4),
                                                   color(1), stitch(-3, 7, 2)};
    // The small hoop is expected only when a height is given and neither side is over 80 mm: one
    // unit more on either side gives the large one, and so does a height of 0, even at a width of
    // 50 mm.
    const Case cases[] = {
        {"a hoop given by its width", 168 * mm, 0, {red}, {red}, two_colours, {}, pcs::hoop_large},
        {"the small hoop", 80 * mm, 80 * mm, {red}, {red}, two_colours, {}, pcs::hoop_small},
        {"a width only, however narrow",
         50 * mm,
         0,
         {red},
         {red},
         two_colours,
         {},
         pcs::hoop_large},
        {"a unit taller than the small hoop",
         80 * mm,
         80 * mm + 1,
         {red},
         {red},
         two_colours,
         {},
         pcs::hoop_large},
        {"a unit wider than the small hoop",
         80 * mm + 1,
         80 * mm,
         {red},
         {red},
         two_colours,
         {},
         pcs::hoop_large},
        {"colours met after the file was created",
         100 * mm,
         100 * mm,
         {red},
         {red, blue},
         two_colours,
         {},
         pcs::hoop_large},
        {"centred: the needle moves, a colour change keeps its entry",
         100 * mm,
         100 * mm,
         {red, blue},
         {red, blue},
         two_colours,
         {100, -50},
         pcs::hoop_large},
        {"colour changes alone",
         100 * mm,
         100 * mm,
         {red},
         {red},
         {color(0), color(0)},
         {},
         pcs::hoop_large},
    };
    const std::vector<MergedDesign> none;
    for (const Case &c : cases) {
        PcsEncoder pcs;
        HoopEncoder &encoder = pcs;
        const MergedPalette start = palette_of(c.at_start), end = palette_of(c.at_end);
        std::string file = text(encoder.begin(HoopStart{c.hoop_width, c.hoop_height, start}));
        // The records start where the bytes of begin() stop, so this is both their offset in the
        // file and the limit for the header patched in later.
        const std::size_t header = file.size(), size = encoder.record_size();
        std::vector<StitchRecord> expected;
        for (const StitchRecord &r : c.records) {
            // Room for the largest record an encoder may write; only the first record_size() bytes
            // are kept.
            unsigned char bytes[HoopEncoder::record_room];
            encoder.record(r, bytes);
            file.append(reinterpret_cast<const char *>(bytes), size);
            expected.push_back(moved(r, c.shift));
        }
        // Points into the string's own buffer, so it holds only until the file grows: reading back
        // and shifting must both come before the trailer is appended.
        auto *records = reinterpret_cast<unsigned char *>(file.data()) + header;
        for (std::size_t k = 0; k < c.records.size(); ++k) {
            const StitchRecord back = encoder.read_record(records + k * size);
            EXPECT_EQ(back.x, c.records[k].x) << c.name << ": record " << k;
            EXPECT_EQ(back.y, c.records[k].y) << c.name << ": record " << k;
            EXPECT_EQ(back.command, c.records[k].command) << c.name << ": record " << k;
        }
        // Shifts the written bytes in place, after the loop above has compared them with the
        // unshifted records.
        encoder.shift(records, c.records.size(), c.shift);
        const HoopEnd ending = encoder.end(
            HoopFacts{c.hoop_width, c.hoop_height, end, counted_records(c.records), 0, 0, none});
        file += text(ending.trailer);
        // The new header must lie wholly before the first record. It replaces as many bytes as it
        // has, so the records stay where they are.
        ASSERT_LE(ending.header_at + ending.header.size(), header) << c.name;
        file.replace(ending.header_at, ending.header.size(), text(ending.header));
        EXPECT_BYTES(file, merged(c.at_end, expected, c.hoop)) << c.name;
    }
}

} // namespace
