/*
 * Tests RegionalMap::load against package folders that are written to temporary directories. A
 * Package maps layer names to QldWriters, or to raw byte blobs that replace them, and writes one
 * .qld file per name. fullPackage, cutOutOnly and budgetPackage are base packages; full, budget
 * and cutOut wrap them into factories that apply one edit, so each case builds its own files. The
 * table test loads every case into a fresh map and compares the error text exactly, with "@"
 * standing for the folder. Each failure must leave the map empty, which expectEmpty checks. Other
 * tests cover filesystem error text, the installed layers and box, reloading after a failure, a
 * folder string held by the map itself, and overwriting a stale error text.
 */
#include "ql/regional_map.hpp"
#include "qltest/qld_writer.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using qltest::QldFeature;
using qltest::QldWriter;

// An empty feature list still yields a valid layer file with no records, which cutOutOnly and
// budgetPackage rely on.
QldWriter layerFile(std::vector<QldFeature> features) {
    QldWriter w;
    for (const QldFeature& f : features) w.add(f);
    return w;
}

// A box with one outer ring; its four points count toward the point budget.
QldFeature area(double minLon, double minLat, double maxLon, double maxLat) {
    return QldFeature("Flaeche",
                      {qltest::outerRing(qltest::boxPoints(minLon, minLat, maxLon, maxLat))});
}

// A two-point open line. Open and closed geometry matter for land, landuse and road names.
QldFeature line(double lon0, double lat0, double lon1, double lat1) {
    return QldFeature("Linie", {qltest::openLine({{lon0, lat0}, {lon1, lat1}})});
}

// The files of a package folder by layer name; bytes in `raw` win over a writer.
struct Package {
    std::map<std::string, QldWriter> files;
    // Not owned: the pointed-to bytes must outlive the Package, which the static data in bigRoads
    // ensures.
    std::map<std::string, const std::vector<uint8_t>*> raw;

    // A name in raw skips its writer, so only the raw bytes reach that file. Raw names without a
    // writer are written too.
    void write(const std::filesystem::path& folder) const {
        for (const auto& [name, w] : files) {
            if (!raw.count(name)) w.write(folder / (name + ".qld"));
        }
        for (const auto& [name, bytes] : raw) qltest::writeBytes(folder / (name + ".qld"), *bytes);
    }
};

// A cut-out of 0.05 by 0.04 degrees at (5, 5) with every layer, the optional ones included.
Package fullPackage() {
    Package p;
    p.files["origin"] = layerFile({area(5.0, 5.0, 5.05, 5.04)});
    p.files["roads"] = layerFile({line(5.0, 5.0, 5.05, 5.04), line(5.01, 5.01, 5.02, 5.01)});
    p.files["water"] = layerFile({area(5.02, 5.02, 5.03, 5.03)});
    p.files["parks"] = layerFile({area(5.0, 5.0, 5.01, 5.01)});
    p.files["buildings"] = layerFile({area(5.04, 5.03, 5.045, 5.035)});
    p.files["places"] = layerFile({area(5.025, 5.02, 5.026, 5.021)});
    // The hole gives the land feature two rings, which LoadInstallsTheLayers checks.
    QldFeature island = area(5.0, 5.0, 5.05, 5.04);
    island.rings.push_back(qltest::holeRing(qltest::boxPoints(5.01, 5.01, 5.02, 5.02)));
    p.files["land"] = layerFile({island});
    p.files["landuse"] = layerFile({area(5.03, 5.0, 5.04, 5.01), area(5.0, 5.03, 5.01, 5.04)});
    p.files["roadnames"] = layerFile({line(5.0, 5.0, 5.05, 5.04)});
    return p;
}

// A package whose layers hold no records, so that only the cut-out matters.
Package cutOutOnly(double minLon, double minLat, double maxLon, double maxLat) {
    Package p;
    p.files["origin"] = layerFile({area(minLon, minLat, maxLon, maxLat)});
    // Only the five layers that every package needs are written, empty. Leaving out land, landuse
    // and roadnames shows that the optional layers may be absent.
    for (const char* name : {"roads", "water", "parks", "buildings", "places"}) {
        p.files[name] = layerFile({});
    }
    return p;
}

// Roads of 999994 points: with the origin's 4 and 2 in water the map holds exactly 1000000.
const std::vector<uint8_t>* bigRoads() {
    // Built once and shared by every budget case, so the million-point road is encoded a single
    // time.
    static const std::vector<uint8_t> bytes = [] {
        QldFeature road("Lang", {qltest::openLine(std::vector<ql::Point>(999994, {5.01, 5.01}))});
        return layerFile({road}).bytes();
    }();
    return &bytes;
}

Package budgetPackage() {
    Package p = fullPackage();
    p.raw["roads"] = bigRoads();
    // Water becomes a two-point line, giving the 2 points of the count above. The remaining
    // optional and mandatory layers add nothing, so each over-budget case only has to add points.
    p.files["water"] = layerFile({line(5.02, 5.02, 5.03, 5.03)});
    for (const char* name : {"parks", "buildings", "places"}) p.files[name] = layerFile({});
    p.files.erase("land");
    p.files.erase("landuse");
    p.files.erase("roadnames");
    return p;
}

// Expected error texts, compared in full against what load writes.
constexpr const char* kNormalCutOut = "Region braucht einen gueltigen Ausschnitt bis 0,1 Grad";
constexpr const char* kTileCutOut =
    "Kachelkarte braucht einen gueltigen Ausschnitt bis 180 mal 170 Grad zwischen -85,06 und "
    "85,06 Grad Breite";
constexpr const char* kOutside = "Ebene reicht ueber den gewaehlten Ausschnitt hinaus";
constexpr const char* kBudget = "Region hat insgesamt zu viele Punkte";
constexpr const char* kAnchor = "Region braucht genau einen Ortsanker";
constexpr const char* kRoadNameLines =
    "Strassennamen brauchen Linien innerhalb des Kartenausschnitts";

// package is a factory, so each case writes freshly built files. tileMap is passed to load and
// selects the tile map limits.
struct Case {
    const char* what;
    std::function<Package()> package;
    bool tileMap;
    std::string message;  // empty: loads; "@" stands for the package folder
};

// The edit is copied into the closure, so the factory can run after the caller's lambda is gone.
std::function<Package()> full(std::function<void(Package&)> change) {
    return [change] {
        Package p = fullPackage();
        change(p);
        return p;
    };
}

std::function<Package()> budget(std::function<void(Package&)> change) {
    return [change] {
        Package p = budgetPackage();
        change(p);
        return p;
    };
}

std::function<Package()> cutOut(double minLon, double minLat, double maxLon, double maxLat) {
    return [=] { return cutOutOnly(minLon, minLat, maxLon, maxLat); };
}

// Replaces only the first "@", which is all the messages use.
std::string expand(std::string message, const std::string& folder) {
    const size_t at = message.find('@');
    if (at != std::string::npos) message.replace(at, 1, folder);
    return message;
}

// Checks that a failed load resets everything, including the flags. The box accessors must read 0
// once the origin holds no records.
void expectEmpty(const ql::RegionalMap& map) {
    EXPECT_FALSE(map.loaded);
    EXPECT_FALSE(map.tileMap);
    EXPECT_TRUE(map.origin.records.empty());
    EXPECT_TRUE(map.land.records.empty());
    EXPECT_TRUE(map.landuse.records.empty());
    EXPECT_TRUE(map.roadnames.records.empty());
    for (const ql::Dataset& layer : map.layers) EXPECT_TRUE(layer.records.empty());
    EXPECT_EQ(map.minLon(), 0.0);
    EXPECT_EQ(map.maxLat(), 0.0);
    EXPECT_EQ(map.centerLon(), 0.0);
}

TEST(RegionalMap, PackageVariantsAndTheirMessages) {
    const std::vector<Case> cases = {
        {"complete package", full([](Package&) {}), false, ""},
        {"without the optional layers", full([](Package& p) {
             p.files.erase("land");
             p.files.erase("landuse");
             p.files.erase("roadnames");
         }),
         false, ""},

        // Cut-out limits.
        {"0.1 by 0.1 degrees", cutOut(5.0, 5.0, 5.1, 5.1), false, ""},
        {"0.10003 degrees wide", cutOut(5.0, 5.0, 5.10003, 5.05), false, kNormalCutOut},
        {"0.10003 degrees high", cutOut(5.0, 5.0, 5.05, 5.10003), false, kNormalCutOut},
        {"no width", cutOut(5.0, 5.0, 5.0, 5.05), false, kNormalCutOut},
        {"no height, tile map", cutOut(5.0, 5.0, 5.05, 5.0), true, kTileCutOut},
        {"origin without rings", full([](Package& p) {
             // A box without any rings does not make a cut-out, so this fails with the normal
             // cut-out message.
             QldFeature anchor("Ort", {});
             anchor.box = qltest::QldBox{5.0, 5.0, 5.05, 5.04};
             p.files["origin"] = layerFile({anchor});
         }),
         false, kNormalCutOut},
        {"tile map of 180 by 170 degrees", cutOut(-90.0, -85.0, 90.0, 85.0), true, ""},
        {"tile map 180.5 degrees wide", cutOut(-90.25, -80.0, 90.25, 80.0), true, kTileCutOut},
        {"normal map of a tile map's size", cutOut(-90.0, -85.0, 90.0, 85.0), false, kNormalCutOut},

        // North and south edges: compared in f32 for a normal map, in double for a tile map.
        {"north edge 85.0", cutOut(5.0, 84.95, 5.05, 85.0), false, ""},
        {"north edge 85.01", cutOut(5.0, 84.95, 5.05, 85.01), false, kNormalCutOut},
        {"north edge 85.01, tile map", cutOut(5.0, 84.95, 5.05, 85.01), true, ""},
        {"south edge -85.01", cutOut(5.0, -85.01, 5.05, -84.95), false, kNormalCutOut},
        {"north edge 85.06 (f32 just below), tile map", cutOut(5.0, 84.95, 5.05, 85.06), true, ""},
        {"north edge 85.07, tile map", cutOut(5.0, 84.95, 5.05, 85.07), true, kTileCutOut},
        {"south edge -85.07, tile map", cutOut(5.0, -85.07, 5.05, -84.95), true, kTileCutOut},

        // Layers may reach 3e-5 degrees beyond the cut-out.
        {"water 0.00002 west of the cut-out",
         full([](Package& p) { p.files["water"] = layerFile({area(4.99998, 5.0, 5.01, 5.01)}); }),
         false, ""},
        {"water 0.00004 west of the cut-out",
         full([](Package& p) { p.files["water"] = layerFile({area(4.99996, 5.0, 5.01, 5.01)}); }),
         false, kOutside},
        {"roads 0.00004 north",
         full([](Package& p) { p.files["roads"] = layerFile({line(5.0, 5.0, 5.01, 5.04004)}); }),
         false, kOutside},
        {"second place 0.00004 east", full([](Package& p) {
             // The first place fits; the second reaches 0.00004 east, beyond the 3e-5 tolerance,
             // so every record is checked, not just the first.
             p.files["places"] =
                 layerFile({area(5.0, 5.0, 5.01, 5.01), area(5.04, 5.0, 5.05004, 5.01)});
         }),
         false, kOutside},
        {"buildings 0.00004 south", full([](Package& p) {
             p.files["buildings"] = layerFile({area(5.0, 4.99996, 5.01, 5.01)});
         }),
         false, kOutside},

        // One point budget for the whole map.
        {"exactly 1000000 points", budget([](Package&) {}), false, ""},
        {"1000001 points", budget([](Package& p) {
             // Three points instead of two lift the total from 1000000 to 1000001, one over the
             // budget.
             p.files["water"] = layerFile({QldFeature(
                 "See", {qltest::openLine({{5.02, 5.02}, {5.03, 5.03}, {5.02, 5.03}})})});
         }),
         false, kBudget},
        {"land over the budget",
         budget([](Package& p) { p.files["land"] = layerFile({area(5.0, 5.0, 5.01, 5.01)}); }),
         false, kBudget},
        {"landuse over the budget",
         budget([](Package& p) { p.files["landuse"] = layerFile({area(5.0, 5.0, 5.01, 5.01)}); }),
         false, kBudget},
        {"road names over the budget",
         budget([](Package& p) { p.files["roadnames"] = layerFile({line(5.0, 5.0, 5.01, 5.01)}); }),
         false, kBudget},

        // The origin record.
        {"two origin records", full([](Package& p) {
             // Two records fail the anchor rule even when the first is a valid cut-out.
             p.files["origin"] =
                 layerFile({area(5.0, 5.0, 5.05, 5.04), area(5.0, 5.0, 5.01, 5.01)});
         }),
         false, kAnchor},
        {"no origin record", full([](Package& p) { p.files["origin"] = layerFile({}); }), false,
         kAnchor},
        {"origin failing the strict check",
         full([](Package& p) { p.files["origin"].header().version = 2; }), false,
         "Ungueltiges regionales QLD-Format: @/origin.qld"},
        {"parks failing the strict check", full([](Package& p) { p.files["parks"].truncate(39); }),
         false, "Regiondatei zu klein oder groesser als 32 MiB: @/parks.qld"},
        {"landuse failing the strict check",
         full([](Package& p) { p.files["landuse"].header().quantisation = 1000; }), false,
         "Ungueltiges regionales QLD-Format: @/landuse.qld"},

        // Ring kinds and extents of the optional layers.
        {"land with an open line",
         full([](Package& p) { p.files["land"] = layerFile({line(5.0, 5.0, 5.01, 5.01)}); }), false,
         "Kuestenland braucht geschlossene Polygone"},
        {"land outside, tested before its rings",
         full([](Package& p) { p.files["land"] = layerFile({line(4.9, 5.0, 5.01, 5.01)}); }), false,
         "Kuestenland reicht ueber den gewaehlten Ausschnitt hinaus"},
        {"second landuse record with an open line", full([](Package& p) {
             p.files["landuse"] =
                 layerFile({area(5.0, 5.0, 5.01, 5.01), line(5.0, 5.0, 5.01, 5.01)});
         }),
         false, "Landnutzung braucht geschlossene Polygone"},
        {"landuse outside",
         full([](Package& p) { p.files["landuse"] = layerFile({area(5.0, 5.0, 5.01, 5.1)}); }),
         false, "Landnutzung reicht ueber den gewaehlten Ausschnitt hinaus"},
        {"road name on a closed ring",
         full([](Package& p) { p.files["roadnames"] = layerFile({area(5.0, 5.0, 5.01, 5.01)}); }),
         false, "Strassennamen brauchen offene Liniengeometrie"},
        {"road name without rings", full([](Package& p) {
             // A road name with a box but no rings is treated like one outside the cut-out.
             QldFeature name("Hauptstrasse", {});
             name.box = qltest::QldBox{5.0, 5.0, 5.01, 5.01};
             p.files["roadnames"] = layerFile({name});
         }),
         false, kRoadNameLines},
        {"road name outside",
         full([](Package& p) { p.files["roadnames"] = layerFile({line(5.0, 5.0, 5.2, 5.01)}); }),
         false, kRoadNameLines},
        {"mandatory layers take any ring kind", full([](Package& p) {
             // Water as an open line and roads as a closed box both load.
             p.files["water"] = layerFile({line(5.0, 5.0, 5.01, 5.01)});
             p.files["roads"] = layerFile({area(5.0, 5.0, 5.01, 5.01)});
         }),
         false, ""},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder and a fresh map per case, so no files or state carry over between cases.
        qltest::TempDir dir;
        c.package().write(dir.path());
        ql::RegionalMap map;
        std::string error;
        const bool ok = map.load(dir.path().string(), &error, c.tileMap);
        if (c.message.empty()) {
            EXPECT_TRUE(ok) << error;
            EXPECT_TRUE(map.loaded);
            EXPECT_EQ(map.tileMap, c.tileMap);
            EXPECT_EQ(error, "");
        } else {
            EXPECT_FALSE(ok);
            // The strict-check messages name the file, so the folder is substituted before
            // comparing.
            EXPECT_EQ(error, expand(c.message, dir.path().string()));
            expectEmpty(map);
        }
    }
}

// The text std::filesystem gives for a file whose size cannot be read.
std::string fileSizeError(const std::filesystem::path& path) {
    try {
        return "(readable, " + std::to_string(std::filesystem::file_size(path)) + " bytes)";
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(RegionalMap, UnreadableFilesReportTheFileSystemsText) {
    for (const char* name :
         {"origin", "roads", "water", "parks", "buildings", "places", "land", "roadnames"}) {
        SCOPED_TRACE(name);
        qltest::TempDir dir;
        Package p = fullPackage();
        p.files.erase(name);
        p.write(dir.path());
        const std::filesystem::path path = dir / (std::string(name) + ".qld");
        // An absent optional layer is allowed, so a directory is put in its place to force a read
        // failure for these two names.
        const bool optional = std::string(name) == "land" || std::string(name) == "roadnames";
        if (optional) std::filesystem::create_directory(path);  // present, but no file

        ql::RegionalMap map;
        std::string error;
        EXPECT_FALSE(map.load(dir.path().string(), &error, false));
        EXPECT_EQ(error, "Region konnte nicht geladen werden: " + fileSizeError(path));
        // The error names the offending file.
        EXPECT_NE(error.find(path.string()), std::string::npos);
        expectEmpty(map);
    }
}

TEST(RegionalMap, LoadInstallsTheLayers) {
    qltest::TempDir dir;
    fullPackage().write(dir.path());
    ql::RegionalMap map;
    // A preset text shows that a successful load clears it.
    std::string error = "alter Text";
    ASSERT_TRUE(map.load(dir.path().string(), &error, true));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(map.loaded);
    EXPECT_TRUE(map.tileMap);
    EXPECT_EQ(map.origin.records.size(), 1u);
    // The island's outer ring plus its hole.
    EXPECT_EQ(map.land.rings.size(), 2u);
    EXPECT_EQ(map.landuse.records.size(), 2u);
    EXPECT_EQ(map.roadnames.records.size(), 1u);
    // The roads layer at index 0 has its two lines, while the other layers have one record each.
    // The path checks below tie index 0 to roads and index 4 to places.
    const size_t expected[5] = {2, 1, 1, 1, 1};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(map.layers[i].records.size(), expected[i]) << i;
    EXPECT_NE(map.layers[0].path.find("roads.qld"), std::string::npos);
    EXPECT_NE(map.layers[4].path.find("places.qld"), std::string::npos);

    // The box is widened from f32; the centre is computed in double.
    EXPECT_EQ(map.minLon(), static_cast<double>(5.0f));
    EXPECT_EQ(map.minLat(), static_cast<double>(5.0f));
    EXPECT_EQ(map.maxLon(), static_cast<double>(5.05f));
    EXPECT_EQ(map.maxLat(), static_cast<double>(5.04f));
    // The centre is averaged from the widened values in double, not in f32.
    EXPECT_EQ(map.centerLon(), (static_cast<double>(5.0f) + static_cast<double>(5.05f)) * 0.5);
    EXPECT_EQ(map.centerLat(), (static_cast<double>(5.0f) + static_cast<double>(5.04f)) * 0.5);

    // Without an error text the load works all the same.
    ql::RegionalMap again;
    EXPECT_TRUE(again.load(dir.path().string(), nullptr, false));
    EXPECT_FALSE(again.tileMap);
}

TEST(RegionalMap, FailedLoadAfterAGoodOneLeavesTheMapEmpty) {
    qltest::TempDir good;
    fullPackage().write(good.path());
    qltest::TempDir bad;
    // An open line in landuse makes this package fail after the good one has loaded.
    full([](Package& p) { p.files["landuse"] = layerFile({line(5.0, 5.0, 5.01, 5.01)}); })().write(
        bad.path());

    ql::RegionalMap map;
    // A successful first load, so the failure below has real state to clear.
    ASSERT_TRUE(map.load(good.path().string(), nullptr, true));
    ASSERT_EQ(map.minLon(), static_cast<double>(5.0f));
    std::string error;
    EXPECT_FALSE(map.load(bad.path().string(), &error, true));
    EXPECT_EQ(error, "Landnutzung braucht geschlossene Polygone");
    expectEmpty(map);

    ASSERT_TRUE(map.load(good.path().string(), nullptr, false));
    // A folder that does not exist also fails and clears the map loaded just before.
    EXPECT_FALSE(map.load((good / "nothing").string(), nullptr, false));
    expectEmpty(map);
}

TEST(RegionalMap, FolderNameMayLiveInTheMapItself) {
    qltest::TempDir dir;
    fullPackage().write(dir.path());
    ql::RegionalMap map;
    ASSERT_TRUE(map.load(dir.path().string(), nullptr, false));
    // The folder string now lives in a member that the load replaces with the file path. The load
    // must still use the folder as it was given.
    map.origin.path = dir.path().string();
    std::string error;
    EXPECT_TRUE(map.load(map.origin.path, &error, false)) << error;
    EXPECT_EQ(map.origin.path, (dir / "origin.qld").string());
}

TEST(RegionalMap, StaleErrorTextGivesWayToTheAnchorMessage) {
    qltest::TempDir dir;
    full([](Package& p) { p.files["origin"] = layerFile({}); })().write(dir.path());
    ql::RegionalMap map;
    std::string error = "Fehler einer frueheren Ladung";
    // A leftover text must be replaced by the anchor message, not added to.
    EXPECT_FALSE(map.load(dir.path().string(), &error, false));
    EXPECT_EQ(error, kAnchor);
}

}  // namespace
