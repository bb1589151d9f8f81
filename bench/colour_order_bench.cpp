// How close the colour sort's order comes to the fewest colour changes, on
// random cases small enough for an exact search to say what the fewest is:
// units of a few colour blocks each, as name patches and motifs have them.
//
//     colour_order_bench [cases per set]
//
// For each set it prints, for the tool's order and for the step-by-step
// order alone, all the set's changes against all its fewest, and the worst
// single case; the target is the tool within 5 % of the fewest on every set.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <tuple>
#include <vector>

#include "plan/colour_order.h"

// Memory held by the program, counted at every allocation.
std::size_t held_now = 0, held_peak = 0;

void *operator new(std::size_t size) {
    // Room before the block keeps its size for the matching delete.
    auto *p = static_cast<std::max_align_t *>(std::malloc(size + sizeof(std::max_align_t)));
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    *reinterpret_cast<std::size_t *>(p) = size;
    held_now += size;
    held_peak = std::max(held_peak, held_now);
    return p + 1;
}

void operator delete(void *block) noexcept {
    if (block != nullptr) {
        auto *p = static_cast<std::max_align_t *>(block) - 1;
        held_now -= *reinterpret_cast<std::size_t *>(p);
        std::free(p);
    }
}

void operator delete(void *block, std::size_t) noexcept {
    operator delete(block);
}

namespace {

struct Set {
    const char *name;
    unsigned units_min, units_max, length_min, length_max, colours;
};

struct Figures {
    long changes = 0;
    double worst = 1;

    void add(long changes_of_case, long fewest) {
        changes += changes_of_case;
        worst = std::max(worst, static_cast<double>(changes_of_case) / static_cast<double>(fewest));
    }
};

unsigned between(std::mt19937 &random, unsigned low, unsigned high) {
    return low + static_cast<unsigned>(random() % (high - low + 1));
}

} // namespace

int main(int argc, char **argv) {
    const int cases = argc > 1 ? std::atoi(argv[1]) : 300;
    // The last two are past the tool's own exact search, so it orders them
    // by its other means; a larger search still finds the fewest.
    const Set sets[] = {
        {"2-4 units of 1-4 blocks, 3 colours", 2, 4, 1, 4, 3},
        {"3-6 units of 2-5 blocks, 4 colours", 3, 6, 2, 5, 4},
        {"7-8 units of 4-5 blocks, 4 colours", 7, 8, 4, 5, 4},
        {"8 units of 5 blocks, 6 colours", 8, 8, 5, 5, 6},
    };
    std::mt19937 random(12345);
    bool met = true;
    std::printf("| set | cases | tool / fewest | tool worst | step by step / fewest | "
                "step by step worst |\n|---|---|---|---|---|---|\n");
    for (const Set &set : sets) {
        Figures tool, greedy;
        long fewest_all = 0;
        int counted = 0;
        for (int k = 0; k < cases; ++k) {
            std::vector<std::vector<int>> units(between(random, set.units_min, set.units_max));
            for (std::vector<int> &u : units) {
                const unsigned n = between(random, set.length_min, set.length_max);
                while (u.size() < n) {
                    const int c = static_cast<int>(between(random, 0, set.colours - 1));
                    if (u.empty() || u.back() != c) {
                        u.push_back(c);
                    }
                }
            }
            const int initial = units[0][0];
            const long fewest = fewest_colour_changes(units, initial, 1u << 22);
            if (fewest <= 0) {
                continue;
            }
            fewest_all += fewest;
            tool.add(static_cast<long>(colour_changes_in(colour_order(units, initial), initial)),
                     fewest);
            greedy.add(
                static_cast<long>(colour_changes_in(greedy_colour_order(units, initial), initial)),
                fewest);
            ++counted;
        }
        const double t = static_cast<double>(tool.changes) / static_cast<double>(fewest_all);
        const double g = static_cast<double>(greedy.changes) / static_cast<double>(fewest_all);
        std::printf("| %s | %d | %.3f | %.3f | %.3f | %.3f |\n", set.name, counted, t, tool.worst,
                    g, greedy.worst);
        met = met && t <= 1.05;
    }
    std::printf("\ntarget %s: the tool's orders within 5 %% of the fewest colour changes on "
                "every set\n",
                met ? "met" : "MISSED");

    // Long and many: two designs of 8,192 blocks each, and 200 designs.
    const auto random_unit = [&](unsigned n, unsigned colours) {
        std::vector<int> u;
        while (u.size() < n) {
            const int c = static_cast<int>(between(random, 0, colours - 1));
            if (u.empty() || u.back() != c) {
                u.push_back(c);
            }
        }
        return u;
    };
    // Two units, doubling: time and the peak of memory held for the order
    // (every allocation counted), so the growth shows.
    std::printf("\n| 2 designs of | changes | step by step | ms | peak memory KiB |\n"
                "|---|---|---|---|---|\n");
    for (unsigned blocks : {1024u, 2048u, 4096u, 8192u, 16384u}) {
        const std::vector<std::vector<int>> two = {random_unit(blocks, 6), random_unit(blocks, 6)};
        held_peak = held_now;
        const std::size_t held_before = held_now;
        const auto start = std::chrono::steady_clock::now();
        const std::vector<int> order = colour_order(two, two[0][0]);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        const std::size_t peak = held_peak - held_before;
        std::printf(
            "| %u blocks | %zu | %zu | %.1f | %zu |\n", blocks, colour_changes_in(order, two[0][0]),
            colour_changes_in(greedy_colour_order(two, two[0][0]), two[0][0]), ms, peak / 1024);
        if (blocks == 8192) {
            const bool cheap = ms < 200 && peak < 8u << 20;
            std::printf("target %s: 2 x 8,192 blocks under 0.2 s and 8 MB\n",
                        cheap ? "met" : "MISSED");
            met = met && cheap;
        }
    }
    // Many units: the tool against a plain 256-wide beam (the second order
    // the planner weighs there) and the step-by-step order.
    std::printf("\n| units | cases | tool | plain 256-wide beam | step by step |\n"
                "|---|---|---|---|---|\n");
    for (const auto &[count, longest, colours] :
         {std::tuple<unsigned, unsigned, unsigned>{60, 12, 6}, {200, 10, 8}}) {
        long tool_all = 0, beam_all = 0, step_all = 0;
        const int many_cases = 10;
        for (int k = 0; k < many_cases; ++k) {
            std::vector<std::vector<int>> units(count);
            for (std::vector<int> &u : units) {
                u = random_unit(between(random, 3, longest), colours);
            }
            const int initial = units[0][0];
            const std::vector<std::vector<int>> weighed = colour_orders(units, initial);
            tool_all += static_cast<long>(colour_changes_in(colour_order(units, initial), initial));
            step_all += static_cast<long>(colour_changes_in(weighed[0], initial));
            beam_all += static_cast<long>(
                colour_changes_in(weighed.size() > 1 ? weighed[1] : weighed[0], initial));
        }
        std::printf("| %u of 3-%u blocks, %u colours | %d | %ld | %ld | %ld |\n", count, longest,
                    colours, many_cases, tool_all, beam_all, step_all);
    }
    std::vector<std::vector<int>> many(200);
    for (std::vector<int> &u : many) {
        u = random_unit(between(random, 2, 8), 8);
    }
    const auto start_many = std::chrono::steady_clock::now();
    const std::vector<int> many_order = colour_order(many, many[0][0]);
    const double ms_many =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_many)
            .count();
    std::printf("200 designs of 2-8 blocks, 8 colours: %zu changes (step by step %zu) in %.0f ms\n",
                colour_changes_in(many_order, many[0][0]),
                colour_changes_in(greedy_colour_order(many, many[0][0]), many[0][0]), ms_many);
    return met ? 0 : 1;
}
