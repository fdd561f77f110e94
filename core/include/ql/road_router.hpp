#pragma once

#include "ql/dataset.hpp"
#include "ql/point.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ql {

// One routing over the roads. A failed result carries the German message and nothing else.
struct RoadRouteResult {
    bool ok = false;
    std::string error;
    std::vector<Point> points;    // the joined route
    std::vector<Point> stations;  // snapped station positions, one per station
    double metres = 0.0;          // length of `points`
};

// An undirected graph over the open road lines of a roads dataset, built once. Copies share the
// immutable graph, so several threads may route on it at once.
class RoadRouter {
  public:
    // Marks the arcs that a routing call adds around its snapped stations.
    static constexpr uint32_t kTemporaryEdge = 0xFFFFFFFFu;

    struct Arc {
        uint32_t to = 0;
        uint32_t edge = 0;
        double metres = 0.0;
    };

    struct Edge {
        uint32_t from = 0;
        uint32_t to = 0;
        double metres = 0.0;
    };

    // A node's position in micro-degrees.
    struct Key {
        int32_t lonKey = 0;
        int32_t latKey = 0;
        bool operator==(const Key&) const = default;
    };

    struct KeyHash {
        size_t operator()(const Key& key) const {
            return static_cast<size_t>(uint64_t{static_cast<uint32_t>(key.lonKey)} << 32 |
                                       static_cast<uint32_t>(key.latKey));
        }
    };

    struct Graph {
        std::vector<Point> nodes;
        std::vector<std::vector<Arc>> adjacency;  // one list per node
        std::vector<Edge> edges;
        // Set when the graph cannot be used; the vectors are empty then.
        std::string error;
    };

    // Never throws for bad data: an unusable graph carries its message in `error`.
    explicit RoadRouter(const Dataset& roads);

    // Snaps 2 to 64 stations to the nearest road within `maxMetres` and joins the shortest
    // paths between consecutive stations.
    RoadRouteResult route(const std::vector<Point>& stations, double maxMetres) const;

    const Graph& graph() const { return *graph_; }

  private:
    std::shared_ptr<const Graph> graph_;
};

// The point at a fraction of the route's length; false for a failed or unusable result.
bool roadRoutePosition(const RoadRouteResult& result, double fraction, Point* out);

}  // namespace ql
