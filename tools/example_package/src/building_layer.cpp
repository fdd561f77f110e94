/*
 * Builds the building layers from three source files. Outlines are collected file by file, each
 * with a chosen height, and clipped to the box. Duplicates are removed first by a shared OSM id,
 * then by centre containment against the files that carry ids. Each remaining outline is written
 * as a flat record to `buildings` and a solid record to `buildings3d`. The height comes from a
 * `height` tag, else from levels, else from a default for the type, and that choice is stored as
 * `src` in the 3D attributes. Named buildings that are not parts also become places.
 */
#include "package_layers.hpp"

#include "qlexample/osm_classes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

namespace qlexample {

namespace {

// Storey height for outlines that give only `building:levels`; roof storeys count half.
constexpr double kMetresPerLevel = 3.2;
// Rank passed to addPlace for places made from building names.
constexpr double kBuildingRank = 2.0;

// Written as the number after "src=" in the 3D attributes. hasHeight counts the first two values
// as a real height.
enum HeightSource { kMeasured = 0, kFromLevels = 1, kTypeDefault = 2 };

// One clipped outline and its height. `feature` points into the source GeoFile, so the Sources
// must outlive the list. `dropped` marks duplicates that are not written.
struct Building {
    const GeoFeature* feature = nullptr;
    std::string id;  // OSM id as "way/N" or "relation/N"; empty when the source has none
    std::string type;
    std::vector<qltest::QldRing> rings;
    GeoBox bounds;
    ql::Point centre;
    double height = 0.0;
    int source = kTypeDefault;
    long levels = 0;
    double minHeight = 0.0;
    bool part = false;
    bool dropped = false;
};

// The leading number of a tag such as "22.5" or "22.5 m"; false when there is none or it is
// not finite.
bool leadingNumber(const std::string& text, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod stops at the first character that is not part of a number, so "22.5 m" gives 22.5.
    // When `end` is still at the start, there were no digits.
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// One decimal place, e.g. 22.46 gives "22.5".
std::string metresText(double metres) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", metres);
    return text;
}

// Example: no `height` tag, building:levels "5" and roof:levels "1" give 5 * 3.2 + 1 * 3.2 * 0.5 =
// 17.6 m, with levels 5 and source kFromLevels. A `height` outside 0.5..1200 falls through to the
// levels rule. A fractional level count is rounded only for `levels`; the height uses the exact
// value.
void decideHeight(Building* b) {
    const GeoFeature& f = *b->feature;
    double value = 0.0;
    if (leadingNumber(f.tag("height"), &value) && value >= 0.5 && value <= 1200.0) {
        b->height = value;
        b->source = kMeasured;
    } else if (leadingNumber(f.tag("building:levels"), &value) && value >= 1.0 && value <= 200.0) {
        double roof = 0.0;
        if (!leadingNumber(f.tag("roof:levels"), &roof) || roof < 0.0 || roof > 20.0) roof = 0.0;
        b->levels = std::lround(value);
        b->height = value * kMetresPerLevel + roof * kMetresPerLevel * 0.5;
        b->source = kFromLevels;
    } else {
        b->height = typeDefaultHeight(b->type);
        b->source = kTypeDefault;
    }
    // min_height takes precedence over building:min_level, e.g. min_level 2 gives 6.4 m. The
    // minimum is kept only if at least 0.5 m of building stays above it: with height 10, a minimum
    // of 9.6 is ignored.
    double minimum = 0.0;
    double minLevel = 0.0;
    if (!leadingNumber(f.tag("min_height"), &minimum) &&
        leadingNumber(f.tag("building:min_level"), &minLevel)) {
        minimum = minLevel * kMetresPerLevel;
    }
    if (minimum > 0.0 && minimum <= b->height - 0.5) b->minHeight = minimum;
    // A part is an outline with `building:part` and no `building` tag.
    b->part = !f.tag("building:part").empty() && f.tag("building").empty();
}

bool hasHeight(const Building& b) {
    return b.source != kTypeDefault;
}

// Even-odd test: each edge that crosses the line of p's latitude east of p flips `in`. The
// division is only reached when the edge's latitudes differ. The ring must not be empty, because j
// starts at size() - 1.
bool inside(const Ring& ring, ql::Point p) {
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const ql::Point a = ring[i], b = ring[j];
        if ((a.lat > p.lat) != (b.lat > p.lat) &&
            p.lon < (b.lon - a.lon) * (p.lat - a.lat) / (b.lat - a.lat) + a.lon) {
            in = !in;
        }
    }
    return in;
}

// Two outlines of the same building from files without a shared id: the centre of one lies in
// the other.
bool sameBuilding(const Building& a, const Building& b) {
    // The bounds test is a cheap rejection before the two point-in-ring tests.
    if (!a.bounds.overlaps(b.bounds)) return false;
    return inside(a.rings.front().points, b.centre) || inside(b.rings.front().points, a.centre);
}

// Takes only polygon features classified as buildings and skips those with nothing left after
// polygonRings clips them to the box. Bounds and centre come from the first ring only. The prefix
// turns the central extract's bare numbers into "way/N" so they match ids from the other file.
void collect(const GeoFile& file, const char* idPrefix, const GeoBox& box,
             std::vector<Building>* out) {
    for (const GeoFeature& f : file.features) {
        if (f.polygons.empty()) continue;
        const Classification c = classify(f, Shape::Area);
        if (c.layer != Layer::Building) continue;
        Building b;
        b.feature = &f;
        b.type = c.featureClass;
        b.rings = polygonRings(f.polygons, box);
        if (b.rings.empty()) continue;
        const std::string id = f.osmId();
        if (!id.empty()) b.id = idPrefix + id;
        b.bounds = kEmptyBox;
        extend(&b.bounds, b.rings.front().points);
        b.centre = centroid(b.rings.front().points);
        decideHeight(&b);
        out->push_back(std::move(b));
    }
}

// Names made only of digits do not become places. The caller checks for emptiness first, because
// all_of is true on an empty string.
bool isNumber(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

}  // namespace

void addBuildings(const Sources& sources, const GeoBox& box, Layers* out) {
    // Files in order of preference: full OSM tags, then the central extract (ids, no heights),
    // then the HafenCity outlines (heights, no ids).
    std::vector<Building> all;
    // The order sets precedence: the first outline with a given id keeps it. `withIds` covers the
    // entries of the first two files.
    collect(sources.obstacles, "", box, &all);
    collect(sources.centerBuildings, "way/", box, &all);
    const size_t withIds = all.size();
    collect(sources.hafenCityBuildings, "", box, &all);

    // A later outline with an id already seen is dropped, so the obstacles file wins over the
    // central extract.
    std::map<std::string, size_t> byId;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].id.empty()) continue;
        if (!byId.emplace(all[i].id, i).second) all[i].dropped = true;
    }
    // Each outline without an id is matched against the first two files. On a match, the id-less
    // outline replaces the other only if it has a height and the other does not. Otherwise the
    // id-less one is dropped. Example: a HafenCity outline with a measured height drops a
    // central-extract outline that has only a type default.
    for (size_t i = 0; i < all.size(); ++i) {
        if (!all[i].id.empty() || all[i].dropped) continue;
        for (size_t k = 0; k < withIds && !all[i].dropped; ++k) {
            if (all[k].dropped || !sameBuilding(all[i], all[k])) continue;
            if (hasHeight(all[i]) && !hasHeight(all[k])) {
                all[k].dropped = true;
            } else {
                all[i].dropped = true;
            }
        }
    }

    // The flat record carries a height only when it was not guessed from the type. The solid
    // record always carries one, with attributes such as "ql3d1;src=1;levels=5;min=6.4".
    for (const Building& b : all) {
        if (b.dropped) continue;
        const std::string name = b.feature->tag("name");
        qltest::QldFeature flat(name, b.rings);
        flat.featureClass = b.type;
        const std::string heightText = "ql-height-m:" + metresText(b.height);
        if (b.source != kTypeDefault) flat.attribute = heightText;
        qltest::QldFeature solid = flat;
        solid.attribute = heightText;
        solid.attributes3d = "ql3d1;src=" + std::to_string(b.source);
        if (b.levels > 0) solid.attributes3d += ";levels=" + std::to_string(b.levels);
        if (b.minHeight > 0.0) solid.attributes3d += ";min=" + metresText(b.minHeight);
        if (b.part) solid.attributes3d += ";part=1";
        if (b.source == kMeasured) ++out->measuredHeights;
        out->buildings.push_back(std::move(flat));
        out->buildings3d.push_back(std::move(solid));
        if (!name.empty() && !isNumber(name) && !b.part) {
            addPlace(name, "building", kBuildingRank, b.centre, box, out);
        }
    }
}

}  // namespace qlexample
