#include "ql/haversine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

TEST(Haversine, KnownDistances) {
    const double degree = 12742017.6 * std::numbers::pi / 360.0;  // one degree of arc
    struct Case {
        ql::Point a, b;
        double expected;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0}, 0.0},
        {{0, 0}, {1, 0}, degree},
        {{10, -5}, {10, 5}, 10 * degree},
        {{179.5, 0}, {-179.5, 0}, degree},  // across the antimeridian
        {{0, 0}, {360, 0}, 0.0},            // whole turns do not count
        {{0, 90}, {123, 90}, 0.0},          // every longitude meets at the pole
        {{0, 0}, {180, 0}, 180 * degree},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ql::haversineMetres(c.a, c.b), c.expected, 1e-6 * (1 + c.expected))
            << c.a.lon << "," << c.a.lat << " -> " << c.b.lon << "," << c.b.lat;
    }
}

TEST(Haversine, NaNStaysNaN) {
    EXPECT_TRUE(std::isnan(ql::haversineMetres({NAN, 0}, {0, 0})));
}
