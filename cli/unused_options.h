// The long options that act on the designs after them, watched as the
// command line is read, so that one no design uses is said: after the last
// design, or followed by another of its kind before any design.
#pragma once

#include <string>
#include <vector>

class UnusedOptions {
  public:
    // Every argument in the place of an option, as it is met.
    void option(const char *arg);
    // A design met; `arranged` when --arrange is in force for it.
    void design(bool arranged);
    // A line for each option no design used, in the order they were given.
    std::vector<std::string> lines() const;

  private:
    enum Kind { hoop, rotate, mirror, arrange, turn, split, copies, kinds, none = kinds };
    static Kind kind_of(const char *arg);

    struct Pending {
        const char *arg = nullptr;
        std::size_t at = 0;        // its place among the options met
        bool design_after = false; // --no-turn: a design that is not arranged
    };
    Pending pending_[kinds];
    std::size_t met_ = 0;
    // Options another of their kind replaced before any design, with their place.
    std::vector<std::pair<std::size_t, std::string>> replaced_;
};
