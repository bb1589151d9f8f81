#include "merge/hoop_file.h"

#include <cstring>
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

void number_copies(std::vector<HoopFile> &hoops) {
    const auto first_file = [](const HoopFile &hoop) {
        return hoop.part.design == 0 || (hoop.part.part == 1 && hoop.part.goes_on_from == 0);
    };
    std::unordered_map<std::string, std::uint32_t> seen;
    for (const HoopFile &hoop : hoops) {
        for (const MergedDesign &d : hoop.designs) {
            seen[base_name(d.path)] += first_file(hoop) ? 1 : 0;
        }
    }
    std::unordered_map<std::string, std::uint32_t> met;
    std::unordered_map<std::uint32_t, std::uint32_t> split_copy;
    for (HoopFile &hoop : hoops) {
        for (MergedDesign &d : hoop.designs) {
            const std::string name = base_name(d.path);
            if (first_file(hoop)) {
                d.copy = seen[name] > 1 ? ++met[name] : 0;
                split_copy[hoop.part.design] = d.copy;
            } else {
                d.copy = split_copy[hoop.part.design];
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
