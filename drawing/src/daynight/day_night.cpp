#include "ql/day_night.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "daynight/terminator_longitudes.hpp"
#include "map/detail_metrics.hpp"
#include "ql/sun.hpp"

namespace ql {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRad = kPi / 180.0;
constexpr int kCircleSamples = 720;
constexpr int kRimSteps = 128;
// Samples this close to the globe's rim count as hidden, so that rounding noise cannot make
// arcs of a terminator lying on the rim itself.
constexpr double kVisibleEpsilon = 1e-9;
constexpr int kMaxBands = 12;
// Where a twilight oval runs more north-south than east-west, it is followed along its circle
// in steps of at most this angle, and with at most kMaxArcSteps steps per end.
constexpr double kArcStep = 0.5 * kRad;
constexpr int kMaxArcSteps = 360;
// Bounds the points of all copies of a twilight oval that a wide view shows: the widest range
// of sampled longitudes (ten thousand turns) holds at most kMaxCopies.
constexpr int kMaxOvalPoints = 16384;
constexpr double kMaxCopies = 10002.0;
constexpr double kMaxNarrowCopies = 1024.0;

struct Vec {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

double dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec scaled(const Vec& a, double f) {
    return {a.x * f, a.y * f, a.z * f};
}

Vec sum(const Vec& a, const Vec& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Draws a polygon given in the flat, unrotated map plane (offsets from the anchor). A tilted
// view's placement bends straight lines of the plane where it switches to its depth floor, so
// each edge crossing that line is split there: the image of every piece is straight again.
class PlaneOutline {
  public:
    PlaneOutline(gfx::Path& path, const Projector& projector)
        : path_(path), projector_(projector) {}

    void add(double a, double b) {
        if (open_) {
            split(lastA_, lastB_, a, b);
        } else {
            firstA_ = a;
            firstB_ = b;
        }
        put(a, b);
        open_ = true;
    }

    void addLonLat(double lon, double lat) {
        double a = 0.0;
        double b = 0.0;
        projector_.planeOffset(lon, lat, a, b);
        add(a, b);
    }

    void close() {
        if (!open_) return;
        split(lastA_, lastB_, firstA_, firstB_);
        path_.close();
        open_ = false;
    }

  private:
    // Positive where the placement divides by the depth, negative where the floor holds.
    double floorSide(double a, double b) const {
        const Projector& p = projector_;
        const double X = a * p.cosRotation - b * p.sinRotation;
        const double Y = a * p.sinRotation + b * p.cosRotation;
        const double z2 = -(X * p.negSinTiltY) + Y * p.negSinTiltX * p.cosTiltY;
        return p.cameraDistance * (1.0 - Projector::kDepthFloor) + z2;
    }

    void split(double a0, double b0, double a1, double b1) {
        if (!projector_.perspective) return;
        const double g0 = floorSide(a0, b0);
        const double g1 = floorSide(a1, b1);
        if (!((g0 < 0.0 && g1 > 0.0) || (g0 > 0.0 && g1 < 0.0))) return;
        const double t = g0 / (g0 - g1);
        put(a0 + t * (a1 - a0), b0 + t * (b1 - b0));
    }

    void put(double a, double b) {
        double x = 0.0;
        double y = 0.0;
        projector_.place(a, b, x, y);
        if (open_) {
            path_.lineTo(x, y);
        } else {
            path_.moveTo(x, y);
        }
        lastA_ = a;
        lastB_ = b;
    }

    gfx::Path& path_;
    const Projector& projector_;
    bool open_ = false;
    double firstA_ = 0.0;
    double firstB_ = 0.0;
    double lastA_ = 0.0;
    double lastB_ = 0.0;
};

// Closes a band whose edge runs from lons.front() to lons.back() along the night-side pole.
void closeAtPole(PlaneOutline& outline, const std::vector<double>& lons, double pole) {
    for (std::size_t k = lons.size(); k-- > 0;) outline.addLonLat(lons[k], pole);
    outline.close();
}

void flatTerminator(gfx::Path& path, const Projector& projector, const std::vector<double>& lons,
                    double sunLat, double sunLon) {
    if (lons.empty()) return;
    double d = sunLat;
    if (std::fabs(d) < 0.05) d = d < 0.0 ? -0.05 : 0.05;
    const double tanD = std::tan(d * kRad);
    PlaneOutline outline(path, projector);
    for (const double lon : lons) {
        outline.addLonLat(lon, std::atan(-std::cos((lon - sunLon) * kRad) / tanD) / kRad);
    }
    closeAtPole(outline, lons, d > 0.0 ? -90.0 : 90.0);
}

// Where the sun stands `depth` degrees below the horizon, in a frame whose x axis points to the
// antisolar point's meridian: the circle around the antisolar point A, with the unit vectors
// north and east of A spanning its plane.
struct DepthCircle {
    double sinD = 0.0;  // of the declination
    double cosD = 1.0;
    double s = 0.0;  // sine and cosine of the depth
    double c = 1.0;

    // Longitude (from the antisolar meridian) and latitude, in degrees, of the circle's point
    // at angle theta from north towards east.
    void at(double theta, double& mu, double& lat) const {
        const double n = c * std::cos(theta);
        const double x = s * cosD + n * sinD;
        const double y = c * std::sin(theta);
        const double z = -s * sinD + n * cosD;
        mu = std::atan2(y, x) / kRad;
        lat = std::asin(std::clamp(z, -1.0, 1.0)) / kRad;
    }

    // Whether the circle runs more north-south than east-west at its point (mu, lat), both in
    // degrees: there samples in longitude lie far apart along it.
    bool steep(double mu, double lat) const {
        const double m = mu * kRad;
        const double p = lat * kRad;
        return std::fabs(cosD * std::sin(m)) >
               std::fabs(-sinD * std::cos(p) - cosD * std::cos(m) * std::sin(p));
    }

    double angleOf(double mu, double lat) const {
        const double cosLat = std::cos(lat * kRad);
        const double north = sinD * cosLat * std::cos(mu * kRad) + cosD * std::sin(lat * kRad);
        return std::atan2(cosLat * std::sin(mu * kRad), north);
    }

    // The latitudes where the circle crosses the meridian mu: centre +- half, in degrees; the
    // sun is deeper between them. Half is 0 where the meridian only touches or misses it.
    void crossing(double mu, double& centre, double& half) const {
        const double a = cosD * std::cos(mu * kRad);
        const double b = -sinD;
        centre = std::atan2(b, a) / kRad;
        const double r = std::hypot(a, b);
        half = r > s ? std::acos(s / r) / kRad : 0.0;
    }
};

// Adds the circle's points strictly between the angles from and to, going from north towards
// east, in at most maxSteps steps.
void addArc(PlaneOutline& outline, const DepthCircle& circle, double centreLon, double from,
            double to, int maxSteps) {
    double delta = std::fmod(to - from, 2.0 * kPi);
    if (delta < 0.0) delta += 2.0 * kPi;
    const int steps = static_cast<int>(
        std::clamp(std::ceil(delta / kArcStep), 1.0, static_cast<double>(maxSteps)));
    for (int k = 1; k < steps; ++k) {
        double mu = 0.0;
        double lat = 0.0;
        circle.at(from + delta * k / steps, mu, lat);
        outline.addLonLat(centreLon + mu, lat);
    }
}

// The ground where the sun stands more than `depth` degrees (0 < depth < 90) below the horizon,
// on a flat map. While the depth is below the declination's size the circle of that depth
// encloses the night-side pole and crosses every meridian once: the band runs along it and
// back along the pole, like the terminator's. Otherwise it is an oval around the antisolar
// point, drawn once per copy of the earth the sampled longitudes reach: through the samples
// where it runs more east-west than north-south, and along the circle itself around its ends,
// where it turns back and samples in longitude would cut across it.
void flatTwilight(gfx::Path& path, const Projector& projector, const std::vector<double>& lons,
                  double sunLat, double sunLon, double depth) {
    if (lons.empty()) return;
    DepthCircle circle;
    circle.sinD = std::sin(sunLat * kRad);
    circle.cosD = std::cos(sunLat * kRad);
    circle.s = std::sin(depth * kRad);
    circle.c = std::cos(depth * kRad);
    const double antisolar = sunLon + 180.0;
    PlaneOutline outline(path, projector);
    if (depth < std::fabs(sunLat)) {
        for (const double lon : lons) {
            double centre = 0.0;
            double half = 0.0;
            circle.crossing(lon - antisolar, centre, half);
            const double lat = sunLat < 0.0 ? centre - half : centre + half;
            outline.addLonLat(lon, std::clamp(lat, -90.0, 90.0));
        }
        closeAtPole(outline, lons, sunLat < 0.0 ? 90.0 : -90.0);
        return;
    }

    // Half the oval's width in longitude, where a meridian touches the circle.
    const double reach =
        std::acos(std::clamp(
            std::sqrt(std::max(circle.s * circle.s - circle.sinD * circle.sinD, 0.0)) / circle.cosD,
            0.0, 1.0)) /
        kRad;
    const double first = std::ceil((lons.front() - reach - antisolar) / 360.0);
    const double last = std::floor((lons.back() + reach - antisolar) / 360.0);
    // At most the copies of the widest sampled range; beyond a double's precision of whole
    // turns the samples all stand for one place.
    const double copies = last - first + 1.0;
    if (!(copies >= 1.0) || !(copies <= kMaxCopies)) return;
    // Many copies are each small: their ends get fewer steps, and a copy narrower than the step
    // between samples is left out when there are so many that each is a few pixels wide at most.
    const int maxSteps = static_cast<int>(
        std::clamp(kMaxOvalPoints / (2.0 * copies), 2.0, static_cast<double>(kMaxArcSteps)));
    const bool dropNarrow = copies > kMaxNarrowCopies;
    std::vector<std::array<double, 2>> upper;
    std::vector<std::array<double, 2>> lower;
    for (std::size_t n = 0; n < static_cast<std::size_t>(copies); ++n) {
        const double k = first + static_cast<double>(n);
        const double centreLon = antisolar + 360.0 * k;
        const auto begin = std::upper_bound(lons.begin(), lons.end(), centreLon - reach);
        const auto end = std::lower_bound(begin, lons.end(), centreLon + reach);
        if (begin == end && dropNarrow) continue;
        upper.clear();
        lower.clear();
        for (auto it = begin; it != end; ++it) {
            const double mu = *it - centreLon;
            double centre = 0.0;
            double half = 0.0;
            circle.crossing(mu, centre, half);
            if (!circle.steep(mu, centre + half)) upper.push_back({*it, centre + half});
            if (!circle.steep(mu, centre - half)) lower.push_back({*it, centre - half});
        }
        if (upper.empty() || lower.empty()) {
            // The copy lies between two samples, or its edge is steep wherever it is sampled.
            for (int m = 0; m < 2 * maxSteps; ++m) {
                double mu = 0.0;
                double lat = 0.0;
                circle.at(kPi * m / maxSteps, mu, lat);
                outline.addLonLat(centreLon + mu, lat);
            }
            outline.close();
            continue;
        }
        const auto angle = [&](const std::array<double, 2>& p) {
            return circle.angleOf(p[0] - centreLon, p[1]);
        };
        for (const std::array<double, 2>& p : upper) outline.addLonLat(p[0], p[1]);
        addArc(outline, circle, centreLon, angle(upper.back()), angle(lower.back()), maxSteps);
        for (auto it = lower.rbegin(); it != lower.rend(); ++it)
            outline.addLonLat((*it)[0], (*it)[1]);
        addArc(outline, circle, centreLon, angle(lower.front()), angle(upper.front()), maxSteps);
        outline.close();
    }
}

// The ground where the sun stands more than `depth` degrees below the horizon: the cap inside
// the circle parallel to the terminator, closed along the globe's rim.
void globeBand(gfx::Path& path, const Projector& projector, const View& view, double sunLat,
               double sunLon, double depth) {
    const double lc = view.centerLon * kRad;
    const double pc = view.centerLat * kRad;
    const double ls = sunLon * kRad;
    const double ps = sunLat * kRad;
    const double s = std::sin(depth * kRad);
    const double c = std::cos(depth * kRad);
    const Vec S{std::cos(ps) * std::cos(ls), std::cos(ps) * std::sin(ls), std::sin(ps)};
    const Vec C{std::cos(pc) * std::cos(lc), std::cos(pc) * std::sin(lc), std::sin(pc)};
    const Vec E{-std::sin(lc), std::cos(lc), 0.0};
    const Vec N{-std::sin(pc) * std::cos(lc), -std::sin(pc) * std::sin(lc), std::cos(pc)};
    const double R = projector.globeRadius;

    const Vec h = std::fabs(S.z) > 0.9 ? Vec{1.0, 0.0, 0.0} : Vec{0.0, 0.0, 1.0};
    Vec u = sum(h, scaled(S, -dot(S, h)));
    u = scaled(u, 1.0 / std::sqrt(dot(u, u)));
    const Vec v = cross(S, u);

    std::array<Vec, kCircleSamples> points;
    std::array<bool, kCircleSamples> shown;
    bool any = false;
    for (int k = 0; k < kCircleSamples; ++k) {
        const double theta = 2.0 * kPi * k / kCircleSamples;
        points[k] = sum(scaled(S, -s),
                        scaled(sum(scaled(u, std::cos(theta)), scaled(v, std::sin(theta))), c));
        shown[k] = dot(C, points[k]) > kVisibleEpsilon;
        any = any || shown[k];
    }
    PlaneOutline outline(path, projector);
    if (!any) {
        if (!(dot(S, C) < -s)) return;  // no ground that deep in sight
        if (!projector.perspective) {
            path.addCircle(projector.centerX, projector.centerY, R);
            return;
        }
        // The tilted disc is the rim carried through the same placement as every map point.
        for (int k = 0; k < kCircleSamples; ++k) {
            const double a = 2.0 * kPi * k / kCircleSamples;
            outline.add(R * std::cos(a), -R * std::sin(a));
        }
        outline.close();
        return;
    }

    int start = -1;
    for (int k = 0; k < kCircleSamples && start < 0; ++k) {
        if (shown[k] && !shown[(k + kCircleSamples - 1) % kCircleSamples]) start = k;
    }
    if (start < 0) {
        // The whole circle is in sight.
        for (const Vec& P : points) outline.add(R * dot(E, P), -R * dot(N, P));
        outline.close();
        return;
    }
    int collected = 0;
    int last = start;
    for (int n = 0; n < kCircleSamples; ++n) {
        const int k = (start + n) % kCircleSamples;
        if (!shown[k]) break;
        last = k;
        ++collected;
    }
    if (collected < 2) return;
    for (int n = 0; n < collected; ++n) {
        const Vec& P = points[(start + n) % kCircleSamples];
        outline.add(R * dot(E, P), -R * dot(N, P));
    }
    const Vec& first = points[start];
    const Vec& lastPoint = points[last];
    const double aLast = std::atan2(dot(N, lastPoint), dot(E, lastPoint));
    const double aFirst = std::atan2(dot(N, first), dot(E, first));
    double delta = std::remainder(aFirst - aLast, 2.0 * kPi);
    if (delta <= -kPi) delta += 2.0 * kPi;
    const double m = aLast + 0.5 * delta;
    const Vec rim = sum(scaled(E, std::cos(m)), scaled(N, std::sin(m)));
    if (dot(S, rim) > -s) delta = delta > 0.0 ? delta - 2.0 * kPi : delta + 2.0 * kPi;
    for (int k = 1; k <= kRimSteps; ++k) {
        const double a = aLast + delta * k / kRimSteps;
        outline.add(R * std::cos(a), -R * std::sin(a));
    }
    outline.close();
}

// The fill of each band. Bands laid over one another compose as 1 - (1 - a1)(1 - a2)...; each
// band's edge lies deeper than the next one's, so ground under the last k of n bands should get
// k / n of the full alpha: the alpha grows evenly with the sun's depth. Each band's alpha is
// rounded to the canvas's byte and the next deeper band makes up for that rounding.
std::array<gfx::Rgba32, kMaxBands> bandFills(const Rgba& color, double total, int bands) {
    std::array<gfx::Rgba32, kMaxBands> fills{};
    double stack = 0.0;
    for (int k = 1; k <= bands; ++k) {
        const double target = total * k / bands;
        const double share = stack < 1.0 ? (target - stack) / (1.0 - stack) : 0.0;
        const gfx::Rgba32 fill = toRgba32(color, share);
        fills[static_cast<std::size_t>(bands - k)] = fill;
        stack += fill.a() / 255.0 * (1.0 - stack);
    }
    return fills;
}

}  // namespace

void drawDayNight(gfx::Context& context, const Projector& projector, const View& view,
                  const MapStyle& style) {
    if (!style.dayNight || !(style.nightOpacity > 0.0)) return;
    const Point sun = subsolarPoint(style.year, style.month, style.day, style.hour);
    if (!std::isfinite(sun.lon) || !std::isfinite(sun.lat)) return;

    // A NaN width counts as no twilight.
    const double t = style.twilight > 0.0 ? style.twilight : 0.0;
    const int bands = t > 0.5 ? kMaxBands : 1;
    Rgba color = style.nightColor;
    color.a = 1.0;
    const std::array<gfx::Rgba32, kMaxBands> fills = bandFills(
        color,
        std::min(style.nightOpacity, 1.0) * drawing::clampNaNLow(style.nightColor.a, 0.0, 1.0),
        bands);
    const bool globe = drawing::isGlobe(view);
    const std::vector<double> lons =
        globe ? std::vector<double>() : drawing::terminatorLongitudes(projector, view);

    gfx::Path path;
    for (int i = 0; i < bands; ++i) {
        const double f = bands == kMaxBands ? i / (kMaxBands - 1.0) : 1.0;
        // Band i covers the ground where the sun stands deeper than this below the horizon; the
        // last band is the terminator itself, also for an endless twilight.
        const double depth = i == bands - 1 ? 0.0 : t * (1.0 - f);
        if (!(depth < 90.0)) continue;
        path.clear();
        if (globe) {
            globeBand(path, projector, view, sun.lat, sun.lon, depth);
        } else if (depth == 0.0) {
            flatTerminator(path, projector, lons, sun.lat, sun.lon);
        } else {
            flatTwilight(path, projector, lons, sun.lat, sun.lon, depth);
        }
        if (!path.empty()) context.fillPath(path, fills[static_cast<std::size_t>(i)]);
    }
}

}  // namespace ql
