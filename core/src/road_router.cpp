/*
 * Builds the road routing graph from a dataset. Only records whose feature class is a road class,
 * with or without a "_link" suffix, contribute rings, and only open lines of two or more points
 * among them. Each point is snapped to a micro-degree key, and points that share a key become one
 * node. Consecutive distinct nodes are joined by an undirected edge weighted in haversine metres
 * and listed in both nodes' adjacency. A failure yields a graph that carries only an error
 * message, and the constructor builds the graph once and holds it as shared and immutable.
 */
#include "ql/road_router.hpp"

#include "ql/haversine.hpp"
#include "road_coordinates.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace ql {

namespace {

constexpr uint64_t kMaxPoints = 1000000;
constexpr size_t kMaxRings = 1000000;
constexpr size_t kMaxRecords = 1000000;
// Caps only the up-front hash reservation; more nodes still fit, and the map just rehashes.
constexpr size_t kMaxReservedNodes = 262144;
constexpr int32_t kAntimeridianKey = -180000000;

constexpr std::array<std::string_view, 18> kRoadClasses = {
    "motorway",    "trunk",         "primary",  "secondary",  "tertiary", "unclassified",
    "residential", "living_street", "service",  "pedestrian", "footway",  "steps",
    "path",        "track",         "cycleway", "bridleway",  "road",     "busway"};

bool isRoadClass(std::string_view featureClass) {
    constexpr std::string_view kLink = "_link";
    // The size test keeps a bare "_link" from being cut down to an empty class; "primary_link"
    // becomes "primary".
    if (featureClass.size() > kLink.size() && featureClass.ends_with(kLink)) {
        featureClass.remove_suffix(kLink.size());
    }
    return std::find(kRoadClasses.begin(), kRoadClasses.end(), featureClass) != kRoadClasses.end();
}

// |degrees| <= 180 here, so the rounded micro-degrees fit into 32 bits.
int32_t microDegrees(double degrees) {
    return static_cast<int32_t>(std::round(degrees * 1000000.0));
}

// Longitudes 180 and -180 are one meridian and get one key.
RoadRouter::Key nodeKey(const Point& p) {
    const double lon = std::remainder(p.lon, 360.0);
    int32_t lonKey = lon == 180.0 ? kAntimeridianKey : microDegrees(lon);
    // Rounding can also reach +180: for example 179.9999996 rounds to 180000000 micro-degrees, and
    // it is folded to the same key.
    if (lonKey == -kAntimeridianKey) lonKey = kAntimeridianKey;
    return {lonKey, microDegrees(p.lat)};
}

// Checks the dataset's counts against the point budget before anything is allocated.
bool checkBudget(const Dataset& roads, std::string* error) {
    if (roads.pointCount > kMaxPoints || roads.rings.size() > kMaxRings ||
        roads.records.size() > kMaxRecords) {
        *error = "Strassendaten ueberschreiten das Punktbudget.";
        return false;
    }
    uint64_t sum = 0;
    for (const RingRecord& ring : roads.rings) {
        // Tested before adding, so the running total stops at the first ring that would pass the
        // budget.
        if (sum + ring.pointCount > kMaxPoints) {
            *error = "Strassendaten ueberschreiten das Punktbudget.";
            return false;
        }
        sum += ring.pointCount;
    }
    // The rings must account for exactly the declared point count.
    if (sum != roads.pointCount) {
        *error = "Punktanzahl der Strassendaten ist widerspruechlich.";
        return false;
    }
    return true;
}

class GraphBuilder {
  public:
    explicit GraphBuilder(const Dataset& roads) : roads_(roads) {}

    RoadRouter::Graph build() {
        if (roads_.records.empty()) return failed("Keine gueltigen Strassendaten geladen.");
        std::string error;
        if (!checkBudget(roads_, &error)) return failed(error);

        keys_.max_load_factor(1.0f);
        keys_.reserve(std::min<size_t>(roads_.pointCount, kMaxReservedNodes));
        // A ring named by several records is added only once, so its edges are never doubled.
        std::vector<char> used(roads_.rings.size(), 0);
        for (const CountryRecord& record : roads_.records) {
            if (!isRoadClass(roads_.str(record.featureClass))) continue;
            // A dataset not made by Dataset::load may name rings it does not hold.
            const size_t first = std::min<size_t>(record.firstRing, roads_.rings.size());
            // Summed in 64 bits so that firstRing plus ringCount cannot wrap around.
            const size_t end = std::min<uint64_t>(uint64_t{record.firstRing} + record.ringCount,
                                                  roads_.rings.size());
            for (size_t i = first; i < end; ++i) {
                if (used[i]) continue;
                used[i] = 1;
                const RingRecord& ring = roads_.rings[i];
                // Only rings whose low two kind bits equal 2, the value the route decoder calls an
                // open line, are joined into the graph.
                if ((ring.kind & 3u) != 2u || ring.pointCount < 2) continue;
                if (!addLine(ring, &error)) return failed(error);
            }
        }
        if (graph_.edges.empty()) {
            return failed("Keine offenen Strassenlinien fuer eine Route vorhanden.");
        }
        return std::move(graph_);
    }

  private:
    static RoadRouter::Graph failed(std::string message) {
        RoadRouter::Graph graph;
        graph.error = std::move(message);
        return graph;
    }

    bool addLine(const RingRecord& ring, std::string* error) {
        roads_.decodeRing(ring, &points_);
        // points_ is reused between rings; fewer points than declared counts as damaged geometry.
        if (points_.size() < ring.pointCount) {
            *error = "Unvollstaendige Strassengeometrie.";
            return false;
        }
        if (!std::all_of(points_.begin(), points_.end(), isRoadCoordinate)) {
            *error = "Ungueltige Strassenkoordinaten.";
            return false;
        }
        uint32_t previous = node(points_.front());
        for (size_t i = 1; i < points_.size(); ++i) {
            const uint32_t current = node(points_[i]);
            // Consecutive points that snap to the same key add no edge, so there are no
            // self-loops.
            if (current != previous) addEdge(previous, current);
            previous = current;
        }
        return true;
    }

    uint32_t node(const Point& p) {
        const RoadRouter::Key key = nodeKey(p);
        const auto [it, added] = keys_.try_emplace(key, static_cast<uint32_t>(graph_.nodes.size()));
        if (added) {
            // Nodes keep the snapped coordinates, so edge lengths are measured between keys, not
            // between raw points.
            graph_.nodes.push_back({key.lonKey / 1000000.0, key.latKey / 1000000.0});
            graph_.adjacency.emplace_back();
        }
        return it->second;
    }

    void addEdge(uint32_t a, uint32_t b) {
        const double d = haversineMetres(graph_.nodes[a], graph_.nodes[b]);
        // Distinct keys can still be 0 m apart, for example two longitudes at latitude 90; such
        // edges are dropped.
        if (!std::isfinite(d) || !(d > 0.0)) return;
        // At most one edge per budgeted point, so the index never reaches kTemporaryEdge.
        const auto index = static_cast<uint32_t>(graph_.edges.size());
        graph_.edges.push_back({a, b, d});
        graph_.adjacency[a].push_back({b, index, d});
        graph_.adjacency[b].push_back({a, index, d});
    }

    const Dataset& roads_;
    RoadRouter::Graph graph_;
    std::unordered_map<RoadRouter::Key, uint32_t, RoadRouter::KeyHash> keys_;
    std::vector<Point> points_;
};

}  // namespace

// Copies of the router share this one graph through the shared pointer.
RoadRouter::RoadRouter(const Dataset& roads)
    : graph_(std::make_shared<const Graph>(GraphBuilder(roads).build())) {}

}  // namespace ql
