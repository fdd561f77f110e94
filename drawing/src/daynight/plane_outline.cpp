/*
 * Feeds a polygon's vertices, given as map-plane offsets or as lon/lat, into a path by placing
 * each through the projector. Where an edge crosses a tilted view's depth floor, an extra vertex
 * is put at the crossing. Call add at least once before close. close joins the ring back to its
 * first vertex and resets the outline, so the next add starts a new ring.
 */
#include "daynight/plane_outline.hpp"

namespace ql::drawing {

void PlaneOutline::add(double a, double b) {
    if (open_) {
        // The crossing point is put before the new vertex, so the path visits it in edge order.
        split(lastA_, lastB_, a, b);
    } else {
        firstA_ = a;
        firstB_ = b;
    }
    put(a, b);
    open_ = true;
}

void PlaneOutline::addLonLat(double lon, double lat) {
    double a = 0.0;
    double b = 0.0;
    projector_.planeOffset(lon, lat, a, b);
    add(a, b);
}

void PlaneOutline::close() {
    if (!open_) return;
    // The closing edge is split like any other edge.
    split(lastA_, lastB_, firstA_, firstB_);
    path_.close();
    open_ = false;
}

double PlaneOutline::floorSide(double a, double b) const {
    const Projector& p = projector_;
    const double X = a * p.cosRotation - b * p.sinRotation;
    const double Y = a * p.sinRotation + b * p.cosRotation;
    const double z2 = -(X * p.negSinTiltY) + Y * p.negSinTiltX * p.cosTiltY;
    return p.cameraDistance * (1.0 - Projector::kDepthFloor) + z2;
}

void PlaneOutline::split(double a0, double b0, double a1, double b1) {
    if (!projector_.perspective) return;
    const double g0 = floorSide(a0, b0);
    const double g1 = floorSide(a1, b1);
    // Only a strict sign change splits the edge; a vertex lying exactly on the floor (value 0)
    // leaves it whole.
    if (!((g0 < 0.0 && g1 > 0.0) || (g0 > 0.0 && g1 < 0.0))) return;
    // floorSide is linear in a and b, so interpolating gives the exact crossing: g0 = 2 and g1 =
    // -6 give t = 0.25.
    const double t = g0 / (g0 - g1);
    put(a0 + t * (a1 - a0), b0 + t * (b1 - b0));
}

void PlaneOutline::put(double a, double b) {
    double x = 0.0;
    double y = 0.0;
    projector_.place(a, b, x, y);
    // For a ring's first vertex open_ is still false here, because add sets it only after put, so
    // that vertex becomes a moveTo.
    if (open_) {
        path_.lineTo(x, y);
    } else {
        path_.moveTo(x, y);
    }
    lastA_ = a;
    lastB_ = b;
}

}  // namespace ql::drawing
