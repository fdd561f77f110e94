/*
 * Maps longitude and latitude to screen pixels for a View and back. A point first gets a plane
 * offset from the view centre in a plain longitude/latitude grid, Web Mercator or an orthographic
 * globe, chosen by view.projection; place then rotates it, optionally tilts it in 3D with a
 * perspective divide, and shifts it to the screen centre, while unplace inverts that second stage.
 * The constructor precomputes the scales, sines and cosines the per-point methods share.
 */
#include "ql/projector.hpp"

#include "ql/web_mercator.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ql {

namespace {

constexpr double kRad = std::numbers::pi / 180.0;
constexpr double kMaxTiltDegrees = 65.0;
constexpr double kMetresPerDegree = 111319.49079327358;
// kMetresPerDegree at the Web Mercator limit, for latitudes south of it.
constexpr double kMetresPerDegreeAtLimit = 9603.169383756283;

enum class Kind { plate, mercator, globe };

Kind kindOf(const View& view) {
    if (view.projection == 1) return Kind::mercator;
    if (view.projection == 2) return Kind::globe;
    return Kind::plate;
}

}  // namespace

Projector::Projector(const View& v) : view(v) {
    // A zero or negative size counts as 1 pixel so the scales stay finite.
    const double w = v.width > 0 ? v.width : 1.0;
    const double h = v.height > 0 ? v.height : 1.0;
    // At zoom 1 the full 360 degrees span the width and the globe's radius is 45 % of the height.
    pixelsPerDegree = v.zoom * w / 360.0;
    globeRadius = v.zoom * 0.45 * h;
    centerX = w * v.offsetX + 0.5 * w;
    centerY = h * v.offsetY + 0.5 * h;
    cosRotation = std::cos(v.rotation * kRad);
    sinRotation = std::sin(v.rotation * kRad);
    // tiltX and tiltY are fractions of 65 degrees, so ±1 tilts by ±65 degrees.
    const double t1 = v.tiltX * kMaxTiltDegrees * kRad;
    const double t2 = v.tiltY * kMaxTiltDegrees * kRad;
    perspective = std::max(std::fabs(t1), std::fabs(t2)) > 1e-6;
    cosTiltX = std::cos(t1);
    negSinTiltX = -std::sin(t1);
    cosTiltY = std::cos(t2);
    negSinTiltY = -std::sin(t2);
    cameraDistance = 1.6 * h;
    centerMercY = webMercatorY(v.centerLat);
    sinCenterLat = std::sin(v.centerLat * kRad);
    cosCenterLat = std::cos(v.centerLat * kRad);
}

bool Projector::planeOffset(double lon, double lat, double& a, double& b) const {
    switch (kindOf(view)) {
        case Kind::plate:
            a = (lon - view.centerLon) * pixelsPerDegree;
            // Screen y grows downwards, hence the negation; lon - centerLon is not wrapped here,
            // and unwrapLon brings a longitude within 180 degrees of a reference.
            b = -(lat - view.centerLat) * pixelsPerDegree;
            return true;
        case Kind::mercator:
            a = (lon - view.centerLon) * pixelsPerDegree;
            b = -(webMercatorY(lat) - centerMercY) * pixelsPerDegree;
            return true;
        case Kind::globe:
            break;
    }
    const double dLambda = (lon - view.centerLon) * kRad;
    const double phi = lat * kRad;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    const double cosDLambda = std::cos(dLambda);
    const double r = globeRadius;
    a = r * cosPhi * std::sin(dLambda);
    b = -r * (cosCenterLat * sinPhi - sinCenterLat * cosPhi * cosDLambda);
    // The return tests the cosine of the angle to the view centre, so points on the far hemisphere
    // report false yet still get an offset.
    return sinCenterLat * sinPhi + cosCenterLat * cosPhi * cosDLambda >= 0.0;
}

void Projector::place(double px, double py, double& x, double& y) const {
    double X = px * cosRotation - py * sinRotation;
    double Y = px * sinRotation + py * cosRotation;
    if (perspective) {
        const double y1 = Y * cosTiltX;
        const double z1 = Y * negSinTiltX;
        const double x2 = X * cosTiltY + z1 * negSinTiltY;
        const double z2 = -(X * negSinTiltY) + z1 * cosTiltY;
        const double d = cameraDistance;
        // Depth z2 grows away from the viewer: d / (d + z2) shrinks far points, and points nearer
        // than kDepthFloor × d keep the scale 1 / kDepthFloor instead of blowing up or flipping.
        const double s = d / std::max(d + z2, kDepthFloor * d);
        X = x2 * s;
        Y = y1 * s;
    }
    x = X + centerX;
    y = Y + centerY;
}

namespace {

// The rotated map-plane point (X, Y) that the tilt shows at the offset (u, v) from the anchor;
// false where no ground point lands there.
bool untilt(const Projector& p, double u, double v, double& X, double& Y) {
    const double d = p.cameraDistance;
    const double c1 = p.cosTiltX;
    const double n1 = p.negSinTiltX;
    const double c2 = p.cosTiltY;
    const double n2 = p.negSinTiltY;
    // Beyond the depth floor place divides by d + z2, so u (d + z2) = d x2 and
    // v (d + z2) = d y1, both linear in X and Y.
    const double a = -u * n2 - d * c2;
    const double b = n1 * (u * c2 - d * n2);
    const double c = -v * n2;
    const double e = v * n1 * c2 - d * c1;
    // Cramer's rule on that 2×2 system yields the plane point, which counts only if it really lies
    // beyond the floor.
    const double det = a * e - b * c;
    double x = d * (b * v - e * u) / det;
    double y = d * (c * u - a * v) / det;
    if (d - x * n2 + y * n1 * c2 >= Projector::kDepthFloor * d) {
        X = x;
        Y = y;
        return true;
    }
    // Nearer than the floor the scale is fixed: u = x2 / floor and v = y1 / floor. Beyond the
    // horizon (and behind the camera) neither case holds.
    y = v * Projector::kDepthFloor / c1;
    x = (u * Projector::kDepthFloor - y * n1 * n2) / c2;
    if (d - x * n2 + y * n1 * c2 < Projector::kDepthFloor * d) {
        X = x;
        Y = y;
        return true;
    }
    return false;
}

}  // namespace

bool Projector::unplace(double x, double y, double& px, double& py) const {
    double X = x - centerX;
    double Y = y - centerY;
    // untilt takes u and v by value, so X and Y can serve as input and output at once.
    if (perspective && !untilt(*this, X, Y, X, Y)) return false;
    // Rotating by the transpose undoes the rotation in place; the result is a plane offset, not a
    // longitude and latitude.
    const double a = X * cosRotation + Y * sinRotation;
    const double b = -X * sinRotation + Y * cosRotation;
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    px = a;
    py = b;
    return true;
}

bool Projector::project(double lon, double lat, double& x, double& y) const {
    double a = 0.0;
    double b = 0.0;
    const bool visible = planeOffset(lon, lat, a, b);
    place(a, b, x, y);
    return visible;
}

bool Projector::projectClamped(double lon, double lat, double& x, double& y) const {
    if (kindOf(view) != Kind::globe) return project(lon, lat, x, y);
    double a = 0.0;
    double b = 0.0;
    const bool visible = planeOffset(lon, lat, a, b);
    if (visible) {
        place(a, b, x, y);
        return true;
    }
    if (perspective) {
        // The horizon must be found in the flat plane: after the tilt, a point pushed out to
        // the globe radius would miss the tilted rim.
        const double length = std::sqrt(a * a + b * b);
        if (length < 1e-9) {
            a = globeRadius;
            b = 0.0;
        } else {
            a = a / length * globeRadius;
            b = b / length * globeRadius;
        }
        place(a, b, x, y);
        return false;
    }
    // Without tilt the screen offset from the centre is scaled to the globe radius, pinning a
    // hidden point to the rim in its direction; a point straight behind the centre goes to the
    // right edge.
    place(a, b, x, y);
    const double dx = x - centerX;
    const double dy = y - centerY;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length < 1e-9) {
        x = centerX + globeRadius;
        y = centerY;
    } else {
        x = centerX + dx / length * globeRadius;
        y = centerY + dy / length * globeRadius;
    }
    return false;
}

bool Projector::projectElevated(double lon, double lat, double height, double* x, double* y,
                                double* depth) const {
    if (depth) *depth = 0.0;
    if (!x || !y) return false;
    *x = std::isfinite(centerX) ? centerX : 0.0;
    *y = std::isfinite(centerY) ? centerY : 0.0;
    if (!std::isfinite(lon)) return false;
    if (!std::isfinite(lat) || std::fabs(lat) > 90.0) return false;

    double groundX = 0.0;
    double groundY = 0.0;
    const bool visible = project(lon, lat, groundX, groundY);
    if (!std::isfinite(groundX) || !std::isfinite(groundY)) return false;
    *x = groundX;
    *y = groundY;
    if (!std::isfinite(height) || height < 0.0) return false;

    const Kind kind = kindOf(view);
    // On the globe heights are not drawn: only a visible ground point at height 0 succeeds, and x,
    // y keep its ground position.
    if (kind == Kind::globe) return visible && height == 0.0;

    double a = 0.0;
    double b = 0.0;
    planeOffset(lon, lat, a, b);
    const double X = a * cosRotation - b * sinRotation;
    const double Y = a * sinRotation + b * cosRotation;
    // Converts metres to plane pixels: the plain grid uses the equatorial metres per degree
    // everywhere, Web Mercator scales it by the cosine of the latitude held within the
    // projection's limit. Example: grid, width 3600, zoom 1 gives 10 px per degree, so a rise of
    // 111319.49 m is 10 px.
    double metres = kMetresPerDegree;
    if (kind == Kind::mercator) {
        metres = lat < -kWebMercatorMaxLat
                     ? kMetresPerDegreeAtLimit
                     : kMetresPerDegree * std::cos(std::min(lat, kWebMercatorMaxLat) * kRad);
    }
    // Towards the viewer, so negative for a raised point.
    const double zh = -(pixelsPerDegree * height) / metres;

    double x2 = X;
    double y1 = Y;
    double z = zh;
    if (perspective) {
        // Same rotations as place, now starting from the height as z, so a raised point moves
        // along the tilted view direction.
        y1 = Y * cosTiltX - zh * negSinTiltX;
        const double z1 = Y * negSinTiltX + zh * cosTiltX;
        x2 = X * cosTiltY + z1 * negSinTiltY;
        z = -(X * negSinTiltY) + z1 * cosTiltY;
    }
    if (!std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(z)) return false;
    if (height != 0.0) {
        // Even without tilt a raised point is divided by its depth, so it moves outward from the
        // screen centre as it rises; a point at height 0 keeps the position project gave.
        const double d = cameraDistance;
        const double den = z + d;
        // Unlike project, a raised point is rejected here instead of clamped.
        if (!std::isfinite(den) || den < kDepthFloor * d) return false;
        const double raisedX = x2 * d / den + centerX;
        const double raisedY = y1 * d / den + centerY;
        if (!std::isfinite(raisedX) || !std::isfinite(raisedY)) return false;
        *x = raisedX;
        *y = raisedY;
    }
    if (depth) *depth = z;
    return true;
}

double Projector::depthAt(double y) const {
    const double half = 0.5 * view.height;
    if (!perspective || half < 1.0) return 0.0;
    // 0 on the screen row of centerY, growing to 1 half a view height away and held there.
    return std::min(std::fabs((y - centerY) / half), 1.0);
}

double Projector::unwrapLon(double lon, double ref) {
    // Moves lon by whole turns into [ref - 180, ref + 180): lon 179 with ref -179 gives -181,
    // right next to the reference.
    double wrapped = std::fmod(lon - ref + 180.0, 360.0);
    if (wrapped < 0.0) wrapped += 360.0;
    return ref + (wrapped - 180.0);
}

void Projector::visibleLonRange(double& lo, double& hi) const {
    if (kindOf(view) == Kind::globe) {
        lo = view.centerLon - 180.0;
        hi = view.centerLon + 180.0;
        return;
    }
    // A raster without width shows no longitude; dividing would be 0/0 at zoom 0.
    const double halfWidth = 0.5 * view.width;
    double half = halfWidth == 0.0 ? 0.0 : halfWidth / pixelsPerDegree;
    if (perspective) half /= kDepthFloor;
    lo = view.centerLon - half;
    hi = view.centerLon + half;
}

}  // namespace ql
