#pragma once

#include "ql/road_router.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ql {

// What one routing call lays over the shared graph: virtual nodes inside edges, numbered after
// the graph's nodes, and the temporary arcs that replace the arcs of those edges.
struct RoadOverlay {
    std::vector<Point> virtualNodes;
    std::vector<char> replacedEdges;  // one flag per graph edge
    // (node, arc), grouped by node; within a node in the order the arcs were made.
    std::vector<std::pair<uint32_t, RoadRouter::Arc>> temporaryArcs;
};

// Shortest path from source to target over graph and overlay, both ends included. Fails with
// the message for an unreachable target or a broken predecessor chain.
bool findRoadLeg(const RoadRouter::Graph& graph, const RoadOverlay& overlay, uint32_t source,
                 uint32_t target, std::vector<uint32_t>* path, std::string* error);

}  // namespace ql
