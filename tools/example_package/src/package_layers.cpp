/*
 * Turns the parsed source files into the package's layer records, clipped to the box and appended
 * to one Layers. addRoadsAndAreas reads the tagged street export first and remembers its way ids
 * and the bounds of its lines. It then adds only those street-graph edges that the export does not
 * cover, each edge once whatever its direction, and finally classifies ground areas from three
 * files. Named areas and named points of interest become place records through addPlace, which
 * anchors areas at their outer ring's centroid.
 */
#include "package_layers.hpp"

#include "qlexample/osm_classes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace qlexample {

namespace {

// Places found by typed station names prefer named squares and waters over buildings, and
// buildings over the many points of interest of the same name.
constexpr double kAreaPlaceRank = 3.0;
// addPlace stores sortKey = 100 − rank, so an area place gets 97 and a point place gets 99.
constexpr double kPoiRank = 1.0;

// A line as the file stores it (micro-degrees), the same in both directions: the street graph
// lists every edge once per direction.
std::vector<std::int64_t> undirectedKey(const std::vector<ql::Point>& line) {
    // Rounding to micro-degrees makes coordinates that differ only by floating-point noise produce
    // equal keys.
    std::vector<std::int64_t> forward;
    forward.reserve(2 * line.size());
    for (const ql::Point& p : line) {
        forward.push_back(std::llround(p.lon * 1e6));
        forward.push_back(std::llround(p.lat * 1e6));
    }
    std::vector<std::int64_t> backward;
    backward.reserve(forward.size());
    // The backward vector reverses the point order but keeps each pair as lon then lat. For points
    // A(1,2) and B(3,4), forward is [1,2,3,4] and backward is [3,4,1,2]; the reversed line yields
    // the same two vectors swapped, so std::min picks [1,2,3,4] either way.
    for (size_t i = line.size(); i-- > 0;) {
        backward.push_back(forward[2 * i]);
        backward.push_back(forward[2 * i + 1]);
    }
    return std::min(forward, backward);
}

// The street record and its 3D twin, and the name line when the street has a name.
void addRoad(const GeoFeature& f, const std::string& cls, const GeoBox& box, Layers* out) {
    // Clipping can cut one line into several pieces, and each piece becomes its own open ring; a
    // street with nothing inside the box adds no record.
    std::vector<qltest::QldRing> rings;
    for (const auto& line : f.lines) {
        for (auto& piece : clipLine(line, box)) rings.push_back(qltest::openLine(std::move(piece)));
    }
    if (rings.empty()) return;
    qltest::QldFeature road(f.tag("name"), std::move(rings));
    road.featureClass = cls;
    road.attributes3d = roadAttributes(f);
    // The same record goes into roads and into roads3d. Only the copy for roadnames drops the 3D
    // attribute text, and it is moved last because road is not used after it.
    out->roads.push_back(road);
    out->roads3d.push_back(road);
    if (!road.name.empty()) {
        road.attributes3d.clear();
        out->roadnames.push_back(std::move(road));
    }
}

// Name and anchor are taken before the record is moved into its layer. polygonRings puts each
// group's outer ring first, so front() is the first surviving outer ring.
void addArea(const GeoFeature& f, const Classification& c, const GeoBox& box, Layers* out) {
    std::vector<qltest::QldRing> rings = polygonRings(f.polygons, box);
    if (rings.empty()) return;
    qltest::QldFeature area(f.tag("name"), std::move(rings));
    area.featureClass = c.featureClass;
    const std::string name = area.name;
    const ql::Point anchor = centroid(area.rings.front().points);
    switch (c.layer) {
        case Layer::Water:
            out->water.push_back(std::move(area));
            break;
        case Layer::Park:
            out->parks.push_back(std::move(area));
            break;
        case Layer::Landuse:
            out->landuse.push_back(std::move(area));
            break;
        // Any other layer adds neither an area nor a place.
        default:
            return;
    }
    if (!name.empty()) {
        // A named pedestrian area becomes a "square" place and a named water becomes "water";
        // every other area keeps its own class, for example "park".
        const bool square = c.layer == Layer::Landuse && c.featureClass == "pedestrian";
        const char* cls = square                    ? "square"
                          : c.layer == Layer::Water ? "water"
                                                    : c.featureClass.c_str();
        addPlace(name, cls, kAreaPlaceRank, anchor, box, out);
    }
}

// Only features with polygons that classify as water, park or landuse get this far, so addArea
// reaches its default branch from no call here.
void addAreas(const GeoFile& file, const GeoBox& box, Layers* out) {
    for (const GeoFeature& f : file.features) {
        if (f.polygons.empty()) continue;
        const Classification c = classify(f, Shape::Area);
        if (c.layer == Layer::Water || c.layer == Layer::Park || c.layer == Layer::Landuse) {
            addArea(f, c, box, out);
        }
    }
}

}  // namespace

// The group number advances only when an outer ring survives clipping, so groups stay consecutive
// from 0. Holes are kept only under a surviving outer ring, and holes clipped to nothing are
// dropped.
std::vector<qltest::QldRing> polygonRings(const std::vector<Polygon>& polygons, const GeoBox& box) {
    std::vector<qltest::QldRing> rings;
    std::uint32_t group = 0;
    for (const Polygon& polygon : polygons) {
        if (polygon.empty()) continue;
        std::vector<ql::Point> outer = clipRing(polygon.front(), box);
        if (outer.empty()) continue;
        rings.push_back(qltest::outerRing(std::move(outer), group));
        for (size_t h = 1; h < polygon.size(); ++h) {
            std::vector<ql::Point> hole = clipRing(polygon[h], box);
            if (!hole.empty()) rings.push_back(qltest::holeRing(std::move(hole), group));
        }
        ++group;
    }
    return rings;
}

// The shoelace sums give twice the signed area, and that sign cancels in cx/(3·area). For offsets
// (0,0),(1,0),(1,1),(0,1), area is 2 and cx and cy are 3, so the centroid is (0.5, 0.5) from the
// first point.
ql::Point centroid(const Ring& ring) {
    if (ring.empty()) return {};
    // Relative to the first point, so that degrees near 10 and 53 keep their digits.
    const ql::Point o = ring.front();
    double area = 0.0, cx = 0.0, cy = 0.0, mx = 0.0, my = 0.0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const double x0 = ring[i].lon - o.lon, y0 = ring[i].lat - o.lat;
        // The modulo closes the ring. A ring that repeats its first point only adds a zero-length
        // edge with zero cross product.
        const double x1 = ring[(i + 1) % ring.size()].lon - o.lon;
        const double y1 = ring[(i + 1) % ring.size()].lat - o.lat;
        const double cross = x0 * y1 - x1 * y0;
        area += cross;
        cx += (x0 + x1) * cross;
        cy += (y0 + y1) * cross;
        mx += x0;
        my += y0;
    }
    const double n = static_cast<double>(ring.size());
    // For a degenerate ring, the mean of the vertices is used instead of dividing by a near-zero
    // area.
    if (std::fabs(area) < 1e-14) return {o.lon + mx / n, o.lat + my / n};
    return {o.lon + cx / (3.0 * area), o.lat + cy / (3.0 * area)};
}

void addPlace(const std::string& name, const std::string& featureClass, double rank, ql::Point at,
              const GeoBox& box, Layers* out) {
    if (!std::isfinite(at.lon) || !std::isfinite(at.lat) || !box.contains(at)) return;
    qltest::QldFeature f(name, {});
    f.featureClass = featureClass;
    f.rank = rank;
    f.anchor = at;
    // A place has no rings; its box collapses to the anchor point.
    f.box = qltest::QldBox{at.lon, at.lat, at.lon, at.lat};
    f.sortKey = static_cast<float>(100.0 - rank);
    out->places.push_back(std::move(f));
}

void addRoadsAndAreas(const Sources& sources, const GeoBox& box, Layers* out) {
    // The Jungfernstieg export carries names, bridges and tunnels; the street graph of the
    // centre has none of them and yields to it where both hold the same way.
    std::set<std::string> taggedWays;
    // taggedArea starts as kEmptyBox and is extended by every line of each accepted export street.
    GeoBox taggedArea = kEmptyBox;
    for (const GeoFeature& f : sources.passable.features) {
        const Classification c = classify(f, Shape::Line);
        if (c.layer != Layer::Road || f.lines.empty()) continue;
        addRoad(f, c.featureClass, box, out);
        const std::string id = f.osmId();
        // Export ids look like "way/123"; only "123" is kept, because that is the form compared
        // with the graph's "osmid" tag.
        if (id.rfind("way/", 0) == 0) taggedWays.insert(id.substr(4));
        for (const auto& line : f.lines) extend(&taggedArea, line);
    }
    std::set<std::vector<std::int64_t>> seen;
    for (const GeoFeature& f : sources.walkGraph.features) {
        const Classification c = classify(f, Shape::Line);
        if (c.layer != Layer::Road || f.lines.empty()) continue;
        // A graph edge with a matching way id is skipped only when all its points lie inside the
        // export's bounds. An edge reaching past them is still drawn.
        if (taggedWays.count(f.tag("osmid")) > 0) {
            const bool inside = std::all_of(f.lines.begin(), f.lines.end(), [&](const auto& line) {
                return std::all_of(line.begin(), line.end(),
                                   [&](ql::Point p) { return taggedArea.contains(p); });
            });
            if (inside) continue;
        }
        bool fresh = false;
        // insert runs before the ||, so every line's key is recorded. The feature is added if at
        // least one of its lines was new.
        for (const auto& line : f.lines) fresh = seen.insert(undirectedKey(line)).second || fresh;
        if (fresh) addRoad(f, c.featureClass, box, out);
    }

    // Areas are appended file by file in this order, which fixes their order within water, parks
    // and landuse.
    addAreas(sources.obstacles, box, out);
    addAreas(sources.passable, box, out);
    addAreas(sources.centerLanduse, box, out);
}

void addPointPlaces(const GeoFile& pois, const GeoBox& box, Layers* out) {
    for (const GeoFeature& f : pois.features) {
        const std::string name = f.tag("name");
        if (name.empty() || f.points.empty()) continue;
        std::string cls = f.tag("fclass");
        if (cls.empty()) cls = "poi";
        // Only the first point anchors the place; a missing fclass becomes "poi".
        addPlace(name, cls, kPoiRank, f.points.front(), box, out);
    }
}

}  // namespace qlexample
