/*
 * Loads a regional map from a folder of .qld layers and exposes the bounds of its cut-out. The
 * origin layer must hold exactly one record, the cut-out, whose box must contain every record of
 * the other layers. The mandatory layers come next, and then land, landuse and roadnames, each
 * only if its file exists. Each layer passes the strict check before Dataset::load, and a running
 * point total across all layers is capped. Everything is built in a local map and moved in only on
 * success, so the map is left empty after any failure, including a thrown exception.
 */
#include "ql/regional_map.hpp"

#include "ql/qld_records.hpp"
#include "ql/regional_file_check.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <utility>

namespace ql {

namespace {

// Shared by all layers, the origin included: 600,000 road points followed by 500,000 water points
// fail once the water layer has been added.
constexpr uint64_t kMaxMapPoints = 1000000;
// Importers round the layers' boxes a little differently from the cut-out's.
constexpr double kCutOutSlack = 3e-5;

// Layer i of the map reads the file named by entry i.
constexpr const char* kMandatoryLayers[] = {"roads", "water", "parks", "buildings", "places"};

// "roads" in folder "maps/x" gives "maps/x/roads.qld", joined with the platform's separator.
std::string layerPath(const std::string& folder, const char* name) {
    return (std::filesystem::path(folder) / (std::string(name) + ".qld")).string();
}

// The strict check, then the load. Raises when the file cannot be read at all.
bool readLayer(const std::string& path, Dataset& out, std::string& message) {
    // The load runs only after the check passed, so on failure message holds the text of whichever
    // step failed.
    return checkRegionalFile(path, &message) && out.load(path, &message);
}

// A missing file yields a not-found status and false, while other look-up errors throw from
// status.
bool optionalLayerExists(const std::string& path) {
    return std::filesystem::exists(std::filesystem::status(path));
}

// Without a tile map, the longer side may reach 0.10002 degrees and the box must stay within 85
// degrees of latitude; for example 0.1 by 0.05 degrees at latitude 48 passes. A tile map allows up
// to 180 by 170 degrees within 85.06. Either way the box must have area and at least one ring.
bool cutOutValid(const CountryRecord& o, bool tileMap) {
    const double w = static_cast<double>(o.maxLon) - static_cast<double>(o.minLon);
    const double h = static_cast<double>(o.maxLat) - static_cast<double>(o.minLat);
    if (w <= 0.0 || h <= 0.0 || o.ringCount == 0) return false;
    if (!tileMap) return std::max(w, h) <= 0.10002 && o.maxLat <= 85.0f && o.minLat >= -85.0f;
    return w <= 180.0 && h <= 170.0 && static_cast<double>(o.maxLat) <= 85.06 &&
           static_cast<double>(o.minLat) >= -85.06;
}

// With slack 3e-5, a layer minLon of 10.99998 still fits a cut-out starting at 11.0.
bool insideCutOut(const CountryRecord& r, const CountryRecord& o) {
    return static_cast<double>(r.minLon) >= static_cast<double>(o.minLon) - kCutOutSlack &&
           static_cast<double>(r.maxLon) <= static_cast<double>(o.maxLon) + kCutOutSlack &&
           static_cast<double>(r.minLat) >= static_cast<double>(o.minLat) - kCutOutSlack &&
           static_cast<double>(r.maxLat) <= static_cast<double>(o.maxLat) + kCutOutSlack;
}

// Whether every ring of the record is an open line (`lines`) or every one is closed.
bool ringsAre(const Dataset& d, const CountryRecord& r, bool lines) {
    // The range is clamped to the rings actually present.
    const uint64_t end = std::min<uint64_t>(uint64_t{r.firstRing} + r.ringCount, d.rings.size());
    for (uint64_t i = r.firstRing; i < end; ++i) {
        if (((d.rings[i].kind & 2u) != 0) != lines) return false;
    }
    return true;
}

// Land and landuse: closed polygons inside the cut-out. Returns the failure message or null.
const char* polygonLayerFault(const Dataset& d, const CountryRecord& o, const char* outside,
                              const char* open) {
    // The first failing record decides the result, and containment is tested before ring kind.
    for (const CountryRecord& r : d.records) {
        if (!insideCutOut(r, o)) return outside;
        if (!ringsAre(d, r, false)) return open;
    }
    return nullptr;
}

const char* roadNamesFault(const Dataset& d, const CountryRecord& o) {
    for (const CountryRecord& r : d.records) {
        // A record without rings fails as well, since its labels need a line.
        if (!insideCutOut(r, o) || r.ringCount == 0) {
            return "Strassennamen brauchen Linien innerhalb des Kartenausschnitts";
        }
        if (!ringsAre(d, r, true)) return "Strassennamen brauchen offene Liniengeometrie";
    }
    return nullptr;
}

}  // namespace

// Tries the origin first and fails unless it holds exactly one record with a valid cut-out. It
// then loads each mandatory layer, checks its records against the cut-out and adds its points to
// the total. Optional layers get the same treatment, plus a check of their ring kinds. On success,
// error is cleared.
bool RegionalMap::load(const std::string& folderName, std::string* error, bool asTileMap) {
    const auto fail = [error](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    constexpr const char* kTooManyPoints = "Region hat insgesamt zu viele Punkte";

    try {
        // The name may live in this map (a dataset's path), which the reset frees.
        const std::string folder = folderName;
        *this = RegionalMap{};
        // Built aside, so that any failure leaves this map empty.
        RegionalMap next;
        // Only the check and the load write here; the caller's text may be stale.
        std::string message;
        if (!readLayer(layerPath(folder, "origin"), next.origin, message) ||
            next.origin.records.size() != 1) {
            // The check and the load both succeeded but found the wrong record count, so message
            // is still empty and the default text is used.
            return fail(message.empty() ? "Region braucht genau einen Ortsanker" : message);
        }
        // A reference into next; it is used only before next is moved into this map.
        const CountryRecord& cutOut = next.origin.records.front();
        if (!cutOutValid(cutOut, asTileMap)) {
            return fail(asTileMap ? "Kachelkarte braucht einen gueltigen Ausschnitt bis 180 mal "
                                    "170 Grad zwischen -85,06 und 85,06 Grad Breite"
                                  : "Region braucht einen gueltigen Ausschnitt bis 0,1 Grad");
        }

        // The origin's points count towards the total as well.
        uint64_t points = next.origin.pointCount;
        for (size_t i = 0; i < next.layers.size(); ++i) {
            Dataset& layer = next.layers[i];
            if (!readLayer(layerPath(folder, kMandatoryLayers[i]), layer, message)) {
                return fail(message);
            }
            points += layer.pointCount;
            // Checked after each layer, so loading stops at the first layer that pushes the total
            // over the cap.
            if (points > kMaxMapPoints) return fail(kTooManyPoints);
            for (const CountryRecord& r : layer.records) {
                if (!insideCutOut(r, cutOut)) {
                    return fail("Ebene reicht ueber den gewaehlten Ausschnitt hinaus");
                }
            }
        }

        // An absent optional file leaves its layer empty; a failed look-up raises.
        const std::string landPath = layerPath(folder, "land");
        if (optionalLayerExists(landPath)) {
            if (!readLayer(landPath, next.land, message)) return fail(message);
            points += next.land.pointCount;
            if (points > kMaxMapPoints) return fail(kTooManyPoints);
            if (const char* fault = polygonLayerFault(
                    next.land, cutOut, "Kuestenland reicht ueber den gewaehlten Ausschnitt hinaus",
                    "Kuestenland braucht geschlossene Polygone")) {
                return fail(fault);
            }
        }
        const std::string landusePath = layerPath(folder, "landuse");
        if (optionalLayerExists(landusePath)) {
            if (!readLayer(landusePath, next.landuse, message)) return fail(message);
            points += next.landuse.pointCount;
            if (points > kMaxMapPoints) return fail(kTooManyPoints);
            if (const char* fault =
                    polygonLayerFault(next.landuse, cutOut,
                                      "Landnutzung reicht ueber den gewaehlten Ausschnitt hinaus",
                                      "Landnutzung braucht geschlossene Polygone")) {
                return fail(fault);
            }
        }
        const std::string roadnamesPath = layerPath(folder, "roadnames");
        if (optionalLayerExists(roadnamesPath)) {
            if (!readLayer(roadnamesPath, next.roadnames, message)) return fail(message);
            points += next.roadnames.pointCount;
            if (points > kMaxMapPoints) return fail(kTooManyPoints);
            if (const char* fault = roadNamesFault(next.roadnames, cutOut)) return fail(fault);
        }

        // Set only on the built-aside map, so this map reads as loaded only after the move.
        next.loaded = true;
        next.tileMap = asTileMap;
        *this = std::move(next);
        if (error) error->clear();
        return true;
    } catch (const std::exception& e) {
        *this = RegionalMap{};
        return fail(std::string("Region konnte nicht geladen werden: ") + e.what());
    }
}

// Each bound reads as 0 until a map has loaded.
double RegionalMap::minLon() const {
    return loaded && !origin.records.empty() ? origin.records.front().minLon : 0.0;
}

double RegionalMap::minLat() const {
    return loaded && !origin.records.empty() ? origin.records.front().minLat : 0.0;
}

double RegionalMap::maxLon() const {
    return loaded && !origin.records.empty() ? origin.records.front().maxLon : 0.0;
}

double RegionalMap::maxLat() const {
    return loaded && !origin.records.empty() ? origin.records.front().maxLat : 0.0;
}

// The midpoint of the box: minLon 10.0 and maxLon 10.1 give 10.05.
double RegionalMap::centerLon() const {
    return (minLon() + maxLon()) * 0.5;
}

double RegionalMap::centerLat() const {
    return (minLat() + maxLat()) * 0.5;
}

}  // namespace ql
