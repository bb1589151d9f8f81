/*
 * Supplies thread colours and names from constant tables. The two chart lookups take a number that
 * counts from 1 and give a null pointer when the chart has no such row, which leaves the fallback
 * to the caller: the PES reader, for one, then turns to placeholder_thread. Placeholders instead
 * take a block index that counts from 0 and wrap round, so they have an answer for any block.
 * Nothing here changes after start-up, so the functions can be called in any order.
 */
#include "design/thread_colours.h"

namespace {

// The 64 PEC thread colours, numbers 1 to 64, with their names: the PEC
// thread chart of the PES and PEC fact sheets (pec_colours.csv). PEC names
// no catalogue numbers.
constexpr ChartThread pec_table[] = {
    {{{14, 31, 124, 0}}, "Prussian Blue", ""},
    {{{10, 85, 163, 0}}, "Blue", ""},
    {{{0, 135, 119, 0}}, "Teal Green", ""},
    {{{75, 107, 175, 0}}, "Cornflower Blue", ""},
    {{{237, 23, 31, 0}}, "Red", ""},
    {{{209, 92, 0, 0}}, "Reddish Brown", ""},
    {{{145, 54, 151, 0}}, "Magenta", ""},
    {{{228, 154, 203, 0}}, "Light Lilac", ""},
    {{{145, 95, 172, 0}}, "Lilac", ""},
    {{{158, 214, 125, 0}}, "Mint Green", ""},
    {{{232, 169, 0, 0}}, "Deep Gold", ""},
    {{{254, 186, 53, 0}}, "Orange", ""},
    {{{255, 255, 0, 0}}, "Yellow", ""},
    {{{112, 188, 31, 0}}, "Lime Green", ""},
    {{{186, 152, 0, 0}}, "Brass", ""},
    {{{168, 168, 168, 0}}, "Silver", ""},
    {{{125, 111, 0, 0}}, "Russet Brown", ""},
    {{{255, 255, 179, 0}}, "Cream Brown", ""},
    {{{79, 85, 86, 0}}, "Pewter", ""},
    {{{0, 0, 0, 0}}, "Black", ""},
    {{{11, 61, 145, 0}}, "Ultramarine", ""},
    {{{119, 1, 118, 0}}, "Royal Purple", ""},
    {{{41, 49, 51, 0}}, "Dark Gray", ""},
    {{{42, 19, 1, 0}}, "Dark Brown", ""},
    {{{246, 74, 138, 0}}, "Deep Rose", ""},
    {{{178, 118, 36, 0}}, "Light Brown", ""},
    {{{252, 187, 197, 0}}, "Salmon Pink", ""},
    {{{254, 55, 15, 0}}, "Vermilion", ""},
    {{{240, 240, 240, 0}}, "White", ""},
    {{{106, 28, 138, 0}}, "Violet", ""},
    {{{168, 221, 196, 0}}, "Seacrest", ""},
    {{{37, 132, 187, 0}}, "Sky Blue", ""},
    {{{254, 179, 67, 0}}, "Pumpkin", ""},
    {{{255, 243, 107, 0}}, "Cream Yellow", ""},
    {{{208, 166, 96, 0}}, "Khaki", ""},
    {{{209, 84, 0, 0}}, "Clay Brown", ""},
    {{{102, 186, 73, 0}}, "Leaf Green", ""},
    {{{19, 74, 70, 0}}, "Peacock Blue", ""},
    {{{135, 135, 135, 0}}, "Gray", ""},
    {{{216, 204, 198, 0}}, "Warm Gray", ""},
    {{{67, 86, 7, 0}}, "Dark Olive", ""},
    {{{253, 217, 222, 0}}, "Flesh Pink", ""},
    {{{249, 147, 188, 0}}, "Pink", ""},
    {{{0, 56, 34, 0}}, "Deep Green", ""},
    {{{178, 175, 212, 0}}, "Lavender", ""},
    {{{104, 106, 176, 0}}, "Wisteria Violet", ""},
    {{{239, 227, 185, 0}}, "Beige", ""},
    {{{247, 56, 102, 0}}, "Carmine", ""},
    {{{181, 75, 100, 0}}, "Amber Red", ""},
    {{{19, 43, 26, 0}}, "Olive Green", ""},
    {{{199, 1, 86, 0}}, "Dark Fuchsia", ""},
    {{{254, 158, 50, 0}}, "Tangerine", ""},
    {{{168, 222, 235, 0}}, "Light Blue", ""},
    {{{0, 103, 62, 0}}, "Emerald Green", ""},
    {{{78, 41, 144, 0}}, "Purple", ""},
    {{{47, 126, 32, 0}}, "Moss Green", ""},
    {{{255, 204, 204, 0}}, "Flesh Pink", ""},
    {{{255, 217, 17, 0}}, "Harvest Gold", ""},
    {{{9, 91, 166, 0}}, "Electric Blue", ""},
    {{{240, 249, 112, 0}}, "Lemon Yellow", ""},
    {{{227, 243, 91, 0}}, "Fresh Green", ""},
    {{{255, 153, 0, 0}}, "Orange", ""},
    {{{255, 240, 141, 0}}, "Cream Yellow", ""},
    {{{255, 200, 200, 0}}, "Applique", ""},
};

// The 78 Janome thread colours, numbers 1 to 78, with their names and
// catalogue numbers: the Janome thread chart of the JEF fact sheet
// (jef_colours.csv).
constexpr ChartThread jef_table[] = {
    {{{0, 0, 0, 0}}, "Black", "002"},
    {{{255, 255, 255, 0}}, "White", "001"},
    {{{255, 255, 23, 0}}, "Yellow", "204"},
    {{{255, 102, 0, 0}}, "Orange", "203"},
    {{{47, 89, 51, 0}}, "Olive Green", "219"},
    {{{35, 115, 54, 0}}, "Green", "226"},
    {{{101, 194, 200, 0}}, "Sky", "217"},
    {{{171, 90, 150, 0}}, "Purple", "208"},
    {{{246, 105, 160, 0}}, "Pink", "201"},
    {{{255, 0, 0, 0}}, "Red", "225"},
    {{{177, 112, 78, 0}}, "Brown", "214"},
    {{{11, 47, 132, 0}}, "Blue", "207"},
    {{{228, 195, 93, 0}}, "Gold", "003"},
    {{{72, 26, 5, 0}}, "Dark Brown", "205"},
    {{{172, 156, 199, 0}}, "Pale Violet", "209"},
    {{{252, 242, 148, 0}}, "Pale Yellow", "210"},
    {{{249, 153, 183, 0}}, "Pale Pink", "211"},
    {{{250, 179, 129, 0}}, "Peach", "212"},
    {{{201, 164, 128, 0}}, "Beige", "213"},
    {{{151, 5, 51, 0}}, "Wine Red", "215"},
    {{{160, 184, 204, 0}}, "Pale Sky", "216"},
    {{{127, 194, 28, 0}}, "Yellow Green", "218"},
    {{{229, 229, 229, 0}}, "Silver Gray", "220"},
    {{{136, 155, 155, 0}}, "Gray", "221"},
    {{{152, 214, 189, 0}}, "Pale Aqua", "227"},
    {{{178, 225, 227, 0}}, "Baby Blue", "228"},
    {{{54, 139, 160, 0}}, "Powder Blue", "229"},
    {{{79, 131, 171, 0}}, "Bright Blue", "230"},
    {{{56, 106, 145, 0}}, "Slate Blue", "231"},
    {{{7, 22, 80, 0}}, "Navy Blue", "232"},
    {{{249, 153, 162, 0}}, "Salmon Pink", "233"},
    {{{249, 103, 107, 0}}, "Coral", "234"},
    {{{227, 49, 31, 0}}, "Burnt Orange", "235"},
    {{{226, 161, 136, 0}}, "Cinnamon", "236"},
    {{{181, 148, 116, 0}}, "Umber", "237"},
    {{{228, 207, 153, 0}}, "Blond", "238"},
    {{{255, 203, 0, 0}}, "Sunflower", "239"},
    {{{225, 173, 212, 0}}, "Orchid Pink", "240"},
    {{{195, 0, 126, 0}}, "Peony Purple", "241"},
    {{{128, 0, 75, 0}}, "Burgundy", "242"},
    {{{84, 5, 113, 0}}, "Royal Purple", "243"},
    {{{177, 5, 37, 0}}, "Cardinal Red", "244"},
    {{{202, 224, 192, 0}}, "Opal Green", "245"},
    {{{137, 152, 86, 0}}, "Moss Green", "246"},
    {{{92, 148, 26, 0}}, "Meadow Green", "247"},
    {{{0, 49, 20, 0}}, "Dark Green", "248"},
    {{{93, 174, 148, 0}}, "Aquamarine", "249"},
    {{{76, 191, 143, 0}}, "Emerald Green", "250"},
    {{{0, 119, 114, 0}}, "Peacock Green", "251"},
    {{{89, 91, 97, 0}}, "Dark Gray", "252"},
    {{{255, 255, 242, 0}}, "Ivory White", "253"},
    {{{177, 88, 24, 0}}, "Hazel", "254"},
    {{{203, 138, 7, 0}}, "Toast", "255"},
    {{{152, 108, 128, 0}}, "Salmon", "256"},
    {{{152, 105, 45, 0}}, "Cocoa Brown", "257"},
    {{{77, 52, 25, 0}}, "Sienna", "258"},
    {{{76, 51, 11, 0}}, "Sepia", "259"},
    {{{51, 32, 10, 0}}, "Dark Sepia", "260"},
    {{{82, 58, 151, 0}}, "Violet Blue", "261"},
    {{{13, 33, 126, 0}}, "Blue Ink", "262"},
    {{{30, 119, 172, 0}}, "Sola Blue", "263"},
    {{{178, 221, 83, 0}}, "Green Dust", "264"},
    {{{243, 54, 137, 0}}, "Crimson", "265"},
    {{{222, 100, 158, 0}}, "Floral Pink", "266"},
    {{{152, 65, 97, 0}}, "Wine", "267"},
    {{{76, 86, 18, 0}}, "Olive Drab", "268"},
    {{{76, 136, 31, 0}}, "Meadow", "269"},
    {{{228, 222, 121, 0}}, "Mustard", "270"},
    {{{203, 138, 26, 0}}, "Yellow Ocher", "271"},
    {{{203, 162, 28, 0}}, "Old Gold", "272"},
    {{{255, 152, 5, 0}}, "Honey Dew", "273"},
    {{{252, 178, 87, 0}}, "Tangerine", "274"},
    {{{255, 229, 5, 0}}, "Canary Yellow", "275"},
    {{{240, 51, 31, 0}}, "Vermilion", "202"},
    {{{26, 132, 45, 0}}, "Bright Green", "206"},
    {{{56, 108, 174, 0}}, "Ocean Blue", "222"},
    {{{227, 196, 180, 0}}, "Beige Gray", "223"},
    {{{227, 172, 129, 0}}, "Bamboo", "224"},
};

// For formats without colours: 16 clearly different threads, so that every
// colour change still changes thread.
constexpr PaletteEntry placeholders[] = {
    {{230, 25, 75, 0}},   // red
    {{60, 180, 75, 0}},   // green
    {{67, 99, 216, 0}},   // blue
    {{245, 130, 49, 0}},  // orange
    {{145, 30, 180, 0}},  // purple
    {{66, 212, 244, 0}},  // cyan
    {{240, 50, 230, 0}},  // magenta
    {{191, 239, 69, 0}},  // lime
    {{250, 190, 212, 0}}, // pink
    {{70, 153, 144, 0}},  // teal
    {{220, 190, 255, 0}}, // lavender
    {{154, 99, 36, 0}},   // brown
    {{255, 250, 200, 0}}, // beige
    {{128, 0, 0, 0}},     // maroon
    {{170, 255, 195, 0}}, // mint
    {{0, 0, 117, 0}},     // navy
};

} // namespace

// The row's position is its number: 1 gives Prussian Blue, 20 Black and 64 Applique, while 0 and
// 65 give null. Inserting or moving a row would therefore renumber those after it and change the
// colours of designs that refer to them. The pointer leads into the constant table, so it stays
// valid for the whole run and must not be freed.
const ChartThread *pec_thread(int number) {
    // Taken from the table itself, so the range check follows when rows are added or removed.
    constexpr int count = static_cast<int>(sizeof pec_table / sizeof pec_table[0]);
    return number >= 1 && number <= count ? &pec_table[number - 1] : nullptr;
}

// The number is again the position in the table, not the catalogue number printed beside the name:
// 1 gives Black, whose catalogue number is 002, and 2 gives White, which is 001. The last row, 78,
// is Bamboo; 0, 79 and negative numbers give null.
const ChartThread *jef_thread(int number) {
    constexpr int count = static_cast<int>(sizeof jef_table / sizeof jef_table[0]);
    return number >= 1 && number <= count ? &jef_table[number - 1] : nullptr;
}

// Takes either case, so 'b' and 'B' both give 11. Any other character, the terminating NUL
// included, gives -1, which a caller must test for before it shifts or adds the value into a
// larger number.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The chart rows hold no brand, so the caller names it. Mind the order: a ChartThread lists its
// name before its number, while ThreadName is filled with brand, number, name. For a PEC thread
// the number is an empty string, as that chart has none.
ThreadName chart_name(const ChartThread &t, const char *brand) {
    return ThreadName{brand, t.number, t.name};
}

// The remainder is used as an index with no further check, so placeholder_count must be above zero
// and no larger than the number of rows in placeholders. With 16 rows, block 15 gets navy, block
// 16 starts again at red and block 17 gets green, so neighbouring blocks still differ where the
// table wraps.
PaletteEntry placeholder_colour(std::uint64_t block) {
    return placeholders[block % placeholder_count];
}

// The colour depends on the block index alone, so asking again for the same block gives the same
// thread.
BlockThread placeholder_thread(std::uint64_t block) {
    DesignThread made_up;
    // Marks the thread as invented, so that code holding it can tell it from one the design or a
    // chart named. Its other fields keep the defaults of DesignThread.
    made_up.made_up = true;
    return BlockThread{placeholder_colour(block), made_up};
}
