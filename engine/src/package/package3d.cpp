/*
 * Loads a 3D map package from a folder into this object. It resets the object, reads an optional
 * manifest for a version and a product tag, and loads the 2D layers with ql::RegionalMap::load. It
 * then builds a local metric frame around the package bounds and rejects packages more than 250 km
 * across. Terrain and the optional 3D building and road layers are read only when there is no
 * manifest or its version is exactly 1; otherwise a flat terrain is made and the summary says only
 * 2D layers are used. Every failing return goes through one lambda that resets the object again,
 * so a failed load leaves a default Package3D. The last step writes a bounded one-line summary of
 * what was loaded.
 */
#include "ql3d/package3d.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <numbers>
#include <system_error>

#include "ql/bounded_text.hpp"
#include "ql/regional_file_check.hpp"
#include "ql3d/layers_folder.hpp"
#include "ql3d/manifest.hpp"

namespace ql3d {
namespace {

namespace fs = std::filesystem;

// Largest allowed width or height of the package in local metres (250 km). It is compared with
// twice the larger half extent once the frame is built.
constexpr double kMaxExtentMetres = 250000.0;

// WGS84: equatorial radius, first eccentricity squared, and a(1 - e^2) for the meridian.
constexpr double kEquatorialRadius = 6378137.0;
constexpr double kEccentricitySquared = 0.00669437999014;
constexpr double kMeridianNumerator = 6335439.327292829;

// Builds a tangent-plane frame centred on the middle of the bounding box. The degree-to-metre
// scales use the prime-vertical radius a/sqrt(w), times cos(phi) for longitude, and the meridian
// radius a(1-e^2)/w^1.5, both at the centre latitude. Example: at phi = 0, w = 1, so one degree of
// longitude is 6378137·π/180 ≈ 111319 m and one degree of latitude is 6335439·π/180 ≈ 110574 m.
LocalFrame frameAround(double minLon, double maxLon, double minLat, double maxLat) {
    LocalFrame frame;
    frame.lon0 = (minLon + maxLon) / 2.0;
    frame.lat0 = (minLat + maxLat) / 2.0;
    const double phi = frame.lat0 * std::numbers::pi / 180.0;
    const double s = std::sin(phi);
    const double w = 1.0 - kEccentricitySquared * s * s;
    frame.metresPerDegreeLon =
        std::cos(phi) * (kEquatorialRadius / std::sqrt(w)) * std::numbers::pi / 180.0;
    frame.metresPerDegreeLat = (kMeridianNumerator / std::pow(w, 1.5)) * std::numbers::pi / 180.0;
    return frame;
}

// Loads an optional 3D layer; false with "<label>: <message>" when it is present but invalid.
bool loadLayer3d(const fs::path& file, const char* label, ql::Dataset* out, std::string* msg) {
    // A missing file is not an error. The dataset stays as it was after the reset, so the summary
    // falls back to the 2D counts.
    if (!fs::exists(file)) return true;
    std::string error;
    // The regional file check runs first, and the short-circuit means a file that fails it is
    // never passed to Dataset::load. Either failure leaves its text in error, which is then
    // prefixed with the label.
    if (!ql::validateRegionalFile(file.string(), &error) || !out->load(file.string(), &error)) {
        *msg = std::string(label) + ": " + error;
        return false;
    }
    return true;
}

}  // namespace

// Returns false on any failure, stores the message only when err is non-null, and leaves the
// object default-constructed. path may name the package folder or a .qld file inside it.
bool Package3D::load(const std::string& path, std::string* err) {
    *this = Package3D();
    // Each failing step returns through this lambda. Partly loaded layers, terrain, folder or name
    // therefore never survive a failed load.
    auto fail = [&](std::string message) {
        *this = Package3D();
        if (err) *err = std::move(message);
        return false;
    };

    fs::path dir(path);
    // A path to a .qld file is reduced to its folder, so choosing origin.qld or its folder loads
    // the same package.
    if (dir.extension() == ".qld") dir = dir.parent_path();
    if (dir.empty() || !fs::is_directory(dir)) return fail("Paketordner fehlt: " + path);
    folder = dir.string();

    // An empty result counts as having no manifest, which keeps the 3D layers allowed and leaves
    // productMatch false.
    const std::string manifest = readManifest(dir.string(), kPackageManifestLimit);
    double version = 0.0;
    if (!manifest.empty()) {
        // version starts at 0.0, so if manifestNumber does not write it, manifestVersion becomes 0
        // and the 3D layers are turned off.
        manifestNumber(manifest, "version", &version);
        // The number rules allow up to 1e12: saturate so the conversion stays defined.
        manifestVersion = static_cast<std::int32_t>(
            std::clamp(std::trunc(version), double(std::numeric_limits<std::int32_t>::min()),
                       double(std::numeric_limits<std::int32_t>::max())));
        std::string product;
        // Needs both a readable product string and an exact match. In this method it only adds a
        // prefix to the summary.
        productMatch = manifestString(manifest, "product", &product) && product == "Quorlam 3D";
    }
    // Example: a manifest version of 2.7 truncates to 2, so terrain and the 3D layers are skipped
    // and the summary notes that only 2D layers are used.
    const bool allow3d = manifest.empty() || manifestVersion == 1;

    LayersFolder folder2d;
    std::string error;
    // The error from layersFolderOf is passed on unchanged; only the RegionalMap failure below
    // gets a prefix.
    if (!layersFolderOf(dir, manifest, &folder2d, &error)) return fail(error);
    if (!ql::RegionalMap::load(folder2d.folder.string(), &error, folder2d.tileMap)) {
        return fail("2D-Ebenen nicht ladbar: " + error);
    }

    // The name is taken from the first origin record: the display name, or the plain name when
    // that is empty. With no records, name stays empty.
    if (!origin.records.empty()) {
        const ql::CountryRecord& rec = origin.records.front();
        name = origin.str(rec.displayName);
        if (name.empty()) name = origin.str(rec.name);
    }

    // Read after the 2D load. frame, halfX, halfY, the terrain overlap test and the flat terrain
    // all derive from these four values.
    const double west = minLon(), east = maxLon(), south = minLat(), north = maxLat();
    frame = frameAround(west, east, south, north);
    // Half extents in metres east and north of the centre. Example: 0.1° of longitude at 53.5°
    // latitude is about 0.1 · 66356 m ≈ 6636 m wide, so halfX ≈ 3318 m.
    halfX = (east - west) / 2.0 * frame.metresPerDegreeLon;
    halfY = (north - south) / 2.0 * frame.metresPerDegreeLat;
    // Full width of the longer side. Example: a package 300 km across gives 300000 > 250000 and
    // fails, with 300 km in the message.
    const double extent = 2.0 * std::max(halfX, halfY);
    if (extent > kMaxExtentMetres) {
        char buf[200];
        std::snprintf(buf, sizeof buf,
                      "Paket zu gross fuer die 3D-Ansicht (%.0f km). Fuer Laender- und Fernrouten "
                      "das 2D-Plugin verwenden, fuer 3D eine Stadt- oder Ortsroute laden.",
                      extent / 1000.0);
        return fail(buf);
    }

    // Default label used when no terrain file is read, whether it is missing or skipped because 3D
    // is not allowed.
    std::string terrainLabel = "flach (kein terrain.qlt)";
    const fs::path terrainFile = dir / "terrain.qlt";
    if (allow3d && fs::exists(terrainFile)) {
        if (!terrain.load(terrainFile.string(), &error)) return fail(error);
        // The terrain must overlap the package bounds. Because the tests use >= and <=, a grid
        // that only touches an edge counts as outside; partial overlap is accepted.
        if (terrain.minLon >= east || terrain.maxLon <= west || terrain.minLat >= north ||
            terrain.maxLat <= south) {
            return fail("Gelaende liegt ausserhalb des Pakets");
        }
        char buf[128];
        // The label gives the grid size and height range, and adds a note when filledCount is
        // non-zero.
        std::snprintf(buf, sizeof buf, "%dx%d, %.1f..%.1f m%s", terrain.cols, terrain.rows,
                      static_cast<double>(terrain.minHeight),
                      static_cast<double>(terrain.maxHeight),
                      terrain.filledCount != 0 ? ", Luecken gefuellt" : "");
        terrainLabel = buf;
    } else {
        // Without a terrain file, a flat grid at height 0 covers exactly the package bounds.
        terrain.makeFlat(west, south, east, north, 0.0f);
    }
    // Runs on both branches and after the frame is final, so the terrain is always bound to the
    // frame computed above.
    terrain.bind(frame);

    if (allow3d) {
        // Buildings are read first. The || stops at the first invalid layer, so an invalid
        // building layer means roads are not read.
        if (!loadLayer3d(dir / "buildings3d.qld", "3D-Gebaeude", &buildings3d, &error) ||
            !loadLayer3d(dir / "roads3d.qld", "3D-Strassen", &roads3d, &error)) {
            return fail(error);
        }
    }

    // A 3D layer counts as used only when it has records. Otherwise the summary shows the 2D count
    // instead: layers[3] for buildings and layers[0] for roads.
    const bool buildings3dUsed = !buildings3d.records.empty();
    const bool roads3dUsed = !roads3d.records.empty();
    // A fixed line of 512 bytes, cut before a character of a long name that would not fit.
    summary = ql::formatBounded(
        512, "%s%s · Gelände %s · Gebäude %s (%zu) · Straßen %s (%zu)%s",
        productMatch ? "Quorlam 3D · " : "", name.c_str(), terrainLabel.c_str(),
        buildings3dUsed ? "3D" : "2D",
        buildings3dUsed ? buildings3d.records.size() : layers[3].records.size(),
        roads3dUsed ? "3D" : "2D", roads3dUsed ? roads3d.records.size() : layers[0].records.size(),
        allow3d ? "" : " · Manifest neuer als dieses Plugin: nur 2D-Ebenen");
    return true;
}

}  // namespace ql3d
