#pragma once

#include "qlexample/clip.hpp"

#include <cstddef>
#include <filesystem>
#include <string>

// Makes the example place package "hamburg" from the map data in data/hamburg-example/:
//
//   qlexample::PackageReport report;
//   std::string error;
//   if (!qlexample::makeExamplePackage("data/hamburg-example", "build/maps3d/hamburg",
//                                      &report, &error)) { ... }

namespace qlexample {

// Central Hamburg with the western HafenCity, Speicherstadt, old town and Binnenalster.
inline constexpr GeoBox kHamburgBox{9.983, 53.535, 10.006, 53.558};
inline constexpr const char* kHamburgName = "Hamburg";

// The source files the package is made of, in the data folder.
inline constexpr const char* kHafenCityBuildings = "hafencity-buildings.geojson";
inline constexpr const char* kJungfernstiegObstacles = "jungfernstieg-obstacles.geojson";
inline constexpr const char* kJungfernstiegPassable = "jungfernstieg-passable.geojson";
inline constexpr const char* kCenterBuildings = "center-buildings.geojson";
inline constexpr const char* kCenterLanduse = "center-landuse.geojson";
inline constexpr const char* kCenterPois = "center-pois.geojson";
inline constexpr const char* kCenterWalkGraph = "center-walk-graph.geojson";
inline constexpr const char* kTerrainTile = "N53E009.hgt.zip";

// What a run wrote.
struct PackageReport {
    size_t roads = 0;
    size_t roadNames = 0;
    size_t water = 0;
    size_t parks = 0;
    size_t landuse = 0;
    size_t buildings = 0;
    size_t measuredHeights = 0;
    size_t places = 0;
    int terrainCols = 0;
    int terrainRows = 0;
    size_t terrainMissing = 0;  // samples written as missing (voids, east of the tile)
};

// Reads the sources, clips them to `box` and writes the package into `packageDir`: origin,
// the 2D layers, buildings3d.qld, roads3d.qld, terrain.qlt, quorlam3d.json and NOTICE. The
// files are written into a sibling folder first and take the package's place only when all
// are written, so a failure leaves an existing package as it was. On failure the message names
// the file and, where one is at fault, the feature.
bool makeExamplePackage(const std::filesystem::path& dataDir,
                        const std::filesystem::path& packageDir, PackageReport* report,
                        std::string* error, const GeoBox& box = kHamburgBox);

}  // namespace qlexample
