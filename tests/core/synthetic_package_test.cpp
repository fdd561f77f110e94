/*
 * Tests the synthetic place and route packages from qltest. Every generated .qld layer must pass
 * validateRegionalFile and load as a Dataset whose counts match the generator's LayerSummary. The
 * layers together must load as a RegionalMap with the package's exact bounds and centre. A fixture
 * generates one small package once per suite in a temporary folder for the read-only content
 * checks. Other tests generate their own packages to check size limits, seed determinism, option
 * switches, refused inputs, and route packages whose stations and lines agree with the basemap and
 * the road router.
 */
#include "qltest/synthetic_package.hpp"

#include "ql/building_height.hpp"
#include "ql/dataset.hpp"
#include "ql/imported_route.hpp"
#include "ql/regional_file_check.hpp"
#include "ql/regional_map.hpp"
#include "ql/road_router.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qltest::PackageOptions;
using qltest::PackageSize;
using qltest::PlacePackage;

// Reads the whole file in binary mode so the seed test compares bytes exactly as written.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Both checks use EXPECT, so a failure is reported but the dataset is still returned and the
// caller carries on.
ql::Dataset loadChecked(const fs::path& path) {
    std::string error;
    EXPECT_TRUE(ql::validateRegionalFile(path.string(), &error)) << error;
    ql::Dataset data;
    EXPECT_TRUE(data.load(path.string(), &error)) << error;
    return data;
}

// Every .qld passes the strict check and holds what the summary says.
void expectValidFiles(const PlacePackage& p) {
    // Each layer listed in the summary must match its record, ring and point counts and hold at
    // least one record.
    for (const qltest::LayerSummary& layer : p.layers) {
        SCOPED_TRACE(layer.file);
        const ql::Dataset data = loadChecked(p.file(layer.file));
        EXPECT_EQ(data.records.size(), layer.records);
        EXPECT_EQ(data.rings.size(), layer.rings);
        EXPECT_EQ(data.pointCount, layer.points);
        EXPECT_GT(layer.records, 0u);
    }
}

// Tallies records by their featureClass string, looked up through the dataset's string table.
std::map<std::string, size_t> classCounts(const ql::Dataset& data) {
    std::map<std::string, size_t> counts;
    for (const ql::CountryRecord& r : data.records) ++counts[data.str(r.featureClass)];
    return counts;
}

// Treats coordinates within 1e-9 degrees as equal, so route points can be matched to bridge ends.
bool same(ql::Point a, ql::Point b) {
    return std::fabs(a.lon - b.lon) < 1e-9 && std::fabs(a.lat - b.lat) < 1e-9;
}

// Counts records whose attributes3d text contains the given substring, so "bridge=1" also matches
// inside longer tags.
size_t countAttribute(const ql::Dataset& data, const char* text) {
    size_t n = 0;
    for (const ql::CountryRecord& r : data.records) {
        if (std::strstr(data.str(r.attributes3d), text)) ++n;
    }
    return n;
}

// tileMap is passed straight through to RegionalMap::load. Bounds and centre are compared with
// exact equality, so the map must reproduce the generator's values without rounding.
void expectRegionalMapLoads(const PlacePackage& p, bool tileMap) {
    ql::RegionalMap map;
    std::string error;
    ASSERT_TRUE(map.load(p.folder.string(), &error, tileMap)) << error;
    EXPECT_EQ(map.minLon(), p.minLon);
    EXPECT_EQ(map.minLat(), p.minLat);
    EXPECT_EQ(map.maxLon(), p.maxLon);
    EXPECT_EQ(map.maxLat(), p.maxLat);
    EXPECT_EQ(map.centerLon(), p.centre.lon);
    EXPECT_EQ(map.centerLat(), p.centre.lat);
    // map.layers is indexed 0 to 4 in this file order; land, landuse and roadnames are separate
    // members.
    const char* const files[] = {"roads.qld", "water.qld", "parks.qld", "buildings.qld",
                                 "places.qld"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(map.layers[i].records.size(), p.layer(files[i])->records) << files[i];
    }
    EXPECT_EQ(map.land.records.size(), p.layer("land.qld")->records);
    EXPECT_EQ(map.landuse.records.size(), p.layer("landuse.qld")->records);
    EXPECT_EQ(map.roadnames.records.size(), p.layer("roadnames.qld")->records);
}

// One small package for the whole suite.
class SyntheticPackageTest : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite; every TEST_F then reads the same package.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<qltest::TempDir>("ql-synthetic");
        small_ = std::make_unique<PlacePackage>(qltest::generatePlacePackage(*dir_ / "small"));
    }
    // Resets in reverse order of creation, so the package is released before its temporary folder.
    static void TearDownTestSuite() {
        small_.reset();
        dir_.reset();
    }

    // Static so that one package is shared by the suite; tests must only read it.
    static std::unique_ptr<qltest::TempDir> dir_;
    static std::unique_ptr<PlacePackage> small_;
};

std::unique_ptr<qltest::TempDir> SyntheticPackageTest::dir_;
std::unique_ptr<PlacePackage> SyntheticPackageTest::small_;

TEST_F(SyntheticPackageTest, SmallPackageFilesPassTheStrictCheck) {
    const PlacePackage& p = *small_;
    // Eleven .qld layers are summarised; quorlam3d.json is checked separately as a plain file.
    ASSERT_EQ(p.layers.size(), 11u);
    for (const char* file :
         {"origin.qld", "roads.qld", "water.qld", "parks.qld", "buildings.qld", "places.qld",
          "land.qld", "landuse.qld", "roadnames.qld", "buildings3d.qld", "roads3d.qld"}) {
        EXPECT_NE(p.layer(file), nullptr) << file;
    }
    expectValidFiles(p);
    EXPECT_TRUE(fs::is_regular_file(p.file("quorlam3d.json")));
    EXPECT_EQ(p.layer("origin.qld")->records, 1u);
    // About 2 km square with a few hundred features.
    EXPECT_NEAR((p.maxLat - p.minLat) * 111200.0, 2000.0, 20.0);
    EXPECT_GT(p.layer("buildings.qld")->records, 150u);
    EXPECT_LT(p.layer("buildings.qld")->records, 600u);
    EXPECT_LT(p.regionalPoints, 20000u);
}

TEST_F(SyntheticPackageTest, SmallPackageLoadsAsRegionalMap) {
    expectRegionalMapLoads(*small_, false);
}

TEST_F(SyntheticPackageTest, CutOutAndPlacesAreDescribed) {
    const PlacePackage& p = *small_;
    const ql::Dataset origin = loadChecked(p.file("origin.qld"));
    ASSERT_EQ(origin.records.size(), 1u);
    EXPECT_EQ(origin.str(origin.records[0].name), p.name);
    // The stored box is widened to double before an exact comparison, so the package bounds must
    // be values the record holds without loss.
    EXPECT_EQ(static_cast<double>(origin.records[0].minLon), p.minLon);
    EXPECT_EQ(static_cast<double>(origin.records[0].maxLat), p.maxLat);
    EXPECT_NEAR(p.centre.lon, 13.4, 1e-5);
    EXPECT_NEAR(p.centre.lat, 52.5, 1e-5);

    const ql::Dataset places = loadChecked(p.file("places.qld"));
    ASSERT_EQ(places.records.size(), p.places.size());
    std::set<std::string> names;
    for (size_t i = 0; i < p.places.size(); ++i) {
        EXPECT_EQ(places.str(places.records[i].name), p.places[i].name);
        EXPECT_EQ(static_cast<double>(places.records[i].anchorLon), p.places[i].at.lon);
        EXPECT_EQ(static_cast<double>(places.records[i].anchorLat), p.places[i].at.lat);
        names.insert(p.places[i].name);
    }
    EXPECT_EQ(names.size(), p.places.size()) << "place names are unique";
    // The first place record must be the one found for the package's own name.
    EXPECT_EQ(places.findPlace(p.name, true), 0);
}

TEST_F(SyntheticPackageTest, RoadsHaveClassesBridgesAndTunnels) {
    const PlacePackage& p = *small_;
    const ql::Dataset roads = loadChecked(p.file("roads.qld"));
    const std::map<std::string, size_t> classes = classCounts(roads);
    for (const char* cls :
         {"motorway", "motorway_link", "trunk", "primary", "secondary", "residential", "footway",
          "cycleway", "path", "steps", "track", "rail", "tram", "platform", "construction"}) {
        EXPECT_GT(classes.count(cls), 0u) << cls;
    }
    EXPECT_GE(p.bridges, 3u);
    EXPECT_EQ(p.tunnels, 2u);  // one street, one railway
    // Bridge and tunnel tags in roads.qld must match the summary counts exactly.
    EXPECT_EQ(countAttribute(roads, "ql3d1;bridge=1"), p.bridges);
    EXPECT_EQ(countAttribute(roads, "ql3d1;tunnel=1"), p.tunnels);

    const ql::Dataset roads3d = loadChecked(p.file("roads3d.qld"));
    EXPECT_EQ(roads3d.records.size(), roads.records.size());
    // Every roads3d record carries the "ql3d1;" prefix.
    EXPECT_EQ(countAttribute(roads3d, "ql3d1;"), roads3d.records.size());
    EXPECT_EQ(countAttribute(roads3d, "bridge=1"), p.bridges);

    const ql::Dataset names = loadChecked(p.file("roadnames.qld"));
    // Every roadnames ring has kind 2, and every roadnames record has a rank of at least 1.
    for (const ql::RingRecord& r : names.rings) EXPECT_EQ(r.kind, 2u);
    for (const ql::CountryRecord& r : names.records) EXPECT_GE(r.rank, 1.0);
}

TEST_F(SyntheticPackageTest, BuildingsMixHeightSources) {
    const PlacePackage& p = *small_;
    const ql::Dataset flat = loadChecked(p.file("buildings.qld"));
    size_t measured = 0;
    size_t holes = 0;
    for (const ql::CountryRecord& r : flat.records) {
        bool m = false;
        // Only the measured flag is used here; the returned height is discarded.
        ql::regionalBuildingHeight(flat, r, &m);
        measured += m ? 1 : 0;
    }
    // Rings of kind 1 are counted as holes.
    for (const ql::RingRecord& r : flat.rings) holes += r.kind == 1 ? 1 : 0;
    // Between a quarter and nine tenths of buildings must be measured; with 400 buildings that is
    // 101 to 359.
    EXPECT_GT(measured, flat.records.size() / 4);
    EXPECT_LT(measured, flat.records.size() * 9 / 10);
    EXPECT_GT(holes, 0u);
    EXPECT_GT(classCounts(flat).size(), 4u);

    const ql::Dataset solid = loadChecked(p.file("buildings3d.qld"));
    // buildings3d holds one record per flat building plus one per building part.
    EXPECT_EQ(solid.records.size(), flat.records.size() + p.buildingParts);
    EXPECT_GT(p.buildingParts, 0u);
    EXPECT_EQ(countAttribute(solid, "part=1"), p.buildingParts);
    // Each height source tag, a level count and a minimum height must each appear at least once.
    for (const char* source : {"src=0", "src=1", "src=2", "src=3", "levels=", ";min="}) {
        EXPECT_GT(countAttribute(solid, source), 0u) << source;
    }
}

TEST_F(SyntheticPackageTest, GreenAndWater) {
    const PlacePackage& p = *small_;
    const ql::Dataset parks = loadChecked(p.file("parks.qld"));
    const ql::Dataset water = loadChecked(p.file("water.qld"));
    const std::map<std::string, size_t> green = classCounts(parks);
    for (const char* cls : {"park", "garden", "meadow", "grass", "wetland"}) {
        EXPECT_GT(green.count(cls), 0u) << cls;
    }
    EXPECT_GT(green.count("wood") + green.count("forest"), 0u);
    const std::map<std::string, size_t> wet = classCounts(water);
    EXPECT_EQ(wet.at("river"), 1u);
    EXPECT_GE(wet.at("lake"), 1u);

    // Some lake lies inside a park's box.
    bool lakeInPark = false;
    // Containment is strict on all four sides of the bounding boxes; one lake inside one park's
    // box is enough.
    for (const ql::CountryRecord& lake : water.records) {
        if (std::strcmp(water.str(lake.featureClass), "lake") != 0) continue;
        for (const ql::CountryRecord& park : parks.records) {
            if (std::strcmp(parks.str(park.featureClass), "park") != 0) continue;
            lakeInPark |= lake.minLon > park.minLon && lake.maxLon < park.maxLon &&
                          lake.minLat > park.minLat && lake.maxLat < park.maxLat;
        }
    }
    EXPECT_TRUE(lakeInPark);
}

// Slow under the sanitizers: one package for all checks.
TEST(SyntheticPackage, LargePackageComesCloseToTheLimitsAndLoads) {
    qltest::TempDir dir("ql-synthetic");
    PackageOptions options;
    options.size = PackageSize::Large;
    const PlacePackage p = qltest::generatePlacePackage(dir / "large", options);
    expectValidFiles(p);
    // The large package's width must fall between 0.0998 and 0.10002 degrees, and its point count
    // between 900000 and 1000000.
    EXPECT_LE(p.maxLon - p.minLon, 0.10002);
    EXPECT_GT(p.maxLon - p.minLon, 0.0998);
    EXPECT_LE(p.regionalPoints, 1000000u);
    EXPECT_GT(p.regionalPoints, 900000u);
    size_t sum = 0;
    for (const qltest::LayerSummary& l : p.layers) {
        // regionalPoints counts every layer except the two 3D ones.
        if (l.file != "buildings3d.qld" && l.file != "roads3d.qld") sum += l.points;
    }
    EXPECT_EQ(sum, p.regionalPoints);
    expectRegionalMapLoads(p, false);
}

TEST(SyntheticPackage, SameSeedSameBytesOtherSeedOtherBytes) {
    qltest::TempDir dir("ql-synthetic");
    PackageOptions options;
    options.seed = 5;
    const PlacePackage a = qltest::generatePlacePackage(dir / "a", options);
    // a and b share seed 5 and must match byte for byte; c uses seed 6.
    const PlacePackage b = qltest::generatePlacePackage(dir / "b", options);
    options.seed = 6;
    const PlacePackage c = qltest::generatePlacePackage(dir / "c", options);

    size_t files = 0;
    std::set<std::string> same;
    for (const fs::directory_entry& e : fs::directory_iterator(a.folder)) {
        const std::string name = e.path().filename().string();
        SCOPED_TRACE(name);
        const std::string bytes = readFile(e.path());
        EXPECT_EQ(bytes, readFile(b.folder / name));
        if (bytes == readFile(c.folder / name)) same.insert(name);
        ++files;
    }
    // The folder holds two more files than the layer summary lists.
    EXPECT_EQ(files, a.layers.size() + 2);  // with terrain and manifest
    // Only what depends on the centre alone stays.
    EXPECT_EQ(same, (std::set<std::string>{"land.qld", "quorlam3d.json"}));
    EXPECT_NE(a.name, c.name);
}

TEST(SyntheticPackage, SwitchesLeaveFilesOut) {
    qltest::TempDir dir("ql-synthetic");
    PackageOptions options;
    // With terrain, 3D layers and the manifest off, the folder must hold nine .qld files and
    // nothing else.
    options.terrain = false;
    options.layers3d = false;
    options.manifest = false;
    const PlacePackage p = qltest::generatePlacePackage(dir / "bare", options);
    EXPECT_EQ(p.layers.size(), 9u);
    EXPECT_EQ(p.layer("buildings3d.qld"), nullptr);
    EXPECT_FALSE(p.manifest);
    EXPECT_EQ(p.terrainCols, 0);
    size_t files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(p.folder)) {
        EXPECT_EQ(e.path().extension(), ".qld") << e.path();
        ++files;
    }
    EXPECT_EQ(files, 9u);
}

TEST(SyntheticPackage, CentreElsewhere) {
    qltest::TempDir dir("ql-synthetic");
    PackageOptions options;
    options.centreLon = -70.65;
    options.centreLat = -33.45;
    options.seed = 99;
    const PlacePackage p = qltest::generatePlacePackage(dir / "south", options);
    expectValidFiles(p);
    EXPECT_NEAR(p.centre.lon, -70.65, 1e-5);
    EXPECT_NEAR(p.centre.lat, -33.45, 1e-5);
}

TEST(SyntheticPackage, RefusesCentresOutOfRange) {
    qltest::TempDir dir("ql-synthetic");
    for (const auto& [lon, lat] : std::vector<std::pair<double, double>>{
             {0.0, 80.5}, {180.0, 0.0}, {0.0, std::nan("")}, {-179.95, 10.0}}) {
        PackageOptions options;
        options.centreLon = lon;
        options.centreLat = lat;
        EXPECT_THROW(qltest::generatePlacePackage(dir / "x", options), std::invalid_argument)
            << lon << " " << lat;
    }
}

// Parameterised over route kinds, so each kind runs the same checks.
class SyntheticRouteTest : public ::testing::TestWithParam<qltest::RouteKind> {};

TEST_P(SyntheticRouteTest, RouteLoadsWithStationsNamedAfterPlaces) {
    qltest::TempDir dir("ql-synthetic");
    qltest::RouteOptions options;
    options.kind = GetParam();
    options.stations = 5;
    const qltest::RoutePackage r = qltest::generateRoutePackage(dir / "trip", options);

    ql::ImportedRoute route;
    std::string error;
    ASSERT_TRUE(route.load(r.routeFile.string(), &error)) << error;
    ASSERT_EQ(route.stationNames.size(), 5u);
    ASSERT_EQ(route.path.size(), r.path.size());
    for (size_t i = 0; i < r.path.size(); ++i) {
        EXPECT_NEAR(route.path[i].lon, r.path[i].lon, 1e-9);
        EXPECT_NEAR(route.path[i].lat, r.path[i].lat, 1e-9);
        // Every path point must also lie inside the basemap's bounds, with 1e-6 degrees of slack.
        EXPECT_GE(r.path[i].lon, r.basemap.minLon - 1e-6);
        EXPECT_LE(r.path[i].lon, r.basemap.maxLon + 1e-6);
        EXPECT_GE(r.path[i].lat, r.basemap.minLat - 1e-6);
        EXPECT_LE(r.path[i].lat, r.basemap.maxLat + 1e-6);
    }
    EXPECT_GT(route.metres, 1000.0);

    const ql::Dataset places = loadChecked(r.basemap.file("places.qld"));
    for (size_t i = 0; i < r.stations.size(); ++i) {
        SCOPED_TRACE(r.stations[i].name);
        EXPECT_EQ(route.stationNames[i], r.stations[i].name);
        // Station coordinates must be exact, and each station must appear in places.qld by name
        // with the same anchor.
        EXPECT_EQ(route.stations[i].lon, r.stations[i].at.lon);
        EXPECT_EQ(route.stations[i].lat, r.stations[i].at.lat);
        const int found = places.findPlace(r.stations[i].name, true);
        ASSERT_GE(found, 0);
        EXPECT_EQ(static_cast<double>(places.records[found].anchorLon), r.stations[i].at.lon);
        EXPECT_EQ(static_cast<double>(places.records[found].anchorLat), r.stations[i].at.lat);
    }

    expectValidFiles(r.basemap);
    // Route basemaps are loaded with tileMap set, whereas place packages elsewhere pass false.
    expectRegionalMapLoads(r.basemap, true);
    EXPECT_EQ(r.basemap.folder, r.folder / "basemap");
    EXPECT_TRUE(fs::is_regular_file(r.basemap.file("quorlam3d.json")));
    const std::string manifest = readFile(r.folder / "quorlam3d.json");
    // The manifest in the route folder must name the kind as "kind": "<name>", and r.kind must
    // equal routeKindName.
    EXPECT_NE(manifest.find("\"kind\": \"" + r.kind + "\""), std::string::npos) << manifest;
    EXPECT_EQ(r.kind, qltest::routeKindName(GetParam()));
}

// The name generator labels each instance with routeKindName instead of an index.
INSTANTIATE_TEST_SUITE_P(Kinds, SyntheticRouteTest,
                         ::testing::Values(qltest::RouteKind::Road, qltest::RouteKind::Rail,
                                           qltest::RouteKind::Flight),
                         [](const auto& info) { return qltest::routeKindName(info.param); });

TEST(SyntheticRoute, RoadRouteCrossesTheRiverOnABridge) {
    qltest::TempDir dir("ql-synthetic");
    // Uses default route options.
    const qltest::RoutePackage r = qltest::generateRoutePackage(dir / "trip");
    const ql::Dataset roads = loadChecked(r.basemap.file("roads3d.qld"));
    // Two consecutive route points are the two ends of a bridge record.
    bool onBridge = false;
    // Reused for each bridge record. A match needs a two-point bridge whose ends equal consecutive
    // route points in the same direction.
    std::vector<ql::Point> line;
    for (const ql::CountryRecord& rec : roads.records) {
        if (!std::strstr(roads.str(rec.attributes3d), "bridge=1")) continue;
        roads.decodeRing(roads.rings[rec.firstRing], &line);
        for (size_t i = 0; i + 1 < r.path.size(); ++i) {
            onBridge |=
                line.size() == 2 && same(line[0], r.path[i]) && same(line[1], r.path[i + 1]);
        }
    }
    EXPECT_TRUE(onBridge);
}

TEST(SyntheticRoute, RoadRouteStationsAreJoinedByTheStreets) {
    qltest::TempDir dir("ql-synthetic");
    qltest::RouteOptions options;
    options.stations = 4;
    const qltest::RoutePackage r = qltest::generateRoutePackage(dir / "trip", options);
    const ql::Dataset roads = loadChecked(r.basemap.file("roads.qld"));
    std::vector<ql::Point> stations;
    for (const qltest::RouteStation& s : r.stations) stations.push_back(s.at);
    // The road router on roads.qld must join the stations, and its length must agree with the
    // imported route's within 1 m.
    const ql::RoadRouteResult routed = ql::RoadRouter(roads).route(stations, 5.0);
    ASSERT_TRUE(routed.ok) << routed.error;
    ql::ImportedRoute imported;
    ASSERT_TRUE(imported.load(r.routeFile.string()));
    // The generated line is a shortest way through the grid.
    EXPECT_NEAR(routed.metres, imported.metres, 1.0);
}

TEST(SyntheticRoute, RefusesStationCountsOutOfRange) {
    qltest::TempDir dir("ql-synthetic");
    // Station counts of 0, 1 and 33 must each throw invalid_argument.
    for (size_t n : {size_t{0}, size_t{1}, size_t{33}}) {
        qltest::RouteOptions options;
        options.stations = n;
        EXPECT_THROW(qltest::generateRoutePackage(dir / "x", options), std::invalid_argument) << n;
    }
}

}  // namespace
