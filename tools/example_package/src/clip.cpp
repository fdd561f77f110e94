/*
 * Box clipping for the package layers. clipRing converts the ring to engine points and runs it
 * through clipConvex once per box side, then snaps the result onto the box and drops repeated
 * points. clipLine clips each segment separately with the parametric Liang-Barsky test and joins
 * consecutive inside parts into pieces. extend grows a box over points, usually starting from
 * kEmptyBox.
 */
#include "qlexample/clip.hpp"

#include "ql3d/clip_convex.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace qlexample {

// Starting from kEmptyBox, whose minimum exceeds its maximum, the first point sets all four edges.
void extend(GeoBox* box, const std::vector<ql::Point>& points) {
    for (const ql::Point& p : points) {
        box->minLon = std::min(box->minLon, p.lon);
        box->minLat = std::min(box->minLat, p.lat);
        box->maxLon = std::max(box->maxLon, p.lon);
        box->maxLat = std::max(box->maxLat, p.lat);
    }
}

std::vector<ql::Point> clipRing(const std::vector<ql::Point>& ring, const GeoBox& box) {
    std::vector<ql3d::P2> current;
    current.reserve(ring.size());
    for (const ql::Point& p : ring) current.push_back({p.lon, p.lat});
    // The closing repeat is removed before clipping so the clipper sees each vertex once.
    if (current.size() > 1 && current.front() == current.back()) current.pop_back();

    // The four half planes a*x + b*y + c >= 0 of the box.
    const double planes[4][3] = {{1.0, 0.0, -box.minLon},
                                 {-1.0, 0.0, box.maxLon},
                                 {0.0, 1.0, -box.minLat},
                                 {0.0, -1.0, box.maxLat}};
    std::vector<ql3d::P2> next;
    // Sides in order west, east, south, north. Clipping stops as soon as fewer than three points
    // remain, e.g. a ring lying wholly west of the box loses every point at the first side.
    for (const auto& plane : planes) {
        if (current.size() < 3) return {};
        ql3d::clipConvex(current, plane[0], plane[1], plane[2], next);
        std::swap(current, next);
    }
    std::vector<ql::Point> out;
    out.reserve(current.size());
    for (const ql3d::P2& p : current) {
        // Rounding on the cut can put a point a hair outside; the box edge is exact.
        const ql::Point q{p.x < box.minLon   ? box.minLon
                          : p.x > box.maxLon ? box.maxLon
                                             : p.x,
                          p.y < box.minLat   ? box.minLat
                          : p.y > box.maxLat ? box.maxLat
                                             : p.y};
        // Snapping can make neighbours equal; consecutive duplicates are skipped.
        if (out.empty() || q.lon != out.back().lon || q.lat != out.back().lat) out.push_back(q);
    }
    // After snapping, the last point can equal the first; it is removed so the result is an open
    // ring.
    if (out.size() > 1 && out.front().lon == out.back().lon && out.front().lat == out.back().lat) {
        out.pop_back();
    }
    if (out.size() < 3) return {};
    return out;
}

std::vector<std::vector<ql::Point>> clipLine(const std::vector<ql::Point>& line,
                                             const GeoBox& box) {
    std::vector<std::vector<ql::Point>> pieces;
    std::vector<ql::Point> piece;
    // Only pieces with at least two points are kept. `piece` is cleared after the move so it can
    // be reused.
    const auto finish = [&] {
        if (piece.size() >= 2) pieces.push_back(std::move(piece));
        piece.clear();
    };
    const auto append = [&](ql::Point p) {
        if (piece.empty() || p.lon != piece.back().lon || p.lat != piece.back().lat) {
            piece.push_back(p);
        }
    };
    // For each segment, t0 and t1 are the parameters where it enters and leaves the box, starting
    // with the whole segment 0..1.
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const ql::Point a = line[i];
        const ql::Point b = line[i + 1];
        const double dx = b.lon - a.lon;
        const double dy = b.lat - a.lat;
        double t0 = 0.0;
        double t1 = 1.0;
        bool inside = true;
        // p * t <= q for each edge.
        const double ps[4] = {-dx, dx, -dy, dy};
        const double qs[4] = {a.lon - box.minLon, box.maxLon - a.lon, a.lat - box.minLat,
                              box.maxLat - a.lat};
        // With p == 0 the segment runs parallel to that edge and lies outside only if q < 0.
        // Example: lon 9.98 to 9.99 against minLon 9.983 gives p = -0.01, q = -0.003, t = 0.3, so
        // t0 becomes 0.3.
        for (int k = 0; k < 4 && inside; ++k) {
            if (ps[k] == 0.0) {
                if (qs[k] < 0.0) inside = false;
                continue;
            }
            const double t = qs[k] / ps[k];
            if (ps[k] < 0.0) {
                if (t > t1) inside = false;
                if (t > t0) t0 = t;
            } else {
                if (t < t0) inside = false;
                if (t < t1) t1 = t;
            }
        }
        if (!inside) {
            finish();
            continue;
        }
        // Exact endpoints are returned for t 0 and 1, so a shared vertex equals the next segment's
        // start and `append` skips it. Interior cut points are clamped onto the box.
        const auto at = [&](double t) -> ql::Point {
            if (t == 0.0) return a;
            if (t == 1.0) return b;
            const double lon = a.lon + t * dx;
            const double lat = a.lat + t * dy;
            return {lon < box.minLon   ? box.minLon
                    : lon > box.maxLon ? box.maxLon
                                       : lon,
                    lat < box.minLat   ? box.minLat
                    : lat > box.maxLat ? box.maxLat
                                       : lat};
        };
        // t0 > 0 means the segment enters from outside, which ends the previous piece. t1 < 1
        // means it leaves, which ends this piece.
        if (t0 > 0.0) finish();
        append(at(t0));
        append(at(t1));
        if (t1 < 1.0) finish();
    }
    // Ends the piece still open after the last segment.
    finish();
    return pieces;
}

}  // namespace qlexample
