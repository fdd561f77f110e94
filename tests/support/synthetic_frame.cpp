/*
 * Converts between degrees and local metres for a package's cut-out. The constructor rounds the
 * box to micro-degrees, takes its centre as origin and fixes both scale factors at the centre
 * latitude, so geo, local and ring share one flat scale. Because geo clamps into the box and
 * rounds, local(geo(p)) can differ from p.
 */
#include "support/synthetic_frame.hpp"

#include <algorithm>
#include <cmath>

namespace qltest {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEccentricitySquared = 0.00669437999014;

// The term 1 - e² sin²(lat) that both radii of curvature divide by.
double curvatureTerm(double lat) {
    const double s = std::sin(lat * kPi / 180.0);
    return 1.0 - kEccentricitySquared * s * s;
}

}  // namespace

double metresPerDegreeLon(double lat) {
    // Prime-vertical radius a / sqrt(term), scaled by cos(lat) and converted from per radian to
    // per degree.
    return std::cos(lat * kPi / 180.0) * (6378137.0 / std::sqrt(curvatureTerm(lat))) * kPi / 180.0;
}

double metresPerDegreeLat(double lat) {
    // Meridian radius a(1 - e²) / term^1.5, with a(1 - e²) precomputed as the constant.
    return (6335439.327292829 / std::pow(curvatureTerm(lat), 1.5)) * kPi / 180.0;
}

double microDegrees(double degrees) {
    // For example, 13.4050004 becomes 13.405.
    return std::round(degrees * 1000000.0) / 1000000.0;
}

CityFrame::CityFrame(double minLon, double minLat, double maxLon, double maxLat)
    : minLon_(microDegrees(minLon)),
      minLat_(microDegrees(minLat)),
      maxLon_(microDegrees(maxLon)),
      maxLat_(microDegrees(maxLat)) {
    lon0_ = (minLon_ + maxLon_) / 2.0;
    lat0_ = (minLat_ + maxLat_) / 2.0;
    metresPerDegreeLon_ = metresPerDegreeLon(lat0_);
    metresPerDegreeLat_ = metresPerDegreeLat(lat0_);
    halfX_ = (maxLon_ - minLon_) / 2.0 * metresPerDegreeLon_;
    halfY_ = (maxLat_ - minLat_) / 2.0 * metresPerDegreeLat_;
}

ql::Point CityFrame::geo(LocalPoint p) const {
    // Clamping happens before rounding, so a point outside the cut-out lands on its edge.
    const double lon = std::clamp(lon0_ + p.x / metresPerDegreeLon_, minLon_, maxLon_);
    const double lat = std::clamp(lat0_ + p.y / metresPerDegreeLat_, minLat_, maxLat_);
    return {microDegrees(lon), microDegrees(lat)};
}

LocalPoint CityFrame::local(ql::Point p) const {
    return {(p.lon - lon0_) * metresPerDegreeLon_, (p.lat - lat0_) * metresPerDegreeLat_};
}

QldRing CityFrame::ring(uint32_t kind, const std::vector<LocalPoint>& points,
                        uint32_t group) const {
    QldRing r;
    r.kind = kind;
    r.group = group;
    r.points.reserve(points.size());
    for (const LocalPoint& p : points) r.points.push_back(geo(p));
    return r;
}

}  // namespace qltest
