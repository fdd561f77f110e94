/*
 * Turns paths into device-space polylines and clips polylines to boxes. flattenPath walks the
 * path's ops and uses up its points in the same order, transforming each one. It splits quadratic,
 * cubic and circle pieces in halves until each piece is within kFlatness of the curve or lies
 * wholly outside the guard box, and disjoint and hull supply that box test. clipRing cuts closed
 * figures with four half-plane passes. clipOpenPolyline cuts open figures one segment at a time
 * and appends the visible runs to the caller's list.
 */
#include "device_path.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace gfx {

namespace {

// Bounds the work on degenerate input; only pieces near the guard are split, and 2^-40 of a
// quarter turn keeps arcs flat to a pixel up to radii of about 10^21.
constexpr int kMaxDepth = 40;

// Boxes that only touch or share an edge count as overlapping, because only a strict gap on one
// axis makes them disjoint. A box with NaN coordinates is never disjoint.
bool disjoint(const Box& a, const Box& b) {
    return a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0;
}

// A Bézier piece lies inside the convex hull of its control points, so the box around two to four
// points holds the whole piece.
template <class... P>
Box hull(P... points) {
    return boundsOf(std::array<Point, sizeof...(P)>{points...});
}

double distanceToLine(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    // A chord of zero length, or one whose length is NaN, falls back to the plain distance from a.
    if (!(length > 0.0)) return std::hypot(p.x - a.x, p.y - a.y);
    // The cross product divided by the length gives the perpendicular distance. For a=(0,0),
    // b=(4,0) and p=(1,3), this is |1·0 − 3·4| / 4 = 3.
    return std::abs((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
}

Point mid(Point a, Point b) {
    return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
}

void flattenQuad(Point p0, Point p1, Point p2, const Box& guard, int depth,
                 std::vector<Point>& out) {
    // A quadratic strays from its chord by at most half its control point's distance from it. Each
    // halving quarters that distance: a control point 0.05 off gives a bound of 0.025, and both
    // halves give 0.00625, so one split is enough. Only the end point is pushed, because the start
    // is already the figure's last point.
    if (depth >= kMaxDepth || disjoint(hull(p0, p1, p2), guard) ||
        distanceToLine(p1, p0, p2) * 0.5 <= kFlatness) {
        out.push_back(p2);
        return;
    }
    // This is a de Casteljau split at t = 0.5. m lies on the curve, so the two halves pushed in
    // order join up.
    const Point a = mid(p0, p1), b = mid(p1, p2), m = mid(a, b);
    flattenQuad(p0, a, m, guard, depth + 1, out);
    flattenQuad(m, b, p2, guard, depth + 1, out);
}

void flattenCubic(Point p0, Point p1, Point p2, Point p3, const Box& guard, int depth,
                  std::vector<Point>& out) {
    // For a cubic, three quarters of the larger control-point distance from the chord bounds how
    // far the curve can stray.
    if (depth >= kMaxDepth || disjoint(hull(p0, p1, p2, p3), guard) ||
        std::max(distanceToLine(p1, p0, p3), distanceToLine(p2, p0, p3)) * 0.75 <= kFlatness) {
        out.push_back(p3);
        return;
    }
    const Point a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3);
    const Point d = mid(a, b), e = mid(b, c), m = mid(d, e);
    flattenCubic(p0, a, d, m, guard, depth + 1, out);
    flattenCubic(m, e, c, p3, guard, depth + 1, out);
}

Point onCircle(Point centre, double r, double angle) {
    return {centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)};
}

// The arc from t0 to t1 (at most a quarter turn) lies within the sagitta of its chord, so the
// chord's box grown by the sagitta holds the whole piece.
void flattenArc(Point centre, double r, double t0, double t1, const Box& guard, int depth,
                std::vector<Point>& out) {
    const Point p0 = onCircle(centre, r, t0), p1 = onCircle(centre, r, t1);
    // The sagitta is the largest gap between the arc and its chord.
    const double sagitta = r * (1.0 - std::cos((t1 - t0) * 0.5));
    Box box = hull(p0, p1);
    box.x0 -= sagitta;
    box.y0 -= sagitta;
    box.x1 += sagitta;
    box.y1 += sagitta;
    // For r = 10, a quarter turn has a sagitta of about 2.93. Halving the span four times brings
    // it to about 0.012, so each quarter gives 16 chords and a whole circle gives 64 points.
    if (depth >= kMaxDepth || sagitta <= kFlatness || disjoint(box, guard)) {
        out.push_back(p1);
        return;
    }
    const double tm = (t0 + t1) * 0.5;
    flattenArc(centre, r, t0, tm, guard, depth + 1, out);
    flattenArc(centre, r, tm, t1, guard, depth + 1, out);
}

}  // namespace

std::vector<Polyline> flattenPath(const Path& path, const Transform& transform, const Box& guard) {
    std::vector<Polyline> figures;
    const std::vector<Point>& pts = path.points();
    std::size_t next = 0;
    // take transforms the next stored point and advances next. Each op uses up its own count of
    // points in order, which keeps ops and points in step.
    auto take = [&]() { return transform.apply(pts[next++]); };
    auto current = [&]() -> Polyline& { return figures.back(); };

    for (Path::Op op : path.ops()) {
        switch (op) {
            case Path::Op::Move:
                // Move starts a new open figure. The Line, Quad, Cubic and Close ops that follow
                // work on the last figure.
                figures.push_back({{take()}, false});
                break;
            case Path::Op::Line:
                current().points.push_back(take());
                break;
            case Path::Op::Quad: {
                // A curve starts at the figure's last point, which is already in device space, so
                // only the control and end points are taken.
                const Point p0 = current().points.back();
                const Point p1 = take(), p2 = take();
                flattenQuad(p0, p1, p2, guard, 0, current().points);
                break;
            }
            case Path::Op::Cubic: {
                const Point p0 = current().points.back();
                const Point p1 = take(), p2 = take(), p3 = take();
                flattenCubic(p0, p1, p2, p3, guard, 0, current().points);
                break;
            }
            case Path::Op::Close:
                current().closed = true;
                break;
            case Path::Op::Circle: {
                const Point centre = take();
                // The radius is the x of the point after the centre and is used without the
                // transform. That point's y is skipped.
                const double r = pts[next++].x;
                // The transform is rigid: the radius stays, the start angle turns with it.
                const double start = std::atan2(transform.b, transform.a);
                Polyline circle{{onCircle(centre, r, start)}, true};
                const double quarter = std::numbers::pi / 2.0;
                // Splitting the circle into four quarter turns keeps every piece within the limit
                // that flattenArc's box relies on. Each piece pushes only its end point after the
                // start point already placed in circle.
                for (int q = 0; q < 4; ++q) {
                    flattenArc(centre, r, start + q * quarter, start + (q + 1) * quarter, guard, 0,
                               circle.points);
                }
                circle.points.pop_back();  // the last point repeats the first
                figures.push_back(std::move(circle));
                break;
            }
        }
    }
    // Transforming huge finite points can overflow; such figures cannot be drawn faithfully.
    std::erase_if(figures, [](const Polyline& figure) {
        // A single non-finite point drops its whole figure.
        return std::any_of(figure.points.begin(), figure.points.end(),
                           [](Point p) { return !isFinite(p); });
    });
    return figures;
}

std::vector<Point> clipRing(const std::vector<Point>& ring, const Box& box) {
    // Each pass reads input, writes output and then swaps the two, so after the four passes input
    // holds the result.
    std::vector<Point> input = ring;
    std::vector<Point> output;
    // Each pass keeps the side of one border line: inside(p) >= 0.
    auto pass = [&](auto inside, auto cross) {
        output.clear();
        const std::size_t n = input.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Point a = input[i];
            // Wrapping with % n also clips the edge from the last point back to the first. An
            // empty ring gives an empty result.
            const Point b = input[(i + 1) % n];
            const bool ina = inside(a), inb = inside(b);
            if (ina) output.push_back(a);
            // An edge that crosses the border adds its crossing point. That point follows a when a
            // is kept and stands alone when a is dropped.
            if (ina != inb) output.push_back(cross(a, b));
        }
        input.swap(output);
    };
    auto atX = [](Point a, Point b, double x) {
        // This is only called for an edge with one end on each side, so b.x − a.x is not zero. For
        // a=(0,0), b=(4,2) and x=1, t is 0.25 and the point is (1, 0.5).
        const double t = (x - a.x) / (b.x - a.x);
        return Point{x, a.y + (b.y - a.y) * t};
    };
    auto atY = [](Point a, Point b, double y) {
        const double t = (y - a.y) / (b.y - a.y);
        return Point{a.x + (b.x - a.x) * t, y};
    };
    pass([&](Point p) { return p.x >= box.x0; },
         [&](Point a, Point b) { return atX(a, b, box.x0); });
    pass([&](Point p) { return p.x <= box.x1; },
         [&](Point a, Point b) { return atX(a, b, box.x1); });
    pass([&](Point p) { return p.y >= box.y0; },
         [&](Point a, Point b) { return atY(a, b, box.y0); });
    pass([&](Point p) { return p.y <= box.y1; },
         [&](Point a, Point b) { return atY(a, b, box.y1); });
    return input;
}

void clipOpenPolyline(const std::vector<Point>& line, const Box& box,
                      std::vector<std::vector<Point>>& pieces) {
    // A one-point line has no segments. It is kept whole when it lies inside the box, borders
    // included.
    if (line.size() == 1) {
        const Point p = line.front();
        if (p.x >= box.x0 && p.x <= box.x1 && p.y >= box.y0 && p.y <= box.y1)
            pieces.push_back(line);
        return;
    }
    bool open = false;  // the last piece still ends at the previous segment's end
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const Point a = line[i], b = line[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        double t0 = 0.0, t1 = 1.0;
        bool visible = true;
        // Liang-Barsky: p·t <= q for each border.
        const double p[4] = {-dx, dx, -dy, dy};
        // A point is kept where p[k]·t <= q[k]. When p[k] is 0 the segment runs parallel to the
        // border and is visible only if q[k] >= 0. A negative p[k] means the segment enters and
        // raises t0, a positive one means it leaves and lowers t1. For a=(−2,5), b=(8,5) and a box
        // from 0 to 4 in x and 0 to 10 in y, t0 is 0.2 and t1 is 0.6, which leaves (0,5) to (4,5).
        const double q[4] = {a.x - box.x0, box.x1 - a.x, a.y - box.y0, box.y1 - a.y};
        for (int k = 0; k < 4 && visible; ++k) {
            if (p[k] == 0.0) {
                if (q[k] < 0.0) visible = false;
            } else {
                const double t = q[k] / p[k];
                if (p[k] < 0.0) {
                    if (t > t1)
                        visible = false;
                    else
                        t0 = std::max(t0, t);
                } else {
                    if (t < t0)
                        visible = false;
                    else
                        t1 = std::min(t1, t);
                }
            }
        }
        if (!visible) {
            open = false;
            continue;
        }
        // Ends left at t = 0 or t = 1 reuse the exact input points, so joined pieces share
        // identical points.
        const Point start = t0 > 0.0 ? Point{a.x + dx * t0, a.y + dy * t0} : a;
        const Point end = t1 < 1.0 ? Point{a.x + dx * t1, a.y + dy * t1} : b;
        // A new piece starts when the previous segment did not end inside the box, or when this
        // segment was cut at its start. Otherwise the end point extends the last piece, so three
        // points all inside the box give one piece of three points.
        if (!open || t0 > 0.0) pieces.push_back({start});
        pieces.back().push_back(end);
        // Only a segment whose end b survived can be continued by the next segment, which starts
        // at b.
        open = t1 >= 1.0;
    }
}

Box boundsOf(std::span<const Point> points) {
    if (points.empty()) return {};
    // Starting from the first point, rather than from an empty box, means every min and max is
    // taken over real coordinates.
    Box box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (Point p : points) {
        box.x0 = std::min(box.x0, p.x);
        box.y0 = std::min(box.y0, p.y);
        box.x1 = std::max(box.x1, p.x);
        box.y1 = std::max(box.y1, p.y);
    }
    return box;
}

}  // namespace gfx
