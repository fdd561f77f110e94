#pragma once

#include "ql/point.hpp"

#include <vector>

namespace qlexample {

// An area in degrees, edges included.
struct GeoBox {
    double minLon = 0.0;
    double minLat = 0.0;
    double maxLon = 0.0;
    double maxLat = 0.0;

    bool contains(ql::Point p) const {
        return p.lon >= minLon && p.lon <= maxLon && p.lat >= minLat && p.lat <= maxLat;
    }
    bool overlaps(const GeoBox& o) const {
        return minLon <= o.maxLon && o.minLon <= maxLon && minLat <= o.maxLat && o.minLat <= maxLat;
    }
};

// A box that contains nothing until points are added with `extend`.
inline constexpr GeoBox kEmptyBox{180.0, 90.0, -180.0, -90.0};

// Grows the box to hold the points.
void extend(GeoBox* box, const std::vector<ql::Point>& points);

// The part of a closed ring inside the box, cut edge by edge with the engine's half-plane
// clipper. A concave ring that leaves and re-enters the box keeps its pieces joined along the
// box edge. The ring may repeat its first point at the end; the result does not. Empty when
// fewer than three points remain.
std::vector<ql::Point> clipRing(const std::vector<ql::Point>& ring, const GeoBox& box);

// The pieces of a line inside the box (Liang-Barsky per segment); a line that leaves the box and
// comes back gives several pieces, each with at least two points.
std::vector<std::vector<ql::Point>> clipLine(const std::vector<ql::Point>& line, const GeoBox& box);

}  // namespace qlexample
