/*
 * Keeps one fixed table of sewing fields, given whole to code that lists it, such as the help
 * text, and searched row by row for a single name. Both ways hand out views of the same constant
 * rows, so nothing is copied or freed and the results stay valid for the whole run.
 */
#include "cli/hoop_names.h"

#include "design/text.h"

namespace {

// Sewing fields as the makers name them; the few a maker names by inches
// are the fields their machines stitch, not the inch figures.
constexpr NamedHoop hoops[] = {
    {"brother-4x4", 100, 100, "Brother, Baby Lock"},
    {"brother-5x7", 130, 180, "Brother, Baby Lock"},
    {"brother-6x10", 160, 260, "Brother, Baby Lock"},
    {"janome-a", 110, 110, "Janome, Elna"},
    {"janome-b", 140, 200, "Janome, Elna"},
    {"janome-c", 50, 50, "Janome, Elna"},
    {"janome-d", 230, 200, "Janome, Elna"},
    {"janome-f", 126, 110, "Janome, Elna"},
    {"janome-sq14", 140, 140, "Janome, Elna"},
    {"janome-re10", 100, 40, "Janome, Elna"},
    {"janome-9x12", 230, 300, "Janome, Elna"},
    {"elna-200x280", 200, 280, "Elna"},
    {"viking-100x100", 100, 100, "Husqvarna Viking, Pfaff"},
    {"viking-120x120", 120, 120, "Husqvarna Viking, Pfaff"},
    {"viking-150x150", 150, 150, "Husqvarna Viking, Pfaff"},
    {"viking-200x200", 200, 200, "Husqvarna Viking, Pfaff"},
    {"viking-240x150", 240, 150, "Husqvarna Viking, Pfaff"},
    {"viking-260x200", 260, 200, "Husqvarna Viking, Pfaff"},
    {"viking-360x260", 360, 260, "Husqvarna Viking, Pfaff"},
    {"bernina-large-oval", 145, 255, "Bernina"},
    {"bernina-jumbo", 260, 400, "Bernina"},
    {"pcs-small", 80, 80, "Pfaff (PCS)"},
    {"pcs-large", 120, 115, "Pfaff (PCS)"},
};

} // namespace

std::span<const NamedHoop> named_hoops() {
    return hoops;
}

// The whole name has to match: "5x7" without its brand finds nothing. The first match is returned,
// so a second row whose name differs only in letter case would not be reached.
const NamedHoop *hoop_named(std::string_view name) {
    for (const NamedHoop &h : hoops) {
        if (equal_ignoring_case(name, h.name)) {
            return &h;
        }
    }
    return nullptr;
}
