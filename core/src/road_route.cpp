/*
 * Plans a road route through 2 to 64 stations over a shared road graph. route validates its inputs
 * and hands them to a RouteCall, which snaps each station to the nearest point on any edge. Snaps
 * inside an edge become virtual nodes, and the edges carrying them are split into temporary arcs
 * in an overlay. Consecutive stations are then joined with findRoadLeg, and the route's length is
 * the haversine sum of its points. The graph is only read; all per-call state lives in RouteCall,
 * whose snap, join and result must run in that order.
 */
#include "ql/road_router.hpp"

#include "ql/haversine.hpp"
#include "road_coordinates.hpp"
#include "road_route_search.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>

namespace ql {

namespace {

constexpr size_t kMinStations = 2;
constexpr size_t kMaxStations = 64;
constexpr size_t kMaxRoutePoints = 1000000;
// A tiny tolerance, so a station exactly maxMetres away still passes after rounding.
constexpr double kSnapSlackMetres = 0.0000001;
// Snaps this close to an end of their edge take the end's node.
constexpr double kFromT = 1e-10;
// Snaps past 1 - 1e-10 take the edge's to-node.
constexpr double kToT = 0.9999999999;
// Two stations snapped to the same edge within this t share one virtual node.
constexpr double kSameT = 1e-10;

// metres starts infinite, so with no edges the result stays infinite and snap rejects it.
struct Snap {
    uint32_t edge = 0;
    double t = 0.0;
    Point foot;
    double metres = std::numeric_limits<double>::infinity();
};

// node is an id past the last real node, in the order the virtual nodes were created.
struct VirtualNode {
    uint32_t edge = 0;
    double t = 0.0;
    uint32_t node = 0;
};

RoadRouteResult failed(std::string message) {
    RoadRouteResult result;
    result.error = std::move(message);
    return result;
}

// remainder gives a value from -180 to 180, and 180 becomes -180 so the boundary has one form: 190
// gives -170 and 540 gives -180.
double wrapLongitude(double lon) {
    const double wrapped = std::remainder(lon, 360.0);
    return wrapped == 180.0 ? -180.0 : wrapped;
}

// Nearest point on any edge, measured in a plane whose longitudes are shrunk to the station's
// latitude; the earlier edge wins a tie.
Snap snapToEdges(const RoadRouter::Graph& graph, const Point& station) {
    // Shrinks longitudes by the cosine of the station's latitude, floored at 1e-6 near the poles.
    const double kx = std::max(std::cos(station.lat * std::numbers::pi / 180.0), 0.000001);
    Snap best;
    for (size_t e = 0; e < graph.edges.size(); ++e) {
        const Point& a = graph.nodes[graph.edges[e].from];
        const Point& b = graph.nodes[graph.edges[e].to];
        // Takes the short way across the antimeridian: from 179 to -179, dx is 2.
        const double dx = std::remainder(b.lon - a.lon, 360.0);
        const double dy = b.lat - a.lat;
        const double length = (kx * dx) * (kx * dx) + dy * dy;
        double t = 0.0;
        if (length != 0.0) {
            // The station's projection onto the edge in the shrunk plane, clamped onto the
            // segment; an edge of zero length keeps t = 0.
            t = (kx * std::remainder(station.lon - a.lon, 360.0) * kx * dx +
                 (station.lat - a.lat) * dy) /
                length;
            t = std::clamp(t, 0.0, 1.0);
        }
        const Point foot{wrapLongitude(a.lon + dx * t), a.lat + dy * t};
        const double metres = haversineMetres(station, foot);
        // Strict less-than, so on a tie the earlier edge keeps the win.
        if (metres < best.metres) best = {static_cast<uint32_t>(e), t, foot, metres};
    }
    return best;
}

// Working data of one routing call over the shared graph.
class RouteCall {
  public:
    explicit RouteCall(const RoadRouter::Graph& graph) : graph_(graph) {}

    // Stations are snapped in order; two stations on the same node each keep their own entry.
    bool snap(const std::vector<Point>& stations, double maxMetres, std::string* error) {
        for (const Point& station : stations) {
            const Snap s = snapToEdges(graph_, station);
            if (!std::isfinite(s.metres) || s.metres > maxMetres + kSnapSlackMetres) {
                *error = "Eine Station liegt weiter als erlaubt von einer Strasse entfernt.";
                return false;
            }
            const RoadRouter::Edge& edge = graph_.edges[s.edge];
            if (s.t < kFromT) {
                addStation(edge.from, graph_.nodes[edge.from]);
            } else if (s.t > kToT) {
                addStation(edge.to, graph_.nodes[edge.to]);
            } else {
                addStation(virtualNode(s), s.foot);
            }
        }
        return true;
    }

    // The overlay must hold the temporary arcs before any leg is searched.
    bool join(std::string* error) {
        connectVirtualNodes();
        std::vector<uint32_t> path;
        for (size_t i = 1; i < stationNodes_.size(); ++i) {
            const uint32_t source = stationNodes_[i - 1];
            const uint32_t target = stationNodes_[i];
            if (!findRoadLeg(graph_, overlay_, source, target, &path, error)) return false;
            for (uint32_t node : path) {
                // Other stations' virtual nodes lie on the line between their edge's ends.
                if (isVirtual(node) && node != source && node != target) continue;
                // append drops a point equal to the last one, so a node shared where one leg ends
                // and the next begins is stored once.
                if (!append(position(node), error)) return false;
            }
        }
        return true;
    }

    // The length is summed over the stored points, after duplicates were dropped.
    RoadRouteResult result() {
        RoadRouteResult out;
        out.ok = true;
        for (size_t i = 1; i < points_.size(); ++i) {
            out.metres += haversineMetres(points_[i - 1], points_[i]);
        }
        out.points = std::move(points_);
        out.stations = std::move(snapped_);
        return out;
    }

  private:
    // Virtual ids start at the number of real nodes.
    bool isVirtual(uint32_t node) const { return node >= graph_.nodes.size(); }

    const Point& position(uint32_t node) const {
        return isVirtual(node) ? overlay_.virtualNodes[node - graph_.nodes.size()]
                               : graph_.nodes[node];
    }

    void addStation(uint32_t node, const Point& snapped) {
        stationNodes_.push_back(node);
        snapped_.push_back(snapped);
    }

    // Reuses a virtual node on the same edge within kSameT, so two stations there share it.
    uint32_t virtualNode(const Snap& s) {
        for (const VirtualNode& v : virtuals_) {
            if (v.edge == s.edge && std::fabs(v.t - s.t) < kSameT) return v.node;
        }
        const auto node = static_cast<uint32_t>(graph_.nodes.size() + virtuals_.size());
        virtuals_.push_back({s.edge, s.t, node});
        overlay_.virtualNodes.push_back(s.foot);
        return node;
    }

    // Splits every edge that carries virtual nodes into a chain of temporary arcs.
    void connectVirtualNodes() {
        // Each split edge is flagged with 1 in replacedEdges.
        overlay_.replacedEdges.assign(graph_.edges.size(), 0);
        std::vector<uint32_t> split;
        for (const VirtualNode& v : virtuals_) split.push_back(v.edge);
        std::sort(split.begin(), split.end());
        split.erase(std::unique(split.begin(), split.end()), split.end());

        std::vector<std::pair<double, uint32_t>> chain;
        for (uint32_t e : split) {
            const RoadRouter::Edge& edge = graph_.edges[e];
            overlay_.replacedEdges[e] = 1;
            // The chain runs from the from-node at 0 to the to-node at 1, with the virtual nodes
            // sorted by t in between; t 0.3 and 0.7 give three arcs, each added in both
            // directions.
            chain.assign({{0.0, edge.from}, {1.0, edge.to}});
            for (const VirtualNode& v : virtuals_) {
                if (v.edge == e) chain.push_back({v.t, v.node});
            }
            std::sort(chain.begin(), chain.end());
            for (size_t i = 1; i < chain.size(); ++i) {
                const uint32_t a = chain[i - 1].second;
                const uint32_t b = chain[i].second;
                const double d = haversineMetres(position(a), position(b));
                overlay_.temporaryArcs.push_back({a, {b, RoadRouter::kTemporaryEdge, d}});
                overlay_.temporaryArcs.push_back({b, {a, RoadRouter::kTemporaryEdge, d}});
            }
        }
        // Groups the arcs by source node, and stable sorting keeps their insertion order within a
        // group.
        std::stable_sort(overlay_.temporaryArcs.begin(), overlay_.temporaryArcs.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
    }

    bool append(const Point& p, std::string* error) {
        if (!points_.empty()) {
            const Point& last = points_.back();
            // Points within 1e-12 degrees of the last one, with longitudes compared modulo 360,
            // count as duplicates.
            if (std::fabs(std::remainder(p.lon - last.lon, 360.0)) <= 1e-12 &&
                std::fabs(p.lat - last.lat) <= 1e-12) {
                return true;
            }
        }
        // The million-point cap applies to the whole route, across all legs.
        if (points_.size() >= kMaxRoutePoints) {
            *error =
                "Die gesamte Strassenroute ueberschreitet eine Million Punkte. Weniger "
                "Stationen verwenden.";
            return false;
        }
        points_.push_back(p);
        return true;
    }

    const RoadRouter::Graph& graph_;
    RoadOverlay overlay_;
    std::vector<VirtualNode> virtuals_;
    std::vector<uint32_t> stationNodes_;
    std::vector<Point> snapped_;
    std::vector<Point> points_;
};

}  // namespace

// The graph's own error is reported first, then the station count, the distance limit and the
// coordinates, before any snapping starts.
RoadRouteResult RoadRouter::route(const std::vector<Point>& stations, double maxMetres) const {
    if (!graph_->error.empty()) return failed(graph_->error);
    if (stations.size() < kMinStations || stations.size() > kMaxStations) {
        return failed("Eine Strassenroute benoetigt 2 bis 64 Stationen.");
    }
    if (!std::isfinite(maxMetres) || maxMetres < 0.0) {
        return failed("Der maximale Strassenabstand ist ungueltig.");
    }
    if (!std::all_of(stations.begin(), stations.end(), isRoadCoordinate)) {
        return failed("Eine Station hat ungueltige Koordinaten.");
    }
    RouteCall call(*graph_);
    std::string error;
    if (!call.snap(stations, maxMetres, &error) || !call.join(&error)) return failed(error);
    return call.result();
}

}  // namespace ql
