/*
 * Watches for options that end up changing nothing. option() keeps the latest argument of each
 * kind in pending_, design() clears the kinds a design uses, and lines() reports what remains
 * along with the replaced ones. Calls must follow the order of the command line.
 */
#include "cli/unused_options.h"

#include <algorithm>
#include <cstring>

#include "cli/long_options.h"

// An option and its opposite share a kind, so --no-mirror replaces a waiting --mirror.
UnusedOptions::Kind UnusedOptions::kind_of(const char *arg) {
    const auto is = [arg](const char *name) { return std::strcmp(arg, name) == 0; };
    if (long_value(arg, "--hoop=") != nullptr) {
        return hoop;
    }
    if (long_value(arg, "--rotate=") != nullptr) {
        return rotate;
    }
    if (long_value(arg, "--copies=") != nullptr) {
        return copies;
    }
    if (is("--mirror") || is("--no-mirror")) {
        return mirror;
    }
    if (is("--split") || is("--no-split")) {
        return split;
    }
    if (is("--arrange")) {
        return arrange;
    }
    if (is("--no-turn")) {
        return turn;
    }
    return none;
}

void UnusedOptions::option(const char *arg) {
    const Kind k = kind_of(arg);
    if (k == none) {
        return;
    }
    Pending &p = pending_[k];
    // The same option twice is said once, where it stands last.
    if (p.arg != nullptr && std::strcmp(p.arg, arg) != 0) {
        replaced_.emplace_back(p.at, std::string(p.arg) + " changes nothing: " + arg +
                                         " follows it before the next design; put it before "
                                         "the designs it is for");
    }
    // Only the pointer is kept, so the argument's text must outlive the last call of lines(). A
    // repeat takes the later place.
    p = Pending{arg, met_++, false};
}

void UnusedOptions::design(bool arranged) {
    for (int k = 0; k < kinds; ++k) {
        Pending &p = pending_[k];
        // --no-turn matters only to arranged designs, so in "--no-turn a.pcs --arrange b.pcs" it
        // stays pending past a.pcs and is cleared at b.pcs.
        if (k == turn && !arranged) {
            p.design_after = p.arg != nullptr;
        } else {
            p = Pending{};
        }
    }
}

std::vector<std::string> UnusedOptions::lines() const {
    std::vector<std::pair<std::size_t, std::string>> all = replaced_;
    for (int k = 0; k < kinds; ++k) {
        const Pending &p = pending_[k];
        if (p.arg == nullptr) {
            continue;
        }
        all.emplace_back(p.at, p.design_after
                                   ? std::string(p.arg) +
                                         " changes nothing: no design after it is arranged; put "
                                         "it with --arrange before the designs it is for"
                                   : std::string(p.arg) +
                                         " after the last design changes nothing: put it before "
                                         "the designs it is for");
    }
    // Replaced options come first and pending ones by kind; sorting by place restores the order
    // given.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto &line : all) {
        out.push_back(std::move(line.second));
    }
    return out;
}
