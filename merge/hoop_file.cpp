#include "merge/hoop_file.h"

#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "design/text.h"

LayoutExtent layout_extent(const std::vector<MergedDesign> &designs) {
    LayoutExtent e;
    for (const MergedDesign &d : designs) {
        if (!d.placed) {
            continue;
        }
        if (e.designs++ == 0) {
            e.box = d.box;
        }
        take_in(e.box, d.box);
    }
    return e;
}

namespace {

// The name a design is shown by, as a key: the file's own name without its
// folders where it is shown as it is, as most are, else the name shown,
// kept in `shown`.
std::string_view shown_name(const char *path, std::deque<std::string> &shown) {
    const char *name = path;
    bool as_it_is = true;
    for (const char *p = path; *p != 0; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '/' || c == '\\') {
            name = p + 1;
            as_it_is = true;
        } else if ((c < 0x20 && c != '\t') || c >= 0x80) {
            as_it_is = false;
        }
    }
    if (as_it_is) {
        return name;
    }
    shown.push_back(base_name(path));
    return shown.back();
}

} // namespace

void number_copies(std::vector<HoopFile> &hoops) {
    const auto first_file = [](const HoopFile &hoop) {
        return hoop.part.design == 0 || (hoop.part.part == 1 && hoop.part.goes_on_from == 0);
    };
    // Each name once, with how many designs take it and how many were
    // numbered so far; each design's name is looked up once.
    struct Name {
        std::uint32_t seen = 0, met = 0;
    };
    std::size_t designs = 0;
    for (const HoopFile &hoop : hoops) {
        designs += hoop.designs.size();
    }
    std::deque<std::string> shown;
    std::unordered_map<std::string_view, Name> names;
    std::vector<Name *> name_of;
    name_of.reserve(designs);
    // Copies of a design share its path, and mostly follow each other.
    const char *last_path = nullptr;
    for (const HoopFile &hoop : hoops) {
        for (const MergedDesign &d : hoop.designs) {
            if (d.path != last_path) {
                name_of.push_back(&names[shown_name(d.path, shown)]);
                last_path = d.path;
            } else {
                name_of.push_back(name_of.back());
            }
            name_of.back()->seen += first_file(hoop) ? 1 : 0;
        }
    }
    // A design sewn in parts takes the number of its first file.
    std::unordered_map<std::uint32_t, std::uint32_t> split_copy;
    std::size_t k = 0;
    for (HoopFile &hoop : hoops) {
        for (MergedDesign &d : hoop.designs) {
            Name &name = *name_of[k++];
            if (!first_file(hoop)) {
                d.copy = split_copy[hoop.part.design];
                continue;
            }
            d.copy = name.seen > 1 ? ++name.met : 0;
            if (hoop.part.design != 0) {
                split_copy[hoop.part.design] = d.copy;
            }
        }
    }
}

std::string numbered_name(const char *first, int number, const char *extension) {
    const std::string name = first;
    std::string suffix(1, '-');
    suffix += std::to_string(number);
    const std::size_t n = name.size(), m = std::strlen(extension);
    const bool has_extension = ends_with_ignoring_case(name, extension);
    return has_extension ? name.substr(0, n - m) + suffix + name.substr(n - m) : name + suffix;
}
