/*
 * Drives the whole package build. It reads the seven GeoJSON sources and the SRTM tile, and fills
 * Layers through the road, building and place builders. A result with no roads, buildings or
 * places is refused. All files are written into a staging folder that then replaces the package
 * folder. Counts go into a local report, copied to the caller only after the rename succeeded.
 */
#include "qlexample/example_package.hpp"

#include "package_layers.hpp"
#include "qlexample/srtm_tile.hpp"
#include "terrain_grid.hpp"

#include <cstdint>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace qlexample {

namespace {

namespace fs = std::filesystem;

// Written unchanged as quorlam3d.json.
constexpr const char* kManifest =
    "{\n  \"version\": 1,\n  \"product\": \"Quorlam 3D\",\n  \"base2d\": \".\",\n"
    "  \"attribution\": \"\u00a9 OpenStreetMap contributors\"\n}\n";

constexpr const char* kNotice =
    "Beispielpaket Hamburg (Innenstadt und westliche HafenCity)\n"
    "\n"
    "Kartendaten \u00a9 OpenStreetMap contributors, verfuegbar unter der Open Database License "
    "1.0\n"
    "(https://opendatacommons.org/licenses/odbl/1-0/). Dieses Paket ist ein daraus erzeugtes "
    "Werk.\n"
    "Hoehendaten: SRTM (NASA/USGS), gemeinfrei.\n";

// The central extract names its buildings' type `type` under `fclass` "building"; as OSM
// tags they are `building`.
void adaptCentralBuildings(GeoFile* file) {
    // Assigning with operator[] overwrites any existing `building` tag. An empty type becomes
    // "yes", so classify sees an ordinary building tag.
    for (GeoFeature& f : file->features) {
        if (f.tag("fclass") != "building") continue;
        std::string type = f.tag("type");
        f.tags["building"] = type.empty() ? "yes" : type;
    }
}

// Reads in the listed order and stops at the first failure; readGeoJson's message already names
// that file. The central buildings are adapted only after every file has been read.
bool readSources(const fs::path& dir, Sources* s, std::string* error) {
    const std::pair<const char*, GeoFile*> files[] = {
        {kHafenCityBuildings, &s->hafenCityBuildings},
        {kJungfernstiegObstacles, &s->obstacles},
        {kJungfernstiegPassable, &s->passable},
        {kCenterBuildings, &s->centerBuildings},
        {kCenterLanduse, &s->centerLanduse},
        {kCenterPois, &s->centerPois},
        {kCenterWalkGraph, &s->walkGraph},
    };
    for (const auto& [name, file] : files) {
        if (!readGeoJson(dir / name, file, error)) return false;
    }
    adaptCentralBuildings(&s->centerBuildings);
    return true;
}

void writeText(const fs::path& path, const std::string& text) {
    qltest::writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Writes the file even when the list is empty.
void writeLayer(const fs::path& folder, const char* file,
                const std::vector<qltest::QldFeature>& features) {
    qltest::QldWriter writer;
    for (const qltest::QldFeature& f : features) writer.add(f);
    writer.write(folder / file);
}

// The origin is the clip box as a single outer ring, class "city" with rank 1.
qltest::QldFeature originRecord(const GeoBox& box) {
    qltest::QldFeature origin(
        kHamburgName,
        {qltest::outerRing(qltest::boxPoints(box.minLon, box.minLat, box.maxLon, box.maxLat))});
    origin.displayName = kHamburgName;
    origin.featureClass = "city";
    origin.rank = 1.0;
    return origin;
}

// Layer and text writes return no status; any exception they throw is caught in
// makeExamplePackage. Only the terrain step reports failure by its return value.
bool writePackage(const Layers& layers, const SrtmTile& tile, const GeoBox& box,
                  const fs::path& folder, PackageReport* report, std::string* error) {
    writeLayer(folder, "origin.qld", {originRecord(box)});
    const std::pair<const char*, const std::vector<qltest::QldFeature>*> files[] = {
        {"roads.qld", &layers.roads},         {"water.qld", &layers.water},
        {"parks.qld", &layers.parks},         {"buildings.qld", &layers.buildings},
        {"places.qld", &layers.places},       {"landuse.qld", &layers.landuse},
        {"roadnames.qld", &layers.roadnames}, {"buildings3d.qld", &layers.buildings3d},
        {"roads3d.qld", &layers.roads3d},
    };
    for (const auto& [file, features] : files) writeLayer(folder, file, *features);
    if (!writeTerrainGrid(tile, box, folder / "terrain.qlt", &report->terrainCols,
                          &report->terrainRows, &report->terrainMissing, error)) {
        // Prefixes the tile's file name so the message names the file at fault.
        if (error) *error = std::string(kTerrainTile) + ": " + *error;
        return false;
    }
    writeText(folder / "quorlam3d.json", kManifest);
    writeText(folder / "NOTICE", kNotice);
    return true;
}

}  // namespace

bool makeExamplePackage(const fs::path& dataDir, const fs::path& packageDir, PackageReport* report,
                        std::string* error, const GeoBox& box) {
    Sources sources;
    // All inputs are read before anything is written, so a read failure leaves the package folder
    // untouched.
    if (!readSources(dataDir, &sources, error)) return false;
    SrtmTile tile;
    if (!readSrtmZip(dataDir / kTerrainTile, &tile, error)) return false;

    Layers layers;
    addRoadsAndAreas(sources, box, &layers);
    addBuildings(sources, box, &layers);
    addPointPlaces(sources.centerPois, box, &layers);
    // Roads, buildings and places must not be empty; water, parks and landuse may be.
    const std::pair<const char*, size_t> required[] = {
        {"Strassen", layers.roads.size()},
        {"Gebaeude", layers.buildings.size()},
        {"Orte", layers.places.size()},
    };
    for (const auto& [what, count] : required) {
        if (count == 0) {
            if (error) *error = std::string("Ergebnis leer: keine ") + what + " im Ausschnitt";
            return false;
        }
    }

    // writePackage adds the terrain counts to this report.
    PackageReport written;
    written.roads = layers.roads.size();
    written.roadNames = layers.roadnames.size();
    written.water = layers.water.size();
    written.parks = layers.parks.size();
    written.landuse = layers.landuse.size();
    written.buildings = layers.buildings.size();
    written.measuredHeights = layers.measuredHeights;
    written.places = layers.places.size();

    // Written beside the package and put in its place at the end, so that no reader ever
    // sees a partial package.
    fs::path staging = packageDir;
    // E.g. "build/maps3d/hamburg" is staged in "build/maps3d/hamburg.partial". Leftovers from an
    // earlier run are removed first, and errors there are ignored through `ec`.
    staging += ".partial";
    std::error_code ec;
    fs::remove_all(staging, ec);
    try {
        fs::create_directories(staging);
        if (!writePackage(layers, tile, box, staging, &written, error)) {
            fs::remove_all(staging, ec);
            return false;
        }
        // The old package is removed only after the staging folder is complete. remove_all on a
        // missing folder just returns zero.
        fs::remove_all(packageDir);
        fs::rename(staging, packageDir);
    } catch (const std::exception& e) {
        // Exceptions from creating folders, writing, removing or renaming end up here. The message
        // is prefixed with the package folder's name.
        fs::remove_all(staging, ec);
        if (error) *error = packageDir.filename().string() + ": " + e.what();
        return false;
    }
    // The caller's report changes only on success.
    if (report) *report = written;
    return true;
}

}  // namespace qlexample
