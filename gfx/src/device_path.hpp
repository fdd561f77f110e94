#pragma once

#include <span>
#include <vector>

#include "gfx/geometry.hpp"
#include "gfx/path.hpp"
#include "gfx/transform.hpp"

namespace gfx {

// One figure of a path in device pixels, curves and circles flattened.
struct Polyline {
    std::vector<Point> points;
    bool closed = false;
};

// Largest distance of a flattened curve from the true one, in device pixels.
inline constexpr double kFlatness = 0.02;

// Transforms the path into device space and flattens it. Curve and arc pieces whose hull lies
// wholly outside `guard` become straight chords: that changes nothing inside the guard, and
// keeps the work bounded for figures far larger than the image.
std::vector<Polyline> flattenPath(const Path& path, const Transform& transform, const Box& guard);

// Sutherland-Hodgman against the box. Edges the cut adds run along the box's border, so a box
// beyond the visible area keeps fills exact (they cancel under non-zero winding or stay outside).
std::vector<Point> clipRing(const std::vector<Point>& ring, const Box& box);

// Cuts an open polyline to the box as lines (Liang-Barsky per segment): pieces inside stay
// joined, and no edge is added.
void clipOpenPolyline(const std::vector<Point>& line, const Box& box,
                      std::vector<std::vector<Point>>& pieces);

// Bounding box of the points; empty for none.
Box boundsOf(std::span<const Point> points);

}  // namespace gfx
