#include "daynight/night_bands.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <vector>

#include "daynight/plane_outline.hpp"

namespace ql::drawing {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRad = kPi / 180.0;
// Where a twilight oval runs more north-south than east-west, it is followed along its circle,
// starting in steps of at most this angle, and with at most kMaxArcSteps of them per end.
constexpr double kArcStep = 0.5 * kRad;
constexpr int kMaxArcSteps = 360;
// Near a pole one such step spans many degrees of longitude, and a city view magnifies a step
// to many pixels: a step is halved until its chord lies within this many pixels of the circle
// on the raster, wherever the two may differ inside the raster.
constexpr double kArcTolerance = 0.5;
// Bounds the points of all copies of a twilight oval that a wide view shows: the widest range
// of sampled longitudes (ten thousand turns) holds at most kMaxCopies.
constexpr int kMaxOvalPoints = 16384;
constexpr double kMaxCopies = 10002.0;
constexpr double kMaxNarrowCopies = 1024.0;

// Closes a band whose edge runs from lons.front() to lons.back() along the night-side pole.
void closeAtPole(PlaneOutline& outline, const std::vector<double>& lons, double pole) {
    for (std::size_t k = lons.size(); k-- > 0;) outline.addLonLat(lons[k], pole);
    outline.close();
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

// A point of a depth circle: its angle, its offset in the map plane and its place on the raster.
struct ArcPoint {
    double theta = 0.0;
    double a = 0.0;
    double b = 0.0;
    double x = 0.0;
    double y = 0.0;
    bool settled = false;  // the step to the next point needs no halving
};

// How far m lies from the segment p..q, in raster pixels.
double offChord(const ArcPoint& p, const ArcPoint& q, const ArcPoint& m) {
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? ((m.x - p.x) * dx + (m.y - p.y) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(m.x - (p.x + t * dx), m.y - (p.y + t * dy));
}

// Whether the box around the points, grown by `grow` pixels, meets the raster.
bool meetsRaster(const View& view, std::initializer_list<const ArcPoint*> points, double grow) {
    double xMin = std::numeric_limits<double>::infinity();
    double xMax = -xMin;
    double yMin = xMin;
    double yMax = -xMin;
    for (const ArcPoint* p : points) {
        xMin = std::min(xMin, p->x);
        xMax = std::max(xMax, p->x);
        yMin = std::min(yMin, p->y);
        yMax = std::max(yMax, p->y);
    }
    return xMin - grow < view.width && xMax + grow > 0.0 && yMin - grow < view.height &&
           yMax + grow > 0.0;
}

// Follows arcs of one depth circle on the raster. Each arc starts in even steps; a step is
// halved while its middle strays more than the tolerance from its chord, where the ground
// between the two may show in the raster.
class ArcFollower {
  public:
    ArcFollower(const Projector& projector, const DepthCircle& circle)
        : projector_(projector), circle_(circle) {}

    // Adds the points strictly between the angles from and from + delta, going from north
    // towards east, with at most `budget` points added by halving. The halving goes round the
    // arc level by level, so a spent budget leaves it evenly followed.
    void add(PlaneOutline& outline, double centreLon, double from, double delta, int steps,
             std::size_t budget) {
        points_.clear();
        for (int k = 0; k <= steps; ++k) {
            points_.push_back(at(centreLon, from + delta * k / steps));
        }
        settleEvenSteps();
        bool halved = true;
        while (halved && budget > 0) {
            halved = false;
            next_.clear();
            for (std::size_t k = 0; k + 1 < points_.size(); ++k) {
                ArcPoint p = points_[k];
                const ArcPoint& q = points_[k + 1];
                if (!p.settled && budget > 0) {
                    const double theta = 0.5 * p.theta + 0.5 * q.theta;
                    const ArcPoint m = at(centreLon, theta);
                    const double off = offChord(p, q, m);
                    // Where the angle can no longer be halved, the step stays.
                    if (off > kArcTolerance &&
                        meetsRaster(projector_.view, {&p, &q, &m}, off + 1.0) && theta != p.theta &&
                        theta != q.theta) {
                        next_.push_back(p);
                        next_.push_back(m);
                        --budget;
                        halved = true;
                        continue;
                    }
                    p.settled = true;
                }
                next_.push_back(p);
            }
            next_.push_back(points_.back());
            points_.swap(next_);
        }
        for (std::size_t k = 1; k + 1 < points_.size(); ++k) {
            outline.add(points_[k].a, points_[k].b);
        }
    }

  private:
    ArcPoint at(double centreLon, double theta) const {
        ArcPoint p;
        p.theta = theta;
        double mu = 0.0;
        double lat = 0.0;
        circle_.at(theta, mu, lat);
        projector_.planeOffset(centreLon + mu, lat, p.a, p.b);
        projector_.place(p.a, p.b, p.x, p.y);
        return p;
    }

    // An even step strays from its chord by about an eighth of how much the steps bend at its
    // ends. Where that bend is far below the tolerance, or the step lies further off the raster
    // than the bend, its middle need not be looked at.
    void settleEvenSteps() {
        if (points_.size() < 3) return;
        // The bend at point k, squared.
        const auto bend2 = [&](std::size_t k) {
            if (k + 1 >= points_.size()) return 0.0;
            const double dx = points_[k - 1].x - 2.0 * points_[k].x + points_[k + 1].x;
            const double dy = points_[k - 1].y - 2.0 * points_[k].y + points_[k + 1].y;
            return dx * dx + dy * dy;
        };
        double before = 0.0;
        for (std::size_t k = 0; k + 1 < points_.size(); ++k) {
            const double after = bend2(k + 1);
            const double b2 = std::max(before, after);
            before = after;
            points_[k].settled =
                b2 < kArcTolerance * kArcTolerance ||
                !meetsRaster(projector_.view, {&points_[k], &points_[k + 1]}, std::sqrt(b2) + 1.0);
        }
    }

    const Projector& projector_;
    const DepthCircle& circle_;
    std::vector<ArcPoint> points_;
    std::vector<ArcPoint> next_;
};

// Adds the circle's points strictly between the angles from and to, going from north towards
// east, in at most maxSteps even steps before halving.
void addArc(PlaneOutline& outline, ArcFollower& follower, double centreLon, double from, double to,
            int maxSteps, std::size_t budget) {
    double delta = std::fmod(to - from, 2.0 * kPi);
    if (delta < 0.0) delta += 2.0 * kPi;
    const int steps = static_cast<int>(
        std::clamp(std::ceil(delta / kArcStep), 1.0, static_cast<double>(maxSteps)));
    follower.add(outline, centreLon, from, delta, steps, budget);
}

}  // namespace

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
    const auto budget = static_cast<std::size_t>(kMaxOvalPoints / (2.0 * copies));
    const bool dropNarrow = copies > kMaxNarrowCopies;
    std::vector<std::array<double, 2>> upper;
    std::vector<std::array<double, 2>> lower;
    ArcFollower follower(projector, circle);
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
            double mu = 0.0;
            double lat = 0.0;
            circle.at(0.0, mu, lat);
            outline.addLonLat(centreLon + mu, lat);
            follower.add(outline, centreLon, 0.0, 2.0 * kPi, 2 * maxSteps, 2 * budget);
            outline.close();
            continue;
        }
        const auto angle = [&](const std::array<double, 2>& p) {
            return circle.angleOf(p[0] - centreLon, p[1]);
        };
        for (const std::array<double, 2>& p : upper) outline.addLonLat(p[0], p[1]);
        addArc(outline, follower, centreLon, angle(upper.back()), angle(lower.back()), maxSteps,
               budget);
        for (auto it = lower.rbegin(); it != lower.rend(); ++it)
            outline.addLonLat((*it)[0], (*it)[1]);
        addArc(outline, follower, centreLon, angle(lower.front()), angle(upper.front()), maxSteps,
               budget);
        outline.close();
    }
}

}  // namespace ql::drawing
