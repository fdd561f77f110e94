/*
 * Runs Dijkstra's search from one node to another over the shared road graph plus a per-call
 * overlay. Real nodes use the graph's adjacency but skip arcs of edges the overlay marks as
 * replaced. Every node, real or virtual, also follows the overlay's temporary arcs, found by
 * binary search. Outdated heap entries are dropped when popped, and the search stops once the
 * target is popped. The path is then rebuilt by following predecessors back from the target and
 * reversing.
 */
#include "road_route_search.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>

namespace ql {

namespace {

// Predecessor of a node not yet reached; meeting it before the source means the chain is broken.
constexpr uint32_t kNoNode = 0xFFFFFFFFu;

using HeapEntry = std::pair<double, uint32_t>;  // (distance, node): nearer, then smaller index
using MinHeap = std::priority_queue<HeapEntry, std::vector<HeapEntry>, std::greater<HeapEntry>>;

}  // namespace

bool findRoadLeg(const RoadRouter::Graph& graph, const RoadOverlay& overlay, uint32_t source,
                 uint32_t target, std::vector<uint32_t>* path, std::string* error) {
    const size_t realCount = graph.nodes.size();
    const size_t nodeCount = realCount + overlay.virtualNodes.size();
    std::vector<double> distance(nodeCount, std::numeric_limits<double>::infinity());
    std::vector<uint32_t> predecessor(nodeCount, kNoNode);

    MinHeap heap;
    distance[source] = 0.0;
    heap.push({0.0, source});
    const auto relax = [&](uint32_t from, double base, const RoadRouter::Arc& arc) {
        const double candidate = base + arc.metres;
        if (candidate < distance[arc.to]) {
            distance[arc.to] = candidate;
            predecessor[arc.to] = from;
            heap.push({candidate, arc.to});
        }
    };
    // lower_bound with this comparator only finds a node's first arc if temporaryArcs is ordered
    // by ascending node index.
    const auto byNode = [](const auto& entry, uint32_t node) { return entry.first < node; };
    while (!heap.empty()) {
        const auto [d, node] = heap.top();
        heap.pop();
        // A node may be pushed once per improvement; only the entry equal to its current distance
        // is still valid.
        if (d != distance[node]) continue;  // superseded by a shorter way
        if (node == target) break;
        if (node < realCount) {
            for (const RoadRouter::Arc& arc : graph.adjacency[node]) {
                // kTemporaryEdge is not an index into replacedEdges, so it is tested before the
                // flag is read.
                if (arc.edge != RoadRouter::kTemporaryEdge && overlay.replacedEdges[arc.edge]) {
                    continue;
                }
                relax(node, d, arc);
            }
        }
        auto it = std::lower_bound(overlay.temporaryArcs.begin(), overlay.temporaryArcs.end(), node,
                                   byNode);
        for (; it != overlay.temporaryArcs.end() && it->first == node; ++it) {
            relax(node, d, it->second);
        }
    }

    if (std::isinf(distance[target])) {
        *error = "Zwischen diesen Stationen besteht in den geladenen Strassen keine Verbindung.";
        return false;
    }
    path->clear();
    path->push_back(target);
    for (uint32_t node = target; node != source;) {
        node = predecessor[node];
        // A simple path holds at most nodeCount nodes, so a longer chain means a cycle, and the
        // size check keeps it from looping forever.
        if (node == kNoNode || path->size() >= nodeCount) {
            *error = "Die Strassenroute konnte nicht rekonstruiert werden.";
            return false;
        }
        path->push_back(node);
    }
    std::reverse(path->begin(), path->end());
    return true;
}

}  // namespace ql
