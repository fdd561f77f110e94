#include "ql3d/frame/camera_guide.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "ql3d/route/route_data.hpp"

namespace {

using ql3d::Vec3;

std::shared_ptr<const ql3d::RouteData> route(std::vector<Vec3> points) {
    return ql3d::RouteData::fromLocal(std::move(points), {}, {});
}

double bearing(const Vec3& a, const Vec3& b) {
    return std::atan2(b.x - a.x, b.y - a.y) * 180.0 / std::numbers::pi;
}

// The weighted mean by plain numerical integration: the route continued as a constant beyond its
// ends, the heading of the piece each sample lies on. Only for routes whose bearings need no
// unwrapping.
std::array<double, 4> sampledGuide(const ql3d::RouteData& r, double d, double w) {
    const double length = r.length;
    d = std::clamp(d, 0.0, length);
    std::array<double, 4> sum{};
    const int steps = 1000000;
    const double du = 2.0 * w / steps;
    for (int i = 0; i < steps; ++i) {
        const double u = -w + (i + 0.5) * du;
        const double s = d + u;
        const double weight = (1.0 + std::cos(std::numbers::pi * u / w)) / (2.0 * w) * du;
        const Vec3 p = r.positionAt(s);
        double heading = 0.0;
        if (s < 0.0) {
            heading = bearing(r.points.front(), r.positionAt(std::min(length, 1.0)));
        } else if (s >= length) {
            heading = bearing(r.positionAt(std::max(length - 1.0, 0.0)), r.points.back());
        } else {
            const size_t k = std::upper_bound(r.cumulative.begin(), r.cumulative.end(), s) -
                             r.cumulative.begin();
            heading = bearing(r.points[k - 1], r.points[k]);
        }
        sum[0] += weight * p.x;
        sum[1] += weight * p.y;
        sum[2] += weight * p.z;
        sum[3] += weight * heading;
    }
    return sum;
}

TEST(CameraGuideTest, DegenerateRoutes) {
    const auto none = route({});
    EXPECT_EQ(ql3d::cameraGuide(*none, 10.0, 50.0), (std::array<double, 4>{0.0, 0.0, 0.0, 0.0}));
    const auto one = route({{3.0, 4.0, 5.0}});
    EXPECT_EQ(ql3d::cameraGuide(*one, 10.0, 50.0), (std::array<double, 4>{3.0, 4.0, 5.0, 0.0}));
    const auto still = route({{3.0, 4.0, 5.0}, {3.0, 4.0, 9.0}});
    EXPECT_EQ(ql3d::cameraGuide(*still, 10.0, 50.0), (std::array<double, 4>{3.0, 4.0, 5.0, 0.0}));
}

TEST(CameraGuideTest, StraightRouteGivesItsOwnPointAndBearing) {
    const auto r = route({{0.0, 0.0, 0.0}, {300.0, 400.0, 50.0}, {600.0, 800.0, 100.0}});
    const auto g = ql3d::cameraGuide(*r, 500.0, 200.0);
    EXPECT_NEAR(g[0], 300.0, 1e-9);
    EXPECT_NEAR(g[1], 400.0, 1e-9);
    EXPECT_NEAR(g[2], 50.0, 1e-9);
    EXPECT_NEAR(g[3], bearing({0, 0, 0}, {3, 4, 0}), 1e-9);
}

TEST(CameraGuideTest, ClosedFormMatchesTheIntegral) {
    // North, east, then a climb to the south-east: bearings 0, 90 and 135.
    const auto r =
        route({{0.0, 0.0, 0.0}, {0.0, 300.0, 10.0}, {250.0, 300.0, 10.0}, {400.0, 150.0, 60.0}});
    for (const auto& [d, w] :
         {std::pair{0.0, 100.0}, std::pair{290.0, 120.0}, std::pair{400.0, 500.0},
          std::pair{700.0, 80.0}, std::pair{300.0, 2000.0}}) {
        const auto g = ql3d::cameraGuide(*r, d, w);
        const auto s = sampledGuide(*r, d, w);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(g[i], s[i], 1e-3) << d << " " << w << " " << i;
    }
}

TEST(CameraGuideTest, HeadingsAreUnwrappedAcrossNorth) {
    // Bearing 350 then 10: the mean around the corner is north, not south.
    const double a = 10.0 * std::numbers::pi / 180.0;
    const auto r = route({{0.0, 0.0, 0.0},
                          {-500.0 * std::sin(a), 500.0 * std::cos(a), 0.0},
                          {0.0, 1000.0 * std::cos(a), 0.0}});
    const auto g = ql3d::cameraGuide(*r, 500.0, 300.0);
    EXPECT_NEAR(std::remainder(g[3], 360.0), 0.0, 1.0);
}

TEST(CameraGuideTest, WindowBelowOneActsAsOne) {
    const auto r = route({{0.0, 0.0, 0.0}, {0.0, 100.0, 0.0}, {100.0, 100.0, 0.0}});
    EXPECT_EQ(ql3d::cameraGuide(*r, 100.0, 0.0), ql3d::cameraGuide(*r, 100.0, 1.0));
    EXPECT_EQ(ql3d::cameraGuide(*r, 100.0, -5.0), ql3d::cameraGuide(*r, 100.0, 1.0));
}

TEST(CameraGuideTest, FarBeyondTheEndGivesTheLastPointAndBearing) {
    const auto r = route({{0.0, 0.0, 0.0}, {0.0, 100.0, 0.0}, {100.0, 100.0, 0.0}});
    const auto g = ql3d::cameraGuide(*r, 1e6, 0.0);
    EXPECT_NEAR(g[0], 100.0, 0.5);
    EXPECT_NEAR(g[1], 100.0, 1e-9);
    EXPECT_NEAR(g[3], 90.0, 1e-9);
    const auto before = ql3d::cameraGuide(*r, -1e6, 0.0);
    EXPECT_NEAR(before[1], 0.0, 0.5);
    EXPECT_NEAR(before[3], 0.0, 1e-9);
}

// A route through the corners (metres) with a point every 4 m or less, as the route builder lays
// them, turned 3 degrees from north so that the bearings of its pieces carry rounding; the
// points in the other order when backwards.
std::shared_ptr<const ql3d::RouteData> laidOut(const std::vector<Vec3>& corners, bool backwards) {
    const double c = std::cos(3.0 * std::numbers::pi / 180.0);
    const double s = std::sin(3.0 * std::numbers::pi / 180.0);
    std::vector<Vec3> points;
    const auto add = [&](double x, double y) {
        points.push_back({c * x + s * y, c * y - s * x, 0.0});
    };
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
        const Vec3& a = corners[i];
        const Vec3& b = corners[i + 1];
        const double n = std::ceil(std::hypot(b.x - a.x, b.y - a.y) / 4.0);
        for (double k = 0.0; k < n; k += 1.0)
            add(a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n);
    }
    add(corners.back().x, corners.back().y);
    if (backwards) std::reverse(points.begin(), points.end());
    return route(std::move(points));
}

// Routes that go back on themselves, turn on a spot or go round: the camera's heading is one
// continuous function of the distance along the route, whichever way it is travelled.
struct TurningRoute {
    std::string name;
    std::vector<Vec3> corners;
    double turn;  // the net turn from start to end, either way round
    bool once;    // whether the heading turns one way only
};

const std::vector<TurningRoute> kTurningRoutes = {
    {"out and back", {{0, 0}, {0, 300}, {0, 0}}, 180.0, true},
    // Southward the bearings wrap from 180 to -180 before the turn round.
    {"out and back round a bend",
     {{0, 0}, {30, -150}, {0, -300}, {30, -150}, {0, 0}},
     180.0,
     false},
    {"out, back and out", {{0, 0}, {0, 300}, {0, 0}, {0, 300}}, 0.0, false},
    {"a spur off a street", {{0, 0}, {0, 300}, {150, 300}, {0, 300}, {0, 600}}, 0.0, false},
    {"a hairpin",
     {{0, 0},
      {0, 300},
      {300 * std::sin(179.9 * std::numbers::pi / 180.0),
       300 + 300 * std::cos(179.9 * std::numbers::pi / 180.0)}},
     180.0,
     true},
    {"a square twice round",
     {{0, 0}, {0, 200}, {200, 200}, {200, 0}, {0, 0}, {0, 200}, {200, 200}, {200, 0}, {0, 0}},
     630.0,
     true},
    {"two points", {{0, 0}, {0, 300}}, 0.0, true},
};

// The weight is at most 1 / w, so the mean heading moves by at most 1 / w of the turns the
// route makes per metre of d: the sum of all its turns, a turn round counted as the longer way
// (less than a degree more).
TEST(CameraGuideTest, HeadingIsContinuousAlongRoutesThatTurnBack) {
    for (const TurningRoute& c : kTurningRoutes) {
        double turns = 0.0;
        for (size_t i = 1; i + 1 < c.corners.size(); ++i) {
            const double in = bearing(c.corners[i - 1], c.corners[i]);
            const double out = bearing(c.corners[i], c.corners[i + 1]);
            turns += std::fabs(std::remainder(out - in, 360.0)) + 1.0;
        }
        for (const bool backwards : {false, true}) {
            const auto r = laidOut(c.corners, backwards);
            SCOPED_TRACE(c.name + (backwards ? ", backwards" : ""));
            // Shorter than every leg: the window sees one bearing at either end.
            const double net =
                ql3d::cameraGuide(*r, r->length, 20.0)[3] - ql3d::cameraGuide(*r, 0.0, 20.0)[3];
            EXPECT_NEAR(std::fabs(net), c.turn, 0.2);
            for (const double w : {50.0, 150.0, 250.0}) {
                const double step = 1.0;
                const double most = step * turns / w + 1e-9;
                double before = ql3d::cameraGuide(*r, 0.0, w)[3];
                size_t faults = 0;
                for (double d = step; d <= r->length; d += step) {
                    const double h = ql3d::cameraGuide(*r, d, w)[3];
                    const bool jumps = std::fabs(h - before) > most;
                    const bool turnsBack = c.once && (h - before) * net < -1e-9;
                    if ((jumps || turnsBack) && ++faults <= 3)
                        ADD_FAILURE() << "w " << w << ", d " << d << ": " << before << " to " << h;
                    before = h;
                }
            }
        }
    }
}

}  // namespace
