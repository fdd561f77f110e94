/*
 * Tests Package3D::load against packages built on disk in temporary folders. writePlace writes
 * origin.qld and the five 2D layers, writeTerrain writes a 3x3 terrain.qlt, and writeText writes
 * manifests or deliberately broken files. Each test loads the folder and checks one outcome: the
 * summary line, the error text, the manifest version, the terrain flag, the tile-map flag, the 250
 * km extent limit or the local metric frame. Every case gets a fresh TempDir, so no file carries
 * over from one case to the next.
 */
#include "ql3d/package3d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ql3d/qlt_writer.hpp"
#include "qltest/qld_writer.hpp"
#include "qltest/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// Extent in degrees, west/south to east/north.
struct Box {
    double minLon, minLat, maxLon, maxLat;
};

// The feature is a box inset by a quarter of the extent on each side, so it lies strictly inside
// b. For kBox, 0.03125 degrees wide and 0.015625 high, the inset is 0.0078125 degrees of longitude
// and 0.00390625 of latitude.
void writeLayer(const fs::path& file, const std::string& name, const Box& b) {
    qltest::QldWriter w;
    const double dx = (b.maxLon - b.minLon) / 4, dy = (b.maxLat - b.minLat) / 4;
    w.add(qltest::QldFeature(
        name, {qltest::outerRing(
                  qltest::boxPoints(b.minLon + dx, b.minLat + dy, b.maxLon - dx, b.maxLat - dy))}));
    w.write(file);
}

// origin.qld and the five mandatory layers, one small feature each.
void writePlace(const fs::path& folder, const Box& b, const std::string& display = "Hafen") {
    // create_directories lets writePlace build a subfolder such as basemap that does not exist
    // yet.
    fs::create_directories(folder);
    qltest::QldWriter origin;
    // The origin feature spans the whole box and carries the display name. The load tests expect
    // pkg.name and the first part of the summary to equal it.
    qltest::QldFeature anchor(
        "hafen-id", {qltest::outerRing(qltest::boxPoints(b.minLon, b.minLat, b.maxLon, b.maxLat))});
    anchor.displayName = display;
    origin.add(anchor);
    origin.write(folder / "origin.qld");
    for (const char* layer : {"roads", "water", "parks", "buildings", "places"}) {
        writeLayer(folder / (std::string(layer) + ".qld"), layer, b);
    }
}

// The heights go row by row: a row at low, a row at 5 and a row at high, so the defaults give the
// 1.0..9.0 m range in the terrain summary. An ASSERT inside this void helper returns only from the
// helper, not from the calling test.
void writeTerrain(const fs::path& file, const Box& b, float low = 1.0f, float high = 9.0f) {
    ql3d::Terrain t;
    ASSERT_TRUE(t.assign(3, 3, b.minLon, b.minLat, b.maxLon, b.maxLat,
                         {low, low, low, 5.0f, 5.0f, 5.0f, high, high, high}));
    std::string err;
    ASSERT_TRUE(ql3d::writeQlt(file.string(), t, "test", &err)) << err;
}

// Binary mode with trunc writes the text byte for byte and replaces any earlier content.
void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Edges a float holds exactly, so edge comparisons in the tests are exact.
const Box kBox{9.984375, 53.53125, 10.015625, 53.546875};

// Each case starts from a full place in kBox, applies its make step and loads the folder. An empty
// summary means the load must fail with an error that starts with message. A manifest with no
// version is treated like a newer one: the product prefix still shows, but the newer-manifest note
// is appended.
TEST(Package3D, LoadVariants) {
    const std::string flat2d =
        "Hafen · Gelände flach (kein terrain.qlt) · Gebäude 2D (1) · Straßen 2D (1)";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string summary;  // empty: the load fails with `message`
        std::string message;
    };
    const Case cases[] = {
        {"no manifest", [](const fs::path&) {}, flat2d, ""},
        {"product manifest",
         [](const fs::path& d) {
             writeText(d / "quorlam3d.json", R"({"version": 1, "product": "Quorlam 3D"})");
         },
         "Quorlam 3D · " + flat2d, ""},
        {"terrain", [](const fs::path& d) { writeTerrain(d / "terrain.qlt", kBox); },
         "Hafen · Gelände 3x3, 1.0..9.0 m · Gebäude 2D (1) · Straßen 2D (1)", ""},
        {"newer manifest ignores terrain",
         [](const fs::path& d) {
             // Version 2 does not stop the load but drops the 3D data: terrain.qlt exists, yet the
             // summary reports flat ground and adds the newer-manifest note.
             writeText(d / "quorlam3d.json", R"({"version": 2})");
             writeTerrain(d / "terrain.qlt", kBox);
         },
         flat2d + " · Manifest neuer als dieses Plugin: nur 2D-Ebenen", ""},
        {"manifest without version",
         [](const fs::path& d) { writeText(d / "quorlam3d.json", R"({"product": "Quorlam 3D"})"); },
         "Quorlam 3D · " + flat2d + " · Manifest neuer als dieses Plugin: nur 2D-Ebenen", ""},
        {"oversized manifest counts as absent",
         [](const fs::path& d) {
             std::string text = R"({"version": 2, "product": "Quorlam 3D"})";
             // Padding to 1048577 bytes, one past 1 MiB, makes the manifest count as absent, so
             // its version 2 and product never apply and the plain 2D summary results.
             text.resize(1048577, ' ');
             writeText(d / "quorlam3d.json", text);
         },
         flat2d, ""},
        {"3D layers",
         [](const fs::path& d) {
             // The 3D layers replace the 2D counts in the summary: one building and two road
             // lines.
             writeLayer(d / "buildings3d.qld", "b", kBox);
             qltest::QldWriter roads;
             roads.add(
                 qltest::QldFeature("r", {qltest::openLine({{10.0, 53.535}, {10.0, 53.54}})}));
             roads.add(
                 qltest::QldFeature("s", {qltest::openLine({{9.995, 53.54}, {10.005, 53.54}})}));
             roads.write(d / "roads3d.qld");
         },
         "Hafen · Gelände flach (kein terrain.qlt) · Gebäude 3D (1) · Straßen 3D (2)", ""},
        {"empty 3D buildings count the 2D layer",
         [](const fs::path& d) { qltest::QldWriter().write(d / "buildings3d.qld"); }, flat2d, ""},
        {"terrain touching only along an edge",
         [](const fs::path& d) {
             // The terrain's east edge 9.984375 equals kBox's west edge, so the boxes share only a
             // line and the load is refused as terrain outside the package.
             writeTerrain(d / "terrain.qlt", {9.96875, 53.53125, 9.984375, 53.546875});
         },
         "", "Gelaende liegt ausserhalb des Pakets"},
        {"invalid 3D buildings", [](const fs::path& d) { writeText(d / "buildings3d.qld", "QLD"); },
         "", "3D-Gebaeude: "},
        {"invalid 3D roads", [](const fs::path& d) { writeText(d / "roads3d.qld", "QLD"); }, "",
         "3D-Strassen: "},
        {"base2d outside the package",
         [](const fs::path& d) {
             fs::remove(d / "origin.qld");
             // With origin.qld gone, the 2D layers can only come through base2d, and a path
             // leaving the folder with .. is refused with the path quoted.
             writeText(d / "quorlam3d.json", R"({"version": 1, "base2d": "../elsewhere"})");
         },
         "", "2D-Ebenen nicht ladbar: base2d verweist ausserhalb des Pakets: ../elsewhere"},
        {"absolute base2d",
         [](const fs::path& d) {
             fs::remove(d / "origin.qld");
             // An absolute path is refused with the same message as a relative escape.
             writeText(d / "quorlam3d.json", R"({"version": 1, "base2d": "/etc"})");
         },
         "", "2D-Ebenen nicht ladbar: base2d verweist ausserhalb des Pakets: /etc"},
        {"missing layer", [](const fs::path& d) { fs::remove(d / "parks.qld"); }, "",
         "2D-Ebenen nicht ladbar: Region konnte nicht geladen werden: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qltest::TempDir dir;
        writePlace(dir.path(), kBox);
        c.make(dir.path());
        ql3d::Package3D pkg;
        std::string err;
        const bool ok = pkg.load(dir.path().string(), &err);
        // Besides the error, a failed load must leave no partial state: loaded false, and folder
        // and name empty.
        if (c.summary.empty()) {
            EXPECT_FALSE(ok);
            // Only the prefix is compared, because invalid-file and missing-layer errors append a
            // reader's detail after it.
            EXPECT_EQ(err.substr(0, c.message.size()), c.message) << err;
            EXPECT_FALSE(pkg.loaded);
            EXPECT_TRUE(pkg.folder.empty());
            EXPECT_TRUE(pkg.name.empty());
        } else {
            ASSERT_TRUE(ok) << err;
            EXPECT_EQ(pkg.summary, c.summary);
            EXPECT_EQ(pkg.name, "Hafen");
        }
    }
}

// A path to a .qld file is taken as its folder, while any other file fails with Paketordner fehlt
// plus the path. The same pkg is reused, so the failed second load must also clear the first
// load's state: loaded false and minLon back to 0.
TEST(Package3D, TakesTheFolderOfAQldFileOnly) {
    qltest::TempDir dir;
    writePlace(dir.path(), kBox);
    writeTerrain(dir / "terrain.qlt", kBox);
    ql3d::Package3D pkg;
    std::string err;
    EXPECT_TRUE(pkg.load((dir / "origin.qld").string(), &err)) << err;
    EXPECT_EQ(pkg.folder, dir.path().string());
    EXPECT_FALSE(pkg.terrain.flat);
    // With no manifest the version stays 0, yet the terrain is still read (flat is false).
    EXPECT_EQ(pkg.manifestVersion, 0);

    const std::string terrainPath = (dir / "terrain.qlt").string();
    EXPECT_FALSE(pkg.load(terrainPath, &err));
    EXPECT_EQ(err, "Paketordner fehlt: " + terrainPath);
    EXPECT_FALSE(pkg.loaded);
    EXPECT_EQ(pkg.minLon(), 0.0);
}

// The version is truncated toward zero and clamped to the int32 range. With a manifest present,
// only version 1 keeps the terrain: 1.9 truncates to 1 and loads it. -0.5 truncates to 0 and,
// unlike a missing manifest, leaves the ground flat.
TEST(Package3D, ManifestVersionIsTruncatedTowardZeroAndSaturates) {
    struct Case {
        const char* version;
        std::int32_t expected;
        bool layers3d;
    };
    const Case cases[] = {
        {"1.9", 1, true},
        {"-0.5", 0, false},
        {"2", 2, false},
        // Beyond the integer range: refused as newer (or older) than this plug-in, never 1.
        {"5000000000", 2147483647, false},
        {"-5000000000", -2147483647 - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        qltest::TempDir dir;
        writePlace(dir.path(), kBox);
        writeTerrain(dir / "terrain.qlt", kBox);
        // The case text is inserted as the raw JSON number.
        writeText(dir / "quorlam3d.json", std::string(R"({"version": )") + c.version + "}");
        ql3d::Package3D pkg;
        std::string err;
        ASSERT_TRUE(pkg.load(dir.path().string(), &err)) << err;
        EXPECT_EQ(pkg.manifestVersion, c.expected);
        EXPECT_EQ(pkg.terrain.flat, !c.layers3d);
    }
}

// base2d names the subfolder holding the 2D place, with or without a trailing slash. tileMap
// follows the folder's current contents: false before route.qld exists and true once it sits
// beside the manifest, on the same reused pkg.
TEST(Package3D, BasemapOfARoutePackageLoadsAsTileMap) {
    for (const char* suffix : {"", "/"}) {
        qltest::TempDir dir;
        writePlace(dir / "basemap", kBox);
        writeText(dir / "quorlam3d.json",
                  std::string(R"({"version": 1, "base2d": "basemap)") + suffix + "\"}");
        ql3d::Package3D pkg;
        std::string err;
        ASSERT_TRUE(pkg.load(dir.path().string(), &err)) << err;
        EXPECT_FALSE(pkg.tileMap) << suffix;

        // An empty route.qld is enough to switch the flag.
        writeText(dir / "route.qld", "");
        ASSERT_TRUE(pkg.load(dir.path().string(), &err)) << err;
        EXPECT_TRUE(pkg.tileMap) << "base2d basemap" << suffix;
    }
}

TEST(Package3D, LimitsTheExtentTo250Km) {
    // Tile maps may be wide; at the equator 250 km is about 2.2458 degrees.
    const double perDegree = 6378137.0 * M_PI / 180.0;
    struct Case {
        double km;
        bool ok;
    };
    for (const Case& c : {Case{249.9, true}, Case{250.1, false}}) {
        qltest::TempDir dir;
        // Half the width in degrees: for 249.9 km, 249900 / 111319.5 / 2 is about 1.1225 degrees
        // either side of 0. The 0.2-degree latitude span keeps the north-south size far below the
        // limit.
        const double half = c.km * 1000.0 / perDegree / 2.0;
        writePlace(dir / "basemap", {-half, -0.1, half, 0.1});
        writeText(dir / "route.qld", "");
        ql3d::Package3D pkg;
        std::string err;
        EXPECT_EQ(pkg.load((dir / "basemap").string(), &err), c.ok) << c.km << " " << err;
        if (!c.ok) {
            EXPECT_EQ(
                err,
                "Paket zu gross fuer die 3D-Ansicht (250 km). Fuer Laender- und Fernrouten das "
                "2D-Plugin verwenden, fuer 3D eine Stadt- oder Ortsroute laden.");
        }
    }
}

// For latitudes 0, 45 and 84.9, the frame's metres per degree are checked against WGS84 radii
// computed here in long double. Longitude uses N·cos φ·π/180 and latitude uses M·π/180. The
// frame's longitude origin is the box centre, 10.04.
TEST(Package3D, LocalFrameFollowsTheWgs84RadiiOfCurvature) {
    for (double lat : {0.0, 45.0, 84.9}) {
        qltest::TempDir dir;
        writePlace(dir.path(), {10.0, lat - 0.04, 10.08, lat + 0.04});
        ql3d::Package3D pkg;
        std::string err;
        ASSERT_TRUE(pkg.load(dir.path().string(), &err)) << err;
        // Independent form: prime vertical radius N and meridian radius M from a and b.
        const long double a = 6378137.0L, e2 = 0.00669437999014L;
        const long double phi =
            static_cast<long double>(pkg.frame.lat0) * 3.14159265358979323846L / 180.0L;
        const long double s2 = std::sin(phi) * std::sin(phi);
        const long double n = a / std::sqrt(1.0L - e2 * s2);
        const long double m = a * (1.0L - e2) / std::pow(1.0L - e2 * s2, 1.5L);
        const long double rad = 3.14159265358979323846L / 180.0L;
        EXPECT_NEAR(pkg.frame.metresPerDegreeLon, static_cast<double>(n * std::cos(phi) * rad),
                    1e-6)
            << lat;
        EXPECT_NEAR(pkg.frame.metresPerDegreeLat, static_cast<double>(m * rad), 1e-6) << lat;
        EXPECT_NEAR(pkg.frame.lon0, 10.04, 1e-6);
        // The cut-out's edges are stored as floats.
        const double west = static_cast<float>(10.0), east = static_cast<float>(10.08);
        const double south = static_cast<float>(lat - 0.04), north = static_cast<float>(lat + 0.04);
        EXPECT_NEAR(pkg.halfX, (east - west) / 2 * pkg.frame.metresPerDegreeLon, 1e-6);
        EXPECT_NEAR(pkg.halfY, (north - south) / 2 * pkg.frame.metresPerDegreeLat, 1e-6);
        // The flat ground is bound to the frame: its centre sits at the origin.
        EXPECT_NEAR(pkg.terrain.originX, -pkg.halfX, 1e-2);
    }
}

}  // namespace
