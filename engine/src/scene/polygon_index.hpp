#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ql3d/p2.hpp"
#include "ql3d/ring.hpp"

namespace ql3d {

// Polygons (water, building outlines) filed by the 200 m cells their outer ring's bounding box
// covers, so that a point is tested only against the polygons listed in its own cell. Polygons
// that cover very many cells are kept aside with their cell range and tested by that range
// instead, which answers the same and keeps the map from growing with the polygon's size. The
// points of all polygons share one array, so that filing many small polygons costs no memory
// allocation each.
class PolygonIndex {
  public:
    // Files a polygon (outer ring first); nothing when its outer ring has fewer than 3 points.
    void add(const std::vector<std::vector<P2>>& rings);

    // Whether an even-odd test puts p inside a polygon filed in p's cell.
    bool contains(const P2& p) const;

  private:
    struct Ring {
        std::size_t first, count;  // in points_
    };
    struct Polygon {
        std::size_t firstRing, ringCount;  // in rings_
        RingBox box;                       // of all rings
    };
    struct CellRange {
        std::int64_t x0, y0, x1, y1;
        std::uint32_t polygon;
    };

    bool inside(std::uint32_t polygon, const P2& p) const;

    std::vector<P2> points_;
    std::vector<Ring> rings_;
    std::vector<Polygon> polygons_;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
    std::vector<CellRange> large_;
};

// Even-odd crossing test over all rings of a polygon.
bool insideEvenOdd(const std::vector<std::vector<P2>>& rings, const P2& p);

}  // namespace ql3d
