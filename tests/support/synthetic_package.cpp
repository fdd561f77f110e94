/*
 * Writes synthetic place and route packages. A SyntheticCity builds the feature layers, and
 * writeLayer turns each list into a .qld file while tallying records, rings and points against
 * fixed limits. writePlacePackage adds the optional terrain and manifest files and returns a
 * PlacePackage describing what it wrote; positions in it pass through widened so they equal the
 * f32 values in the files. generateRoutePackage draws the route line from the same city, places
 * and registers stations along it, and only then writes the base map into a subfolder.
 */
#include "support/synthetic_package.hpp"

#include "ql3d/crc32.hpp"
#include "ql3d/qlt_writer.hpp"
#include "ql3d/terrain.hpp"
#include "support/splitmix64.hpp"
#include "support/synthetic_city.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <stdexcept>
#include <utility>

namespace qltest {

namespace {

namespace fs = std::filesystem;

// The strict check's limits per file and the regional map's point budget; the generator
// promises to stay inside them.
constexpr size_t kMaxRecords = 150000;
constexpr size_t kMaxRings = 250000;
constexpr size_t kMaxPoints = 1000000;

LayerSummary writeLayer(const fs::path& folder, const std::string& file,
                        const std::vector<QldFeature>& features) {
    // Records count features; rings and points are summed while each feature is handed to the
    // writer.
    LayerSummary summary{file, features.size(), 0, 0};
    QldWriter writer;
    for (const QldFeature& f : features) {
        writer.add(f);
        summary.rings += f.rings.size();
        for (const QldRing& r : f.rings) summary.points += r.points.size();
    }
    // The limits are checked after every feature is added but before write, so an over-limit layer
    // throws and that file is never written.
    if (summary.records > kMaxRecords || summary.rings > kMaxRings || summary.points > kMaxPoints) {
        throw std::logic_error("synthetic package: " + file + " exceeds the file limits");
    }
    writer.write(folder / file);
    return summary;
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // The stream is checked only after close, so a failed open, write or final flush all end in
    // the same error.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    // The buffer is sized from the size on disk before the file is opened; a short read fails the
    // stream and throws.
    std::vector<std::uint8_t> bytes(fs::file_size(path));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

// Samples the town's ground over the cut-out and writes it with the engine's terrain writer,
// then marks a few single samples and one whole row as missing (the writer itself never writes
// the missing code) and renews the checksum.
void writeTerrain(const fs::path& path, const SyntheticCity& city, uint64_t seed,
                  PlacePackage* out) {
    const CityFrame& frame = city.frame();
    const int n = city.terrainSamples();
    const size_t count = static_cast<size_t>(n) * static_cast<size_t>(n);
    std::vector<float> heights(count);
    for (int r = 0; r < n; ++r) {
        // Row r runs from minLat at r=0 to maxLat at r=n-1, and columns do the same in longitude;
        // with n=5, row 2 lies halfway. Heights are stored row after row at index r*n+c.
        const double lat = frame.minLat() + (frame.maxLat() - frame.minLat()) * r / (n - 1);
        for (int c = 0; c < n; ++c) {
            const double lon = frame.minLon() + (frame.maxLon() - frame.minLon()) * c / (n - 1);
            heights[static_cast<size_t>(r) * n + c] =
                static_cast<float>(city.groundHeight(frame.local({lon, lat})));
        }
    }
    ql3d::Terrain terrain;
    std::string error;
    if (!terrain.assign(n, n, frame.minLon(), frame.minLat(), frame.maxLon(), frame.maxLat(),
                        std::move(heights), &error)) {
        throw std::logic_error("synthetic terrain: " + error);
    }
    // The metadata text is kept because its length fixes where the samples start when the written
    // file is patched below.
    char meta[96];
    std::snprintf(meta, sizeof meta, "{\"source\":\"synthetisch\",\"seed\":%llu}",
                  static_cast<unsigned long long>(seed));
    if (!ql3d::writeQlt(path.string(), terrain, meta, &error)) throw std::runtime_error(error);

    // One whole row, n/3 (row 1 for n=5), is missing. The six random samples are drawn off that
    // row and the set drops repeats, so the count ends at n+6, for example 11 for n=5.
    const int missingRow = n / 3;
    std::set<size_t> missing;
    for (int c = 0; c < n; ++c) missing.insert(static_cast<size_t>(missingRow) * n + c);
    // A generator of its own, seeded from the package seed, gives the same missing samples for the
    // same seed without drawing from the city's numbers.
    SplitMix64 random(seed ^ 0x51D7E77A1Aull);
    for (size_t added = 0; added < 6;) {
        const size_t r = random.below(static_cast<uint64_t>(n));
        const size_t c = random.below(static_cast<uint64_t>(n));
        if (static_cast<int>(r) == missingRow) continue;
        if (missing.insert(r * n + c).second) ++added;
    }
    std::vector<std::uint8_t> bytes = readBytes(path);
    // The samples are taken to start 64 bytes plus the metadata length into the file, two
    // little-endian bytes each, in row-major order.
    const size_t samples = 64 + std::char_traits<char>::length(meta);
    for (size_t index : missing) {
        bytes[samples + 2 * index] = 0x00;  // -32768, little-endian
        bytes[samples + 2 * index + 1] = 0x80;
    }
    // The last four bytes hold the checksum. It is recomputed over everything before them and
    // stored low byte first, because the patched samples no longer match the written one.
    const size_t body = bytes.size() - 4;
    const std::uint32_t crc = ql3d::crc32(bytes.data(), body, 0);
    for (int k = 0; k < 4; ++k) bytes[body + k] = static_cast<std::uint8_t>(crc >> (8 * k));
    writeBytes(path, bytes);

    out->terrainCols = n;
    out->terrainRows = n;
    out->terrainMissing = missing.size();
}

// A position as an f32 field holds it.
double widened(double degrees) { return static_cast<float>(degrees); }

PlacePackage writePlacePackage(const fs::path& folder, SyntheticCity& city,
                               const PackageOptions& options) {
    fs::create_directories(folder);
    const CityLayers layers = city.build();

    PlacePackage out;
    out.folder = folder;
    out.name = city.name();
    // Bounds and centre are rounded through float first, so tests compare against exactly what the
    // loaders read back.
    out.minLon = widened(city.frame().minLon());
    out.minLat = widened(city.frame().minLat());
    out.maxLon = widened(city.frame().maxLon());
    out.maxLat = widened(city.frame().maxLat());
    out.centre = {(out.minLon + out.maxLon) * 0.5, (out.minLat + out.maxLat) * 0.5};

    // This order fixes the order of out.layers after origin.qld at index 0.
    const std::pair<const char*, const std::vector<QldFeature>*> regional[] = {
        {"roads.qld", &layers.roads},     {"water.qld", &layers.water},
        {"parks.qld", &layers.parks},     {"buildings.qld", &layers.buildings},
        {"places.qld", &layers.places},   {"land.qld", &layers.land},
        {"landuse.qld", &layers.landuse}, {"roadnames.qld", &layers.roadnames},
    };
    out.layers.push_back(writeLayer(folder, "origin.qld", {layers.origin}));
    for (const auto& [file, features] : regional) {
        out.layers.push_back(writeLayer(folder, file, *features));
    }
    // The sum is taken before the 3D layers are appended, so the budget covers origin and the
    // eight 2D layers only; each file was already checked on its own in writeLayer.
    for (const LayerSummary& l : out.layers) out.regionalPoints += l.points;
    if (out.regionalPoints > kMaxPoints) {
        throw std::logic_error("synthetic package: over the regional point budget");
    }
    if (options.layers3d) {
        out.layers.push_back(writeLayer(folder, "buildings3d.qld", layers.buildings3d));
        out.layers.push_back(writeLayer(folder, "roads3d.qld", layers.roads3d));
        // buildingParts stays 0 when the 3D layers are off.
        out.buildingParts = layers.buildingParts;
    }
    out.bridges = layers.bridges;
    out.tunnels = layers.tunnels;
    for (const QldFeature& f : layers.places) {
        // Each place's anchor is dereferenced, so every place feature must carry one; it is
        // widened like the bounds.
        out.places.push_back({f.name, {widened(f.anchor->lon), widened(f.anchor->lat)}});
    }
    // With terrain off, terrainCols, terrainRows and terrainMissing stay 0.
    if (options.terrain) writeTerrain(folder / "terrain.qlt", city, options.seed, &out);
    if (options.manifest) {
        // The place manifest points base2d at its own folder; the route manifest below points it
        // at basemap.
        writeText(folder / "quorlam3d.json",
                  "{\n  \"version\": 1,\n  \"product\": \"Quorlam 3D\",\n  \"base2d\": \".\"\n}\n");
        out.manifest = true;
    }
    return out;
}

double distance(LocalPoint a, LocalPoint b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The position at `along` metres of the line.
LocalPoint pointAlong(const std::vector<LocalPoint>& line, double along) {
    // Walks the segments, subtracting each length until along falls inside one, then interpolates.
    // Zero-length segments are passed over, and an along beyond the end gives the last point. For
    // (0,0),(3,4),(3,10) and along 8: the first segment is 5 long, leaving 3 of the second's 6, so
    // t=0.5 gives (3,7). The line must not be empty.
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        const double d = distance(line[k], line[k + 1]);
        if (along <= d && d > 0.0) {
            const double t = along / d;
            return {line[k].x + t * (line[k + 1].x - line[k].x),
                    line[k].y + t * (line[k + 1].y - line[k].y)};
        }
        along -= d;
    }
    return line.back();
}

}  // namespace

const LayerSummary* PlacePackage::layer(const std::string& file) const {
    // This is a linear search that returns the first match. The pointer points into layers and
    // holds only while that vector is unchanged.
    for (const LayerSummary& l : layers) {
        if (l.file == file) return &l;
    }
    return nullptr;
}

PlacePackage generatePlacePackage(const fs::path& folder, const PackageOptions& options) {
    SyntheticCity city(options);
    return writePlacePackage(folder, city, options);
}

const char* routeKindName(RouteKind kind) {
    switch (kind) {
        case RouteKind::Road:
            return "road";
        case RouteKind::Rail:
            return "rail";
        case RouteKind::Flight:
            return "flight";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

RoutePackage generateRoutePackage(const fs::path& folder, const RouteOptions& options) {
    if (options.stations < 2 || options.stations > 32) {
        throw std::invalid_argument("synthetic route: 2 to 32 stations");
    }
    SyntheticCity city(options.basemap);
    const std::vector<LocalPoint> line = city.routeLine(options.kind);

    RoutePackage out;
    out.folder = folder;
    out.routeFile = folder / "route.qld";
    out.kind = routeKindName(options.kind);
    // The route path keeps the full double positions from the frame; only station positions are
    // widened.
    for (const LocalPoint& p : line) out.path.push_back(city.frame().geo(p));

    double length = 0.0;
    for (size_t k = 0; k + 1 < line.size(); ++k) length += distance(line[k], line[k + 1]);
    const size_t n = options.stations;
    // Stations 0 and n-1 sit exactly on the path's ends, and station i between them sits at
    // i/(n-1) of the summed length; with 3 stations on a 1000 m line, the middle one is at 500 m.
    for (size_t i = 0; i < n; ++i) {
        const ql::Point at =
            i == 0 ? out.path.front()
            : i + 1 == n
                ? out.path.back()
                : city.frame().geo(pointAlong(line, length * static_cast<double>(i) / (n - 1)));
        // Station files hold f32 positions.
        RouteStation station{city.takePlaceName(), {widened(at.lon), widened(at.lat)}};
        // Each station is registered with the city before writePlacePackage runs below, so the
        // base map is written only after every station is known.
        city.addStationPlace(station.name, station.at);
        out.stations.push_back(std::move(station));
    }

    fs::create_directories(folder);
    out.basemap = writePlacePackage(folder / "basemap", city, options.basemap);
    routeFile(out.path).write(out.routeFile);
    stationsFile(out.stations).write(folder / "stations.qld");
    if (options.manifest) {
        writeText(folder / "quorlam3d.json",
                  std::string("{\n  \"version\": 1,\n  \"product\": \"Quorlam 3D\",\n"
                              "  \"kind\": \"") +
                      out.kind + "\",\n  \"base2d\": \"basemap\"\n}\n");
    }
    return out;
}

}  // namespace qltest
