#pragma once

#include "ql/point.hpp"
#include "support/route_package.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Synthetic place and route packages for tests and benchmarks: a seeded town of a street grid
// with a river, parks, buildings and places, written as a whole package folder. The same options
// always give byte-identical files.
//
//   qltest::PackageOptions options;            // small, seed 1, around (13.4, 52.5)
//   options.seed = 7;
//   qltest::PlacePackage p = qltest::generatePlacePackage(dir / "town", options);
//   ql::RegionalMap map;
//   map.load(p.folder.string(), &error, false);
//
//   qltest::RouteOptions route;                 // kind road, 3 stations
//   qltest::RoutePackage r = qltest::generateRoutePackage(dir / "trip", route);
//   ql::ImportedRoute imported;
//   imported.load(r.routeFile.string(), &error);

namespace qltest {

enum class PackageSize {
    Small,  // about 2 km square, a few hundred features; for unit tests
    Large,  // 0.0999 degrees square, close to the regional map's point budget; for benchmarks
};

struct PackageOptions {
    PackageSize size = PackageSize::Small;
    uint64_t seed = 1;
    double centreLon = 13.4;  // -179.9 .. 179.9
    double centreLat = 52.5;  // -80 .. 80
    bool terrain = true;      // terrain.qlt
    bool layers3d = true;     // buildings3d.qld and roads3d.qld
    bool manifest = true;     // quorlam3d.json
};

struct LayerSummary {
    std::string file;  // "roads.qld"
    size_t records = 0;
    size_t rings = 0;
    size_t points = 0;
};

// What generatePlacePackage wrote.
struct PlacePackage {
    std::filesystem::path folder;
    std::string name;  // the origin record's name
    // The cut-out as the loaders read it: the origin record's f32 box widened to double.
    double minLon = 0.0;
    double minLat = 0.0;
    double maxLon = 0.0;
    double maxLat = 0.0;
    ql::Point centre;
    std::vector<LayerSummary> layers;  // every .qld file written, origin first
    size_t regionalPoints = 0;         // points of origin and the 2D layers together
    // Every place record: its name and its anchor (f32 widened to double).
    std::vector<RouteStation> places;
    // The terrain grid; cols 0 when no terrain.qlt was written. Missing samples are stored as
    // the file's missing code: a few single samples and one whole row.
    int32_t terrainCols = 0;
    int32_t terrainRows = 0;
    size_t terrainMissing = 0;
    size_t bridges = 0;        // road records marked "bridge=1" (rails included)
    size_t tunnels = 0;        // road records marked "tunnel=1" (rails included)
    size_t buildingParts = 0;  // buildings3d records marked "part=1"
    bool manifest = false;

    // Null when the file was not written.
    const LayerSummary* layer(const std::string& file) const;
    std::filesystem::path file(const std::string& name) const { return folder / name; }
};

// Writes a place package into the folder (created when missing): origin.qld, roads, water,
// parks, buildings, places, land, landuse and roadnames, and as the options say terrain.qlt,
// buildings3d.qld, roads3d.qld and quorlam3d.json. Throws std::invalid_argument for options out
// of range and std::runtime_error when a file cannot be written.
PlacePackage generatePlacePackage(const std::filesystem::path& folder,
                                  const PackageOptions& options = {});

enum class RouteKind { Road, Rail, Flight };

// "road", "rail" or "flight": the manifest's "kind".
const char* routeKindName(RouteKind kind);

struct RouteOptions {
    RouteKind kind = RouteKind::Road;
    size_t stations = 3;  // 2 .. 32
    bool manifest = true;
    PackageOptions basemap;
};

// What generateRoutePackage wrote.
struct RoutePackage {
    std::filesystem::path folder;
    std::filesystem::path routeFile;  // folder / "route.qld"
    std::string kind;                 // as in the manifest
    std::vector<ql::Point> path;      // the route line as written
    // Named after places of the base map, whose anchors lie at the same positions; positions as
    // written (f32 widened to double).
    std::vector<RouteStation> stations;
    PlacePackage basemap;  // folder / "basemap"
};

// Writes route.qld, stations.qld, quorlam3d.json (version 1, "kind", base2d "basemap") and the
// place package of the route's town into basemap/. A road route follows the street grid and
// crosses the river on a bridge, a rail route follows the railway through its tunnel and over
// its bridge, a flight runs straight across the town.
RoutePackage generateRoutePackage(const std::filesystem::path& folder,
                                  const RouteOptions& options = {});

}  // namespace qltest
