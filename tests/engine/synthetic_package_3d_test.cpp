/*
 * Generates synthetic place and route packages into temporary directories and reads them back
 * through the engine's loaders. The terrain tests compare the loaded grid with what the generator
 * reports, including how many missing samples loading had to fill. The package tests check that
 * Package3D finds the terrain and 3D layers, or recognises a route basemap as a tile map.
 * expectPolygonsTriangulate decodes each areal layer, regroups its rings into polygons in local
 * metres and checks that the triangles cover exactly each polygon's area.
 */
#include "qltest/synthetic_package.hpp"

#include "ql/dataset.hpp"
#include "ql3d/p2.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/ring.hpp"
#include "ql3d/terrain.hpp"
#include "ql3d/triangulate.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qltest::PackageOptions;
using qltest::PackageSize;
using qltest::PlacePackage;

TEST(SyntheticTerrain, LoadsWithItsMissingSamplesFilled) {
    qltest::TempDir dir("ql-synthetic");
    const PlacePackage p = qltest::generatePlacePackage(dir / "town");
    ASSERT_GT(p.terrainCols, 0);

    ql3d::Terrain terrain;
    std::string error;
    // Loads the generated terrain file on its own, without the rest of the package.
    ASSERT_TRUE(terrain.load(p.file("terrain.qlt").string(), &error)) << error;
    EXPECT_EQ(terrain.cols, p.terrainCols);
    EXPECT_EQ(terrain.rows, p.terrainRows);
    // A whole row and a few single samples.
    EXPECT_EQ(p.terrainMissing, static_cast<size_t>(p.terrainCols) + 6);
    // Loading fills every missing sample, so filledCount equals the number the generator left out.
    EXPECT_EQ(terrain.filledCount, p.terrainMissing);
    EXPECT_FALSE(terrain.flat);
    EXPECT_NEAR(terrain.minLon, p.minLon, 1e-6);
    EXPECT_NEAR(terrain.maxLat, p.maxLat, 1e-6);
    // Heights must vary by more than 10 and stay strictly between 0 and 150.
    EXPECT_GT(terrain.maxHeight - terrain.minHeight, 10.0f);
    EXPECT_GT(terrain.minHeight, 0.0f);
    EXPECT_LT(terrain.maxHeight, 150.0f);
    EXPECT_NE(terrain.meta.find("synthetisch"), std::string::npos);
}

TEST(SyntheticTerrain, LargeGridLoads) {
    qltest::TempDir dir("ql-synthetic");
    PackageOptions options;
    options.size = PackageSize::Large;
    options.seed = 3;
    // A different seed and the Large size; the grid comes out 1024 columns wide.
    const PlacePackage p = qltest::generatePlacePackage(dir / "city", options);
    ql3d::Terrain terrain;
    std::string error;
    ASSERT_TRUE(terrain.load(p.file("terrain.qlt").string(), &error)) << error;
    EXPECT_EQ(terrain.cols, 1024);
    EXPECT_EQ(terrain.filledCount, p.terrainMissing);
}

TEST(SyntheticPackage3D, PlacePackageLoadsWithTerrainAnd3DLayers) {
    qltest::TempDir dir("ql-synthetic");
    const PlacePackage p = qltest::generatePlacePackage(dir / "town");
    ql3d::Package3D package;
    std::string error;
    // Package3D loads from the folder; the expected record counts come from what the generator
    // wrote to each layer file.
    ASSERT_TRUE(package.load(p.folder.string(), &error)) << error;
    EXPECT_EQ(package.name, p.name);
    EXPECT_EQ(package.manifestVersion, 1);
    EXPECT_TRUE(package.productMatch);
    EXPECT_FALSE(package.tileMap);
    EXPECT_EQ(package.terrain.cols, p.terrainCols);
    EXPECT_EQ(package.buildings3d.records.size(), p.layer("buildings3d.qld")->records);
    EXPECT_EQ(package.roads3d.records.size(), p.layer("roads3d.qld")->records);
    // halfY is half the extent along y, so the package must span 2000 to within 20.
    EXPECT_NEAR(2.0 * package.halfY, 2000.0, 20.0);
    EXPECT_NE(package.summary.find("Luecken gefuellt"), std::string::npos) << package.summary;
}

TEST(SyntheticPackage3D, RouteBasemapLoadsAsTileMap) {
    qltest::TempDir dir("ql-synthetic");
    const qltest::RoutePackage r = qltest::generateRoutePackage(dir / "trip");
    ql3d::Package3D package;
    std::string error;
    // A route basemap is loaded by pointing at its origin.qld file rather than at a folder, and it
    // is flagged as a tile map.
    ASSERT_TRUE(package.load(r.basemap.file("origin.qld").string(), &error)) << error;
    EXPECT_TRUE(package.tileMap);
    EXPECT_EQ(package.terrain.cols, r.basemap.terrainCols);
}

// Every polygon (outer ring and its holes, as the scene groups them) of the areal layers
// triangulates to its own area: no ring crosses itself or its holes.
void expectPolygonsTriangulate(const PlacePackage& p) {
    const double lon0 = p.centre.lon;
    const double lat0 = p.centre.lat;
    // Local metres around the package centre: 111320 per degree of latitude, scaled by
    // cos(latitude) for longitude; at 60° kx is 55660.
    const double kx = 111320.0 * std::cos(lat0 * 3.14159265358979323846 / 180.0);
    const double ky = 111320.0;
    for (const char* file : {"buildings.qld", "buildings3d.qld", "parks.qld", "water.qld",
                             "landuse.qld", "land.qld", "origin.qld"}) {
        SCOPED_TRACE(file);
        ql::Dataset data;
        std::string error;
        ASSERT_TRUE(data.load(p.file(file).string(), &error)) << error;
        std::vector<ql::Point> points;
        size_t polygons = 0;
        size_t failed = 0;
        for (const ql::CountryRecord& record : data.records) {
            std::vector<std::vector<ql3d::P2>> rings;
            // Closes the polygon collected so far: the first ring is the outer one and the rest
            // are holes, so the expected area is |outer| minus every |hole|.
            const auto flush = [&] {
                if (rings.empty()) return;
                double area = std::fabs(ql3d::signedArea(rings[0]));
                for (size_t k = 1; k < rings.size(); ++k) {
                    area -= std::fabs(ql3d::signedArea(rings[k]));
                }
                std::vector<ql3d::P2> out;
                std::vector<uint32_t> indices;
                double covered = 0.0;
                // If triangulation fails, covered stays 0 and the polygon counts as failed unless
                // its area is within the absolute tolerance.
                if (ql3d::triangulatePolygon(rings, out, indices)) {
                    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
                        covered += std::fabs(ql3d::signedArea(
                            {out[indices[t]], out[indices[t + 1]], out[indices[t + 2]]}));
                    }
                }
                ++polygons;
                // The tolerance is 1e-6 of the area plus 0.01, so an area of 10000 allows 0.02.
                if (std::fabs(covered - area) > 1e-6 * area + 0.01) ++failed;
                rings.clear();
            };
            for (uint32_t k = 0; k < record.ringCount; ++k) {
                const ql::RingRecord& ring = data.rings[record.firstRing + k];
                // Rings with bit 2 set are skipped; kind 0 starts a new polygon, so any earlier
                // one is flushed first, and other kinds join the current polygon as holes.
                if (ring.kind & 2u) continue;
                if (ring.kind == 0) flush();
                data.decodeRing(ring, &points);
                std::vector<ql3d::P2> local;
                for (const ql::Point& q : points) {
                    local.push_back({(q.lon - lon0) * kx, (q.lat - lat0) * ky});
                }
                rings.push_back(local);
            }
            // Flushes the record's last polygon, so no polygon carries rings over into the next
            // record.
            flush();
        }
        // Every listed layer must hold at least one polygon, and none may fail.
        EXPECT_GT(polygons, 0u);
        EXPECT_EQ(failed, 0u);
    }
}

TEST(SyntheticPackage3D, SmallPackagePolygonsTriangulate) {
    qltest::TempDir dir("ql-synthetic");
    expectPolygonsTriangulate(qltest::generatePlacePackage(dir / "town"));
}

TEST(SyntheticPackage3D, LargePackagePolygonsTriangulate) {
    qltest::TempDir dir("ql-synthetic");
    PackageOptions options;
    options.size = PackageSize::Large;
    // Terrain is switched off; only the vector layers are checked here.
    options.terrain = false;
    expectPolygonsTriangulate(qltest::generatePlacePackage(dir / "city", options));
}

}  // namespace
