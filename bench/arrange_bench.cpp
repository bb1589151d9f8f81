// Fewest hoopings, measured: on random sets drawn from sizes of its own, the
// mean hoops of the row layout, of the arrangement and of the lower bound,
// and the time to arrange a thousand designs.
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "plan/pack.h"

namespace {

constexpr std::int64_t mm = 1536;
// Designs 2 mm apart, in the files PCS holds.
constexpr PackLimits limits{2 * mm, 65535};

struct Kind {
    const char *name;
    int smallest, largest; // mm, either side
};

std::vector<PackItem> random_set(std::mt19937 &random, const Kind &k, const Hoop &hoop,
                                 std::size_t n) {
    std::vector<PackItem> items;
    while (items.size() < n) {
        PackItem it;
        const int span = k.largest - k.smallest + 1;
        it.width = (k.smallest + static_cast<int>(random() % span)) * mm;
        it.height = (k.smallest + static_cast<int>(random() % span)) * mm;
        it.stitches = 2000 + random() % 8000;
        if (fits_upright(it, hoop) || fits_turned(it, hoop)) {
            items.push_back(it);
        }
    }
    return items;
}

} // namespace

int main() {
    std::mt19937 random(20261224);
    const Kind kinds[] = {{"small patches", 20, 50}, {"mixed", 20, 120}, {"large", 60, 150}};
    const std::pair<int, int> hoops[] = {{100, 100}, {120, 115}, {130, 180}, {200, 260}};
    std::printf("Mean hoops of 100 random sets, 2 mm apart\n\n");
    std::printf("| designs | hoop | designs a set | rows | arranged | lower bound | "
                "arranged / bound |\n|---|---|---|---|---|---|---|\n");
    for (const Kind &k : kinds) {
        for (const auto &[w, h] : hoops) {
            const Hoop hoop{w * mm, h * mm};
            for (std::size_t n : {10, 20}) {
                double rows = 0, arranged = 0, bound = 0;
                for (int set = 0; set < 100; ++set) {
                    const std::vector<PackItem> items = random_set(random, k, hoop, n);
                    const Arrangement a = arrange(items, hoop, limits);
                    rows += static_cast<double>(in_rows(items, hoop, limits).hoops);
                    arranged += static_cast<double>(a.hoops);
                    bound += static_cast<double>(a.lower_bound);
                }
                std::printf("| %s | %d x %d | %zu | %.2f | %.2f | %.2f | %.3f |\n", k.name, w, h, n,
                            rows / 100, arranged / 100, bound / 100, arranged / bound);
            }
        }
    }
    // Designs of every kind in one hoop size, timed at 1,000 to 100,000:
    // the time per design shows how the packing grows.
    const Hoop hoop{130 * mm, 180 * mm};
    std::printf("\n| designs in 130 x 180 | hoops | rows | at least | ms | us a design |\n"
                "|---|---|---|---|---|---|\n");
    for (std::size_t n : {1002, 10002, 100002}) {
        std::vector<PackItem> set;
        for (const Kind &k : kinds) {
            for (const PackItem &it : random_set(random, k, hoop, n / 3)) {
                set.push_back(it);
            }
        }
        const auto start = std::chrono::steady_clock::now();
        const Arrangement a = arrange(set, hoop, limits);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::printf("| %zu | %zu | %zu | %zu | %.0f | %.1f |\n", set.size(), a.hoops,
                    in_rows(set, hoop, limits).hoops, a.lower_bound, ms, 1000 * ms / set.size());
    }
    return 0;
}
