// The common hoops of the home machines by name, so that a user can give
// the hoop as the machine's maker calls it: --hoop=brother-5x7.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct NamedHoop {
    const char *name;    // brand-hoop, in lower case
    int width, height;   // the sewing field, millimetres, width x depth on the machine
    const char *machine; // who names it so
};

// Every named hoop, brand by brand.
std::span<const NamedHoop> named_hoops();
// The hoop of a name in any letter case; null for a name no hoop has.
const NamedHoop *hoop_named(std::string_view name);
