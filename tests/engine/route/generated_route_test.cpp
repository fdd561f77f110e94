#include "ql3d/package3d.hpp"
#include "ql3d/route/route_builder.hpp"
#include "ql3d/scene3d.hpp"
#include "qltest/synthetic_package.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Routes on the scene of a generated town, whose road route crosses the river on the bridge of
// a main street: a straight ramp between the bridge's end heights over the river's valley.
namespace {

using ql3d::RouteData;
using ql3d::Vec3;

class GeneratedRouteTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<qltest::TempDir>("ql-route");
        trip_ = std::make_unique<qltest::RoutePackage>(
            qltest::generateRoutePackage(dir_->path() / "trip"));
        auto package = std::make_shared<ql3d::Package3D>();
        std::string err;
        if (!package->load(trip_->basemap.folder.string(), &err)) throw std::runtime_error(err);
        scene_ = ql3d::Scene3D::build(package, &err);
        if (!scene_) throw std::runtime_error(err);
    }
    void SetUp() override { ASSERT_TRUE(scene_) << "the generated town did not load"; }

    static void TearDownTestSuite() {
        scene_.reset();
        trip_.reset();
        dir_.reset();
    }

    static const ql3d::Package3D& package() { return *scene_->package; }

    static Vec3 local(ql::Point p) {
        const ql3d::LocalFrame& f = package().frame;
        return {(p.lon - f.lon0) * f.metresPerDegreeLon, (p.lat - f.lat0) * f.metresPerDegreeLat,
                0.0};
    }

    // The route line's three northward steps: street, bridge, street. Returns the index of the
    // bridge's first point in the path.
    static size_t bridgeStart() {
        const std::vector<ql::Point>& path = trip_->path;
        for (size_t i = 0; i + 3 < path.size(); ++i) {
            if (path[i].lon == path[i + 1].lon && path[i + 1].lon == path[i + 3].lon) return i + 1;
        }
        throw std::runtime_error("no bridge on the generated route");
    }

    static double ground(const Vec3& p) { return package().terrain.heightOnMesh(p.x, p.y); }

    // Half width of the bridge between two path points: the class of the 3D road whose line
    // has both as its ends; main streets only.
    static double bridgeHalfWidth(ql::Point a, ql::Point b) {
        const ql::Dataset& roads = package().roads3d;
        std::vector<ql::Point> line;
        for (const ql::CountryRecord& r : roads.records) {
            if (r.ringCount != 1 || r.firstRing >= roads.rings.size()) continue;
            roads.decodeRing(roads.rings[r.firstRing], &line);
            const auto near = [](ql::Point p, ql::Point q) {
                return std::fabs(p.lon - q.lon) < 1e-6 && std::fabs(p.lat - q.lat) < 1e-6;
            };
            if (line.size() < 2 || !near(line.front(), a) || !near(line.back(), b)) continue;
            const std::string cls = roads.str(r.featureClass);
            if (cls == "primary") return 6.0;
            if (cls == "secondary") return 5.0;
            if (cls == "tertiary") return 4.5;
            throw std::runtime_error("bridge of class " + cls);
        }
        throw std::runtime_error("no bridge between the path points");
    }

    // The highest ground across a northward deck's end, sampled every 5 cm.
    static double highestAcross(const Vec3& end, double halfWidth) {
        double high = -1e300;
        for (double dx = -halfWidth; dx <= halfWidth + 1e-9; dx += 0.05) {
            high = std::max(high, ground({end.x + dx, end.y, 0.0}));
        }
        return high;
    }

    // Checks that the route runs over the bridge on its deck: heights rising straight from one
    // end to the other, each end on the highest ground across the deck there, above the valley
    // floor in the middle.
    static void expectOnTheDeck(const RouteData& route) {
        const size_t b = bridgeStart();
        const Vec3 south = local(trip_->path[b]);
        const Vec3 north = local(trip_->path[b + 1]);
        const double halfWidth = bridgeHalfWidth(trip_->path[b], trip_->path[b + 1]);
        const double z0 = highestAcross(south, halfWidth);
        const double z1 = highestAcross(north, halfWidth);
        size_t onDeck = 0;
        double clearance = 0.0;
        for (const Vec3& p : route.points) {
            if (std::fabs(p.x - south.x) > 1.0 || p.y < south.y + 4.0 || p.y > north.y - 4.0) {
                continue;
            }
            ++onDeck;
            const double t = (p.y - south.y) / (north.y - south.y);
            EXPECT_NEAR(p.z, z0 + t * (z1 - z0), 0.25) << p.y;
            clearance = std::max(clearance, p.z - ground(p));
        }
        EXPECT_GE(onDeck, 10u);
        EXPECT_GT(clearance, 1.0);
    }

    static double longestStep(const RouteData& r) {
        double longest = 0.0;
        for (size_t i = 1; i < r.cumulative.size(); ++i) {
            longest = std::max(longest, r.cumulative[i] - r.cumulative[i - 1]);
        }
        return longest;
    }

    inline static std::unique_ptr<qltest::TempDir> dir_;
    inline static std::unique_ptr<qltest::RoutePackage> trip_;
    inline static std::shared_ptr<const ql3d::Scene3D> scene_;
};

TEST_F(GeneratedRouteTest, ARouteOverTheBridgeTakesTheDeckHeights) {
    // From the street south of the bridge to the street north of it.
    const size_t b = bridgeStart();
    const auto midpoint = [](ql::Point a, ql::Point c) {
        return ql::Point{(a.lon + c.lon) / 2, (a.lat + c.lat) / 2};
    };
    const ql::Point from = midpoint(trip_->path[b - 1], trip_->path[b]);
    const ql::Point to = midpoint(trip_->path[b + 1], trip_->path[b + 2]);
    char text[128];
    std::snprintf(text, sizeof text, "%.7f %.7f; %.7f %.7f", from.lat, from.lon, to.lat, to.lon);
    std::string message;
    const auto route = ql3d::buildRoute(*scene_, text, &message);
    ASSERT_TRUE(route) << message;
    EXPECT_LE(longestStep(*route), 4.0);
    expectOnTheDeck(*route);
    // Off the bridge the route lies on its street, which rests on the ground: never under it,
    // and above it only as far as the ground rises across the street.
    const Vec3 start = route->points.front();
    EXPECT_GE(start.z, ground(start) - 1e-3);
    EXPECT_LE(start.z, ground(start) + 0.5);
}

TEST_F(GeneratedRouteTest, AnImportedRoutePackageBecomesARouteOnTheScene) {
    std::string message;
    const auto route = ql3d::loadImportedRoute(*scene_, trip_->routeFile.string(), &message);
    ASSERT_TRUE(route) << message;

    std::vector<std::string> names;
    for (const qltest::RouteStation& s : trip_->stations) names.push_back(s.name);
    EXPECT_EQ(route->stationNames, names);

    // The line keeps its shape: same ends, same length, at most 4 m between points.
    double pathLength = 0.0;
    for (size_t i = 1; i < trip_->path.size(); ++i) {
        const Vec3 a = local(trip_->path[i - 1]);
        const Vec3 c = local(trip_->path[i]);
        pathLength += std::hypot(c.x - a.x, c.y - a.y);
    }
    EXPECT_NEAR(route->length, pathLength, 1e-6);
    const Vec3 first = local(trip_->path.front());
    const Vec3 last = local(trip_->path.back());
    EXPECT_NEAR(route->points.front().x, first.x, 1e-9);
    EXPECT_NEAR(route->points.front().y, first.y, 1e-9);
    EXPECT_NEAR(route->points.back().x, last.x, 1e-9);
    EXPECT_NEAR(route->points.back().y, last.y, 1e-9);
    EXPECT_LE(longestStep(*route), 4.0);

    // Stations in order along the line, each at the route point nearest to it.
    ASSERT_EQ(route->stationDistances.size(), names.size());
    EXPECT_EQ(route->stationDistances.front(), 0.0);
    EXPECT_EQ(route->stationDistances.back(), route->length);
    for (size_t i = 1; i + 1 < names.size(); ++i) {
        EXPECT_GT(route->stationDistances[i], route->stationDistances[i - 1]);
        const Vec3 at = route->positionAt(route->stationDistances[i]);
        const Vec3 station = local(trip_->stations[i].at);
        EXPECT_LE(std::hypot(at.x - station.x, at.y - station.y), 2.0 + 2.0) << names[i];
    }
    expectOnTheDeck(*route);
}

}  // namespace
