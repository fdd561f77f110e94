#include "ql3d/route/route_builder.hpp"

#include "ql3d/package3d.hpp"
#include "ql3d/scene3d.hpp"
#include "qltest/qld_writer.hpp"
#include "qltest/road_grid.hpp"
#include "qltest/route_package.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Routes built over a scene made by hand: the road grid of the test support around
// (13.001, 52.0005), flat ground unless a test says otherwise, and an empty road height index.
namespace {

using ql3d::Package3D;
using ql3d::RouteData;
using ql3d::Scene3D;

constexpr double kMetresPerDegreeLon = 68500.0;
constexpr double kMetresPerDegreeLat = 111250.0;

qltest::QldFeature place(const std::string& name, ql::Point at) {
    qltest::QldFeature f(name, {});
    f.anchor = at;
    f.box = qltest::QldBox{at.lon, at.lat, at.lon, at.lat};
    f.rank = 1;
    return f;
}

std::shared_ptr<Package3D> gridPackage() {
    auto package = std::make_shared<Package3D>();
    package->layers[0] = qltest::roadGridFile().load();
    qltest::QldWriter places;
    places.add(place("Ahof", qltest::roadGridPoint(0, 0)));
    places.add(place("Fdorf", qltest::roadGridPoint(2, 1)));
    package->layers[4] = places.load();
    package->loaded = true;
    package->frame = {13.001, 52.0005, kMetresPerDegreeLon, kMetresPerDegreeLat};
    package->terrain.makeFlat(12.99, 51.99, 13.01, 52.01, 7.0f);
    package->terrain.bind(package->frame);
    return package;
}

std::shared_ptr<Scene3D> sceneOf(std::shared_ptr<const Package3D> package) {
    auto scene = std::make_shared<Scene3D>();
    scene->package = std::move(package);
    return scene;
}

ql3d::Vec3 local(ql::Point p, double z) {
    return {(p.lon - 13.001) * kMetresPerDegreeLon, (p.lat - 52.0005) * kMetresPerDegreeLat, z};
}

void expectNear(const ql3d::Vec3& a, const ql3d::Vec3& b, double tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Steps between consecutive points, horizontally.
double longestStep(const RouteData& r) {
    double longest = 0.0;
    for (size_t i = 1; i < r.cumulative.size(); ++i) {
        longest = std::max(longest, r.cumulative[i] - r.cumulative[i - 1]);
    }
    return longest;
}

TEST(RouteBuilderTest, RoutesTheStationsOverThePackagesRoads) {
    const auto scene = sceneOf(gridPackage());
    std::string message;
    // A to F: the footway diagonal to E, then east along the primary link.
    const auto route = ql3d::buildRoute(*scene, "52.000 13.000; Fdorf", &message);
    ASSERT_TRUE(route) << message;
    EXPECT_EQ(route->stationNames, (std::vector<std::string>{"52.000 13.000", "Fdorf"}));
    expectNear(route->points.front(), local(qltest::roadGridPoint(0, 0), 7.0), 1e-6);
    // The place's anchor, stored in single precision, snaps a few centimetres off F.
    expectNear(route->points.back(), local(qltest::roadGridPoint(2, 1), 7.0), 0.1);
    const ql3d::Vec3 e = local(qltest::roadGridPoint(1, 1), 7.0);
    const double toE = std::hypot(e.x - route->points.front().x, e.y - route->points.front().y);
    expectNear(route->positionAt(toE), e, 1e-6);
    EXPECT_NEAR(route->length, toE + 0.001 * kMetresPerDegreeLon, 0.1);
    EXPECT_LE(longestStep(*route), 4.0);
    EXPECT_EQ(route->stationDistances, (std::vector<double>{0.0, route->length}));
    for (const ql3d::Vec3& p : route->points) EXPECT_EQ(p.z, 7.0);
    EXPECT_EQ(route->ribbon.size(), 2 * route->points.size());
}

TEST(RouteBuilderTest, InnerStationsSitWhereTheRoutePassesThem) {
    const auto scene = sceneOf(gridPackage());
    std::string message;
    // A, C, then back to B: the route passes B on its way to C.
    const auto route = ql3d::buildRoute(*scene, "Ahof, 52 13.002, 52 13.001", &message);
    ASSERT_TRUE(route) << message;
    const double ab = 0.001 * kMetresPerDegreeLon;
    ASSERT_EQ(route->stationDistances.size(), 3u);
    EXPECT_EQ(route->stationDistances[0], 0.0);
    EXPECT_NEAR(route->stationDistances[1], 2 * ab, 1e-6);
    EXPECT_NEAR(route->stationDistances[2], 3 * ab, 1e-6);
    EXPECT_EQ(route->stationDistances[2], route->length);
}

TEST(RouteBuilderTest, PointsTakeTheDeckHeightOfARoadRunningAlongThem) {
    auto scene = sceneOf(gridPackage());
    // A deck at 20 m along A-B-C, and a crossing line at 50 m nearer to the route's middle.
    const ql3d::Vec3 a = local(qltest::roadGridPoint(0, 0), 0.0);
    const ql3d::Vec3 c = local(qltest::roadGridPoint(2, 0), 0.0);
    for (double x = a.x; x <= c.x; x += 4.0) scene->roadHeights.add(x, a.y + 1.0, 20.0, 1.0, 0.0);
    const double middle = (a.x + c.x) / 2;
    scene->roadHeights.add(middle, a.y, 50.0, 0.0, 1.0);
    std::string message;
    const auto route = ql3d::buildRoute(*scene, "52 13, 52 13.002", &message);
    ASSERT_TRUE(route) << message;
    for (const ql3d::Vec3& p : route->points) {
        // Samples lie every 4 m, 1 m off the route: the nearest is never more than 3 m away
        // except past the last one.
        if (p.x <= c.x - 2.0) {
            EXPECT_EQ(p.z, 20.0) << p.x;
        }
    }
}

// Terrain rising 100 m from west to east over the grid, with a bump in the middle; its cells
// are 68.5 m by 83.4 m.
void slopeTerrain(Package3D* package) {
    std::vector<float> heights;
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 5; ++col)
            heights.push_back(25.0f * col + (row == 2 ? 30.0f : 0.0f));
    }
    ASSERT_TRUE(package->terrain.assign(5, 5, 12.999, 51.999, 13.003, 52.002, heights));
    package->terrain.bind(package->frame);
    ASSERT_FALSE(package->terrain.flat);
}

TEST(RouteBuilderTest, BetweenTheSamplesOfADeckThePointsStayOnIt) {
    auto package = gridPackage();
    slopeTerrain(package.get());
    auto scene = sceneOf(package);
    // A deck along A-B-C sampled only every 25 m, rising from 60 m to 70 m.
    const ql3d::Vec3 a = local(qltest::roadGridPoint(0, 0), 0.0);
    const ql3d::Vec3 c = local(qltest::roadGridPoint(2, 0), 0.0);
    const auto deck = [&](double x) { return 60.0 + 10.0 * (x - a.x) / (c.x - a.x); };
    for (double x = a.x; x <= c.x; x += 25.0) scene->roadHeights.add(x, a.y, deck(x), 1.0, 0.0);
    std::string message;
    const auto route = ql3d::buildRoute(*scene, "52 13, 52 13.002", &message);
    ASSERT_TRUE(route) << message;
    const double lastSample = a.x + 125.0;
    for (const ql3d::Vec3& p : route->points) {
        if (p.x < lastSample) {
            // Hits lie up to 3 m from a sample, whose height they take.
            EXPECT_NEAR(p.z, deck(p.x), 10.0 * 3.0 / (c.x - a.x) + 1e-9) << p.x;
        } else if (p.x > lastSample + 3.0) {
            EXPECT_EQ(p.z, static_cast<double>(package->terrain.heightOnMesh(p.x, p.y))) << p.x;
        }
    }
}

TEST(RouteBuilderTest, SamplesFartherApartThanATerrainCellLeaveTheGroundBetween) {
    auto package = gridPackage();
    slopeTerrain(package.get());
    auto scene = sceneOf(package);
    // Only the two ends of A-C carry samples, 137 m apart: more than a terrain cell.
    const ql3d::Vec3 a = local(qltest::roadGridPoint(0, 0), 0.0);
    const ql3d::Vec3 c = local(qltest::roadGridPoint(2, 0), 0.0);
    scene->roadHeights.add(a.x, a.y, 60.0, 1.0, 0.0);
    scene->roadHeights.add(c.x, c.y, 70.0, 1.0, 0.0);
    std::string message;
    const auto route = ql3d::buildRoute(*scene, "52 13, 52 13.002", &message);
    ASSERT_TRUE(route) << message;
    EXPECT_EQ(route->points.front().z, 60.0);
    EXPECT_EQ(route->points.back().z, 70.0);
    for (const ql3d::Vec3& p : route->points) {
        if (p.x > a.x + 3.0 && p.x < c.x - 3.0) {
            EXPECT_EQ(p.z, static_cast<double>(package->terrain.heightOnMesh(p.x, p.y))) << p.x;
        }
    }
}

TEST(RouteBuilderTest, ElsewhereThePointsLieOnTheTerrainMesh) {
    auto package = gridPackage();
    slopeTerrain(package.get());
    const auto scene = sceneOf(package);
    std::string message;
    const auto route = ql3d::buildRoute(*scene, "52 13, 52 13.002", &message);
    ASSERT_TRUE(route) << message;
    for (const ql3d::Vec3& p : route->points) {
        EXPECT_EQ(p.z, static_cast<double>(package->terrain.heightOnMesh(p.x, p.y)));
    }
    EXPECT_GT(route->points.back().z, route->points.front().z + 10.0);
}

TEST(RouteBuilderTest, LoadsAnImportedRoutePackage) {
    auto package = gridPackage();
    package->frame = {13.405, 52.505, kMetresPerDegreeLon, kMetresPerDegreeLat};
    const auto scene = sceneOf(package);
    qltest::TempDir dir;
    const auto file =
        qltest::writeRoutePackage(dir.path(), qltest::routeFile(qltest::sampleRoutePoints()),
                                  qltest::stationsFile(qltest::sampleStations()));
    std::string message;
    const auto route = ql3d::loadImportedRoute(*scene, file.string(), &message);
    ASSERT_TRUE(route) << message;
    EXPECT_EQ(route->stationNames, (std::vector<std::string>{"Alexanderplatz",
                                                             "Jannowitzbr\xC3\xBC"
                                                             "cke",
                                                             "Ostbahnhof"}));
    // 0.01 degrees east, then 0.01 north; the middle station halfway up the second leg.
    const double east = 0.01 * kMetresPerDegreeLon;
    const double north = 0.01 * kMetresPerDegreeLat;
    EXPECT_NEAR(route->length, east + north, 1e-6);
    ASSERT_EQ(route->stationDistances.size(), 3u);
    EXPECT_NEAR(route->stationDistances[1], east + north / 2, 4.0);
    EXPECT_LE(longestStep(*route), 4.0);
}

// Writes a route package whose stations sit on the route's ends and loads it onto the scene.
std::shared_ptr<const RouteData> importRoute(const Scene3D& scene,
                                             const std::vector<ql::Point>& points,
                                             std::string* message) {
    qltest::TempDir dir;
    const auto file = qltest::writeRoutePackage(
        dir.path(), qltest::routeFile(points),
        qltest::stationsFile({{"A", points.front()}, {"B", points.back()}}));
    return ql3d::loadImportedRoute(scene, file.string(), message);
}

TEST(RouteBuilderTest, FailuresNameTheirCause) {
    const auto scene = sceneOf(gridPackage());
    auto noRoads = gridPackage();
    noRoads->layers[0] = ql::Dataset{};
    const auto noRoadsScene = sceneOf(noRoads);
    // Metres per degree that make any route far too long to densify.
    auto huge = gridPackage();
    huge->frame.metresPerDegreeLon = 1e300;
    const auto hugeScene = sceneOf(huge);

    std::string ahof33;
    for (int i = 0; i < 33; ++i) ahof33 += "Ahof;";

    using Build = std::function<std::shared_ptr<const RouteData>(std::string*)>;
    const auto text = [](const Scene3D& on, std::string stations) -> Build {
        return [&on, stations](std::string* m) { return ql3d::buildRoute(on, stations, m); };
    };
    struct Case {
        const char* what;
        Build build;
        std::string message;
    };
    const Case cases[] = {
        {"long text", text(*scene, std::string(4097, ' ')), "Zu viele Stationen"},
        {"no stations", text(*scene, " ;, \t"), "Mindestens zwei Stationen angeben"},
        {"33 stations", text(*scene, ahof33), "Hoechstens 32 Stationen"},
        {"unknown place", text(*scene, "Ahof, Nirgendwo"),
         "Station nicht im Paket gefunden: Nirgendwo"},
        {"off the roads", text(*scene, "Ahof, 52.01 13.0"),
         "Eine Station liegt weiter als erlaubt von einer Strasse entfernt."},
        {"no roads", text(*noRoadsScene, "Ahof, Fdorf"), "Keine gueltigen Strassendaten geladen."},
        {"one point", text(*scene, "52 13, 52 13"),
         "Keine Strassenverbindung zwischen den Stationen"},
        {"too long", text(*hugeScene, "Ahof, Fdorf"),
         "Route zu lang fuer die 3D-Ansicht (mehr als 800 km)"},
        {"wrong file",
         [&](std::string* m) { return ql3d::loadImportedRoute(*scene, "/tmp/stations.qld", m); },
         "Route nicht ladbar: Bitte route.qld als Routenpaket auswaehlen."},
        {"no length",
         [&](std::string* m) {
             return importRoute(*scene, {{13.4, 52.5}, {13.4, 52.5}}, m);
         },
         "Route hat keine Laenge"},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_FALSE(c.build(&message)) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
        // The message is optional.
        EXPECT_FALSE(c.build(nullptr)) << c.what;
    }
}

TEST(RouteBuilderTest, ARouteMayHoldTwoHundredThousandPoints) {
    // 100 km per degree along the equator: 4 m steps over 799 990 m make 199 999 points.
    auto package = gridPackage();
    package->frame = {0.0, 0.0, 100000.0, 100000.0};
    const auto scene = sceneOf(package);
    std::string message;
    const auto longest = importRoute(*scene, {{0.0, 0.0}, {7.9999, 0.0}}, &message);
    ASSERT_TRUE(longest) << message;
    EXPECT_EQ(longest->points.size(), 199999u);
    EXPECT_FALSE(importRoute(*scene, {{0.0, 0.0}, {8.0001, 0.0}}, &message));
    EXPECT_EQ(message, "Route zu lang fuer die 3D-Ansicht (mehr als 800 km)");
}

}  // namespace
