#include "design/thread_colours.h"

namespace {

// The 64 PEC thread colours, numbers 1 to 64.
constexpr PaletteEntry pec_table[] = {
    {{14, 31, 124, 0}},   // 1 Prussian Blue
    {{10, 85, 163, 0}},   // 2 Blue
    {{0, 135, 119, 0}},   // 3 Teal Green
    {{75, 107, 175, 0}},  // 4 Cornflower Blue
    {{237, 23, 31, 0}},   // 5 Red
    {{209, 92, 0, 0}},    // 6 Reddish Brown
    {{145, 54, 151, 0}},  // 7 Magenta
    {{228, 154, 203, 0}}, // 8 Light Lilac
    {{145, 95, 172, 0}},  // 9 Lilac
    {{158, 214, 125, 0}}, // 10 Mint Green
    {{232, 169, 0, 0}},   // 11 Deep Gold
    {{254, 186, 53, 0}},  // 12 Orange
    {{255, 255, 0, 0}},   // 13 Yellow
    {{112, 188, 31, 0}},  // 14 Lime Green
    {{186, 152, 0, 0}},   // 15 Brass
    {{168, 168, 168, 0}}, // 16 Silver
    {{125, 111, 0, 0}},   // 17 Russet Brown
    {{255, 255, 179, 0}}, // 18 Cream Brown
    {{79, 85, 86, 0}},    // 19 Pewter
    {{0, 0, 0, 0}},       // 20 Black
    {{11, 61, 145, 0}},   // 21 Ultramarine
    {{119, 1, 118, 0}},   // 22 Royal Purple
    {{41, 49, 51, 0}},    // 23 Dark Gray
    {{42, 19, 1, 0}},     // 24 Dark Brown
    {{246, 74, 138, 0}},  // 25 Deep Rose
    {{178, 118, 36, 0}},  // 26 Light Brown
    {{252, 187, 197, 0}}, // 27 Salmon Pink
    {{254, 55, 15, 0}},   // 28 Vermilion
    {{240, 240, 240, 0}}, // 29 White
    {{106, 28, 138, 0}},  // 30 Violet
    {{168, 221, 196, 0}}, // 31 Seacrest
    {{37, 132, 187, 0}},  // 32 Sky Blue
    {{254, 179, 67, 0}},  // 33 Pumpkin
    {{255, 243, 107, 0}}, // 34 Cream Yellow
    {{208, 166, 96, 0}},  // 35 Khaki
    {{209, 84, 0, 0}},    // 36 Clay Brown
    {{102, 186, 73, 0}},  // 37 Leaf Green
    {{19, 74, 70, 0}},    // 38 Peacock Blue
    {{135, 135, 135, 0}}, // 39 Gray
    {{216, 204, 198, 0}}, // 40 Warm Gray
    {{67, 86, 7, 0}},     // 41 Dark Olive
    {{253, 217, 222, 0}}, // 42 Flesh Pink
    {{249, 147, 188, 0}}, // 43 Pink
    {{0, 56, 34, 0}},     // 44 Deep Green
    {{178, 175, 212, 0}}, // 45 Lavender
    {{104, 106, 176, 0}}, // 46 Wisteria Violet
    {{239, 227, 185, 0}}, // 47 Beige
    {{247, 56, 102, 0}},  // 48 Carmine
    {{181, 75, 100, 0}},  // 49 Amber Red
    {{19, 43, 26, 0}},    // 50 Olive Green
    {{199, 1, 86, 0}},    // 51 Dark Fuchsia
    {{254, 158, 50, 0}},  // 52 Tangerine
    {{168, 222, 235, 0}}, // 53 Light Blue
    {{0, 103, 62, 0}},    // 54 Emerald Green
    {{78, 41, 144, 0}},   // 55 Purple
    {{47, 126, 32, 0}},   // 56 Moss Green
    {{255, 204, 204, 0}}, // 57 Flesh Pink
    {{255, 217, 17, 0}},  // 58 Harvest Gold
    {{9, 91, 166, 0}},    // 59 Electric Blue
    {{240, 249, 112, 0}}, // 60 Lemon Yellow
    {{227, 243, 91, 0}},  // 61 Fresh Green
    {{255, 153, 0, 0}},   // 62 Orange
    {{255, 240, 141, 0}}, // 63 Cream Yellow
    {{255, 200, 200, 0}}, // 64 Applique
};

// The 78 Janome thread colours, numbers 1 to 78.
constexpr PaletteEntry jef_table[] = {
    {{0, 0, 0, 0}},       // 1 Black
    {{255, 255, 255, 0}}, // 2 White
    {{255, 255, 23, 0}},  // 3 Yellow
    {{255, 102, 0, 0}},   // 4 Orange
    {{47, 89, 51, 0}},    // 5 Olive Green
    {{35, 115, 54, 0}},   // 6 Green
    {{101, 194, 200, 0}}, // 7 Sky
    {{171, 90, 150, 0}},  // 8 Purple
    {{246, 105, 160, 0}}, // 9 Pink
    {{255, 0, 0, 0}},     // 10 Red
    {{177, 112, 78, 0}},  // 11 Brown
    {{11, 47, 132, 0}},   // 12 Blue
    {{228, 195, 93, 0}},  // 13 Gold
    {{72, 26, 5, 0}},     // 14 Dark Brown
    {{172, 156, 199, 0}}, // 15 Pale Violet
    {{252, 242, 148, 0}}, // 16 Pale Yellow
    {{249, 153, 183, 0}}, // 17 Pale Pink
    {{250, 179, 129, 0}}, // 18 Peach
    {{201, 164, 128, 0}}, // 19 Beige
    {{151, 5, 51, 0}},    // 20 Wine Red
    {{160, 184, 204, 0}}, // 21 Pale Sky
    {{127, 194, 28, 0}},  // 22 Yellow Green
    {{229, 229, 229, 0}}, // 23 Silver Gray
    {{136, 155, 155, 0}}, // 24 Gray
    {{152, 214, 189, 0}}, // 25 Pale Aqua
    {{178, 225, 227, 0}}, // 26 Baby Blue
    {{54, 139, 160, 0}},  // 27 Powder Blue
    {{79, 131, 171, 0}},  // 28 Bright Blue
    {{56, 106, 145, 0}},  // 29 Slate Blue
    {{7, 22, 80, 0}},     // 30 Navy Blue
    {{249, 153, 162, 0}}, // 31 Salmon Pink
    {{249, 103, 107, 0}}, // 32 Coral
    {{227, 49, 31, 0}},   // 33 Burnt Orange
    {{226, 161, 136, 0}}, // 34 Cinnamon
    {{181, 148, 116, 0}}, // 35 Umber
    {{228, 207, 153, 0}}, // 36 Blond
    {{255, 203, 0, 0}},   // 37 Sunflower
    {{225, 173, 212, 0}}, // 38 Orchid Pink
    {{195, 0, 126, 0}},   // 39 Peony Purple
    {{128, 0, 75, 0}},    // 40 Burgundy
    {{84, 5, 113, 0}},    // 41 Royal Purple
    {{177, 5, 37, 0}},    // 42 Cardinal Red
    {{202, 224, 192, 0}}, // 43 Opal Green
    {{137, 152, 86, 0}},  // 44 Moss Green
    {{92, 148, 26, 0}},   // 45 Meadow Green
    {{0, 49, 20, 0}},     // 46 Dark Green
    {{93, 174, 148, 0}},  // 47 Aquamarine
    {{76, 191, 143, 0}},  // 48 Emerald Green
    {{0, 119, 114, 0}},   // 49 Peacock Green
    {{89, 91, 97, 0}},    // 50 Dark Gray
    {{255, 255, 242, 0}}, // 51 Ivory White
    {{177, 88, 24, 0}},   // 52 Hazel
    {{203, 138, 7, 0}},   // 53 Toast
    {{152, 108, 128, 0}}, // 54 Salmon
    {{152, 105, 45, 0}},  // 55 Cocoa Brown
    {{77, 52, 25, 0}},    // 56 Sienna
    {{76, 51, 11, 0}},    // 57 Sepia
    {{51, 32, 10, 0}},    // 58 Dark Sepia
    {{82, 58, 151, 0}},   // 59 Violet Blue
    {{13, 33, 126, 0}},   // 60 Blue Ink
    {{30, 119, 172, 0}},  // 61 Sola Blue
    {{178, 221, 83, 0}},  // 62 Green Dust
    {{243, 54, 137, 0}},  // 63 Crimson
    {{222, 100, 158, 0}}, // 64 Floral Pink
    {{152, 65, 97, 0}},   // 65 Wine
    {{76, 86, 18, 0}},    // 66 Olive Drab
    {{76, 136, 31, 0}},   // 67 Meadow
    {{228, 222, 121, 0}}, // 68 Mustard
    {{203, 138, 26, 0}},  // 69 Yellow Ocher
    {{203, 162, 28, 0}},  // 70 Old Gold
    {{255, 152, 5, 0}},   // 71 Honey Dew
    {{252, 178, 87, 0}},  // 72 Tangerine
    {{255, 229, 5, 0}},   // 73 Canary Yellow
    {{240, 51, 31, 0}},   // 74 Vermilion
    {{26, 132, 45, 0}},   // 75 Bright Green
    {{56, 108, 174, 0}},  // 76 Ocean Blue
    {{227, 196, 180, 0}}, // 77 Beige Gray
    {{227, 172, 129, 0}}, // 78 Bamboo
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

bool pec_colour(int number, PaletteEntry *colour) {
    if (number < 1 || number > static_cast<int>(sizeof pec_table / sizeof pec_table[0])) {
        return false;
    }
    *colour = pec_table[number - 1];
    return true;
}

bool jef_colour(int number, PaletteEntry *colour) {
    if (number < 1 || number > static_cast<int>(sizeof jef_table / sizeof jef_table[0])) {
        return false;
    }
    *colour = jef_table[number - 1];
    return true;
}

PaletteEntry placeholder_colour(std::uint64_t block) {
    return placeholders[block % placeholder_count];
}
