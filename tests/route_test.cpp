// Short travel between pieces of one colour: the order on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>

#include "plan/route.h"
#include "tools/shortest_route.h"

namespace {

// Every order tried: the shortest moves there are.
double shortest_by_trying(const std::optional<RoutePoint> &from,
                          const std::vector<RouteLeg> &legs) {
    std::vector<std::size_t> order(legs.size());
    std::iota(order.begin(), order.end(), 0);
    double best = std::numeric_limits<double>::infinity();
    do {
        best = std::min(best, route_travel(from, legs, order));
    } while (std::next_permutation(order.begin(), order.end()));
    return best;
}

bool is_order(std::vector<std::size_t> order, std::size_t n) {
    std::sort(order.begin(), order.end());
    for (std::size_t i = 0; i < n; ++i) {
        if (order.size() != n || order[i] != i) {
            return false;
        }
    }
    return true;
}

TEST(Route, CopiesInARowAreVisitedBackAndForth) {
    // Five patches in a row, each ending where it began; the needle stands
    // at the last one: the shortest way goes back from right to left, 400
    // where the placement order would take 800.
    std::vector<RouteLeg> legs;
    for (int i = 0; i < 5; ++i) {
        legs.push_back(RouteLeg{{i * 100, 0}, {i * 100, 0}});
    }
    const std::vector<std::size_t> order = shortest_route(RoutePoint{400, 0}, legs);
    EXPECT_EQ(order, (std::vector<std::size_t>{4, 3, 2, 1, 0}));
    EXPECT_DOUBLE_EQ(route_travel(RoutePoint{400, 0}, legs, order), 400);
    // From nowhere, either end will do: one way or the other.
    EXPECT_DOUBLE_EQ(route_travel(std::nullopt, legs, shortest_route(std::nullopt, legs)), 400);
}

TEST(Route, ExactForFewLegsAndCloseForMany) {
    std::mt19937 random(20261224);
    for (int round = 0; round < 60; ++round) {
        const std::size_t n = round < 40 ? 1 + random() % 12 : 13 + random() % 2;
        std::vector<RouteLeg> legs(n);
        for (RouteLeg &l : legs) {
            l.start = {static_cast<std::int64_t>(random() % 1000),
                       static_cast<std::int64_t>(random() % 1000)};
            l.end = {l.start.x + static_cast<std::int64_t>(random() % 200),
                     l.start.y + static_cast<std::int64_t>(random() % 200)};
        }
        const std::optional<RoutePoint> from =
            round % 2 ? std::optional<RoutePoint>{RoutePoint{500, 500}} : std::nullopt;
        const std::vector<std::size_t> order = shortest_route(from, legs);
        ASSERT_TRUE(is_order(order, n)) << round;
        const double got = route_travel(from, legs, order);
        if (n <= 8) {
            EXPECT_NEAR(got, shortest_by_trying(from, legs), 1e-6) << round;
        } else if (n <= 12) {
            EXPECT_NEAR(got, shortest_by_subsets(from, legs), 1e-6) << round;
        } else {
            // A tour, not a proof: close to the shortest.
            EXPECT_LE(got, shortest_by_subsets(from, legs) * 1.05) << round;
        }
    }
}

// Legs that end far from where they begin are where a route built piece by
// piece and then mended misses the shortest: every one of 9 to 12 legs must
// be exact, however many such sets there are.
TEST(Route, ExactUpToTwelveLegsWhereEachEndsFarFromItsStart) {
    std::mt19937 random(7);
    for (std::size_t n = 9; n <= 12; ++n) {
        int missed = 0;
        for (int round = 0; round < 100; ++round) {
            std::vector<RouteLeg> legs(n);
            for (RouteLeg &l : legs) {
                l.start = {static_cast<std::int64_t>(random() % 1000),
                           static_cast<std::int64_t>(random() % 1000)};
                l.end = {static_cast<std::int64_t>(random() % 1000),
                         static_cast<std::int64_t>(random() % 1000)};
            }
            const RoutePoint from{500, 500};
            const std::vector<std::size_t> order = shortest_route(from, legs);
            ASSERT_TRUE(is_order(order, n));
            missed += route_travel(from, legs, order) > shortest_by_subsets(from, legs) + 1e-6;
        }
        EXPECT_EQ(missed, 0) << n << " legs";
    }
}

} // namespace
