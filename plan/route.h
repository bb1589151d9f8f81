// Short travel: the order in which to visit pieces of sewing, each entered
// at one point and left at another, so that the moves between them, which
// the user cuts by hand, are shortest. Pure: points in, order out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct RoutePoint {
    std::int64_t x = 0, y = 0;
};

struct RouteLeg {
    RoutePoint start, end;
};

double route_distance(const RoutePoint &a, const RoutePoint &b);

// The moves of visiting the legs in `order`, from `from` (none: the first
// leg costs nothing to reach).
double route_travel(const std::optional<RoutePoint> &from, const std::vector<RouteLeg> &legs,
                    const std::vector<std::size_t> &order);

// The order of the legs with the shortest moves: exact for up to 12 legs,
// else the nearest leg each time, improved by moving runs of one to three
// legs where that shortens the moves.
std::vector<std::size_t> shortest_route(const std::optional<RoutePoint> &from,
                                        const std::vector<RouteLeg> &legs);
// The nearest leg each time, and nothing more: a quick measure.
std::vector<std::size_t> nearest_route(const std::optional<RoutePoint> &from,
                                       const std::vector<RouteLeg> &legs);
