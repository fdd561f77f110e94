#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/geometry.hpp"

namespace gfx {

// A vector path in user coordinates: figures of lines and Bézier curves, and circles.
// Non-finite points are dropped as they come in (a curve with any non-finite point is dropped
// whole), so a path never holds a NaN or an infinity. As in Cairo, a line or curve without a
// current point starts a new figure at its first point, and one after close() starts a new
// figure at the closed figure's start.
class Path {
  public:
    enum class Op : std::uint8_t {
        Move,    // 1 point
        Line,    // 1 point
        Quad,    // 2 points: control, end
        Cubic,   // 3 points: control, control, end
        Close,   // no point
        Circle,  // 2 points: centre, (radius, 0); a whole closed figure
    };

    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void quadTo(double x1, double y1, double x2, double y2);
    void cubicTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void close();
    // A full circle as its own closed figure, clockwise on screen (y down) starting at
    // (cx + r, cy). Radii that are not positive and finite add nothing.
    void addCircle(double cx, double cy, double r);

    void clear();
    // True when nothing was added; a lone move counts as something.
    bool empty() const { return ops_.empty(); }
    std::size_t size() const { return ops_.size(); }

    const std::vector<Op>& ops() const { return ops_; }
    const std::vector<Point>& points() const { return points_; }

  private:
    // Opens a figure at the pending start when a segment comes without a current point.
    bool ensureFigure(Point first);

    std::vector<Op> ops_;
    std::vector<Point> points_;
    bool hasCurrent_ = false;
    bool hasFigureStart_ = false;
    Point figureStart_;
};

}  // namespace gfx
