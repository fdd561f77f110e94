/*
 * Records a vector path as a list of operations with a parallel list of points. Move and Line take
 * one point, Quad two, Cubic three, Circle two and Close none. Calls with non-finite coordinates
 * are dropped. Two flags track whether a figure is open and whether its start is known, so a
 * segment drawn after close, or without a move, starts its figure itself.
 */
#include "gfx/path.hpp"

#include <cmath>

namespace gfx {

void Path::moveTo(double x, double y) {
    const Point p{x, y};
    // A non-finite move forgets the figure, so the next segment opens a new one at its own first
    // point.
    if (!isFinite(p)) {
        hasCurrent_ = false;
        hasFigureStart_ = false;
        return;
    }
    ops_.push_back(Op::Move);
    points_.push_back(p);
    hasCurrent_ = true;
    hasFigureStart_ = true;
    figureStart_ = p;
}

// Returns true only when it started a new figure at first, which then already holds that point;
// lineTo relies on this to avoid adding it twice.
bool Path::ensureFigure(Point first) {
    if (hasCurrent_) return false;
    if (hasFigureStart_) {
        moveTo(figureStart_.x, figureStart_.y);
        return false;
    }
    moveTo(first.x, first.y);
    return true;
}

void Path::lineTo(double x, double y) {
    const Point p{x, y};
    if (!isFinite(p)) return;
    if (ensureFigure(p)) return;
    ops_.push_back(Op::Line);
    points_.push_back(p);
}

void Path::quadTo(double x1, double y1, double x2, double y2) {
    const Point c{x1, y1}, p{x2, y2};
    if (!isFinite(c) || !isFinite(p)) return;
    // The return is ignored: a fresh figure starts at the control point, and the curve still
    // follows it.
    ensureFigure(c);
    ops_.push_back(Op::Quad);
    points_.push_back(c);
    points_.push_back(p);
}

void Path::cubicTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    const Point c1{x1, y1}, c2{x2, y2}, p{x3, y3};
    if (!isFinite(c1) || !isFinite(c2) || !isFinite(p)) return;
    ensureFigure(c1);
    ops_.push_back(Op::Cubic);
    points_.push_back(c1);
    points_.push_back(c2);
    points_.push_back(p);
}

void Path::close() {
    if (!hasCurrent_) return;
    ops_.push_back(Op::Close);
    // The figure start is kept, so the next segment reopens the figure there.
    hasCurrent_ = false;
}

void Path::addCircle(double cx, double cy, double r) {
    const Point c{cx, cy};
    if (!isFinite(c) || !std::isfinite(r) || !(r > 0.0)) return;
    ops_.push_back(Op::Circle);
    points_.push_back(c);
    // The second point holds the radius in x. Clearing both flags makes a following segment start
    // a new figure at its own point.
    points_.push_back({r, 0.0});
    hasCurrent_ = false;
    hasFigureStart_ = false;
}

void Path::clear() {
    ops_.clear();
    points_.clear();
    hasCurrent_ = false;
    hasFigureStart_ = false;
}

}  // namespace gfx
