#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ql3d/p2.hpp"

namespace ql3d {

// Polygons (water, building outlines) filed by the square cells their outer ring's bounding box
// covers, so that a point is tested only against the polygons listed in its own cell. Polygons
// that cover very many cells are kept aside with their cell range and tested by that range
// instead, which answers the same and keeps the map from growing with the polygon's size.
class PolygonIndex {
  public:
    // Cells of `cell` metres; a size that is not a positive finite number gives 200 m cells.
    explicit PolygonIndex(double cell);

    // Files a polygon (outer ring first); nothing when its outer ring has fewer than 3 points.
    void add(std::vector<std::vector<P2>> rings);

    // Whether an even-odd test puts p inside a polygon filed in p's cell.
    bool contains(const P2& p) const;

  private:
    std::int64_t cellOf(double v) const;

    struct CellRange {
        std::int64_t x0, y0, x1, y1;
        std::uint32_t polygon;
    };

    std::vector<std::vector<std::vector<P2>>> polygons_;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
    std::vector<CellRange> large_;
    double cell_;
};

// Even-odd crossing test over all rings of a polygon.
bool insideEvenOdd(const std::vector<std::vector<P2>>& rings, const P2& p);

}  // namespace ql3d
