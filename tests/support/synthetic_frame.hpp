#pragma once

#include "ql/point.hpp"
#include "support/qld_writer.hpp"

#include <cstdint>
#include <vector>

namespace qltest {

// Local metres around the centre of a synthetic package: x east, y north.
struct LocalPoint {
    double x = 0.0;
    double y = 0.0;
};

// The cut-out of a synthetic package in whole micro-degrees and the metric frame around its
// centre, with the WGS84 radii of curvature that the package loader also uses.
class CityFrame {
  public:
    CityFrame() = default;
    // The box in degrees is rounded to whole micro-degrees; its centre is the frame's origin.
    CityFrame(double minLon, double minLat, double maxLon, double maxLat);

    double minLon() const { return minLon_; }
    double minLat() const { return minLat_; }
    double maxLon() const { return maxLon_; }
    double maxLat() const { return maxLat_; }
    double halfX() const { return halfX_; }
    double halfY() const { return halfY_; }

    // A position as the files hold it: clamped to the cut-out, whole micro-degrees.
    ql::Point geo(LocalPoint p) const;
    LocalPoint local(ql::Point p) const;
    QldRing ring(uint32_t kind, const std::vector<LocalPoint>& points, uint32_t group = 0) const;

  private:
    double minLon_ = 0.0, minLat_ = 0.0, maxLon_ = 0.0, maxLat_ = 0.0;
    double lon0_ = 0.0, lat0_ = 0.0;
    double metresPerDegreeLon_ = 1.0, metresPerDegreeLat_ = 1.0;
    double halfX_ = 0.0, halfY_ = 0.0;
};

// Metres per degree of longitude and latitude at a latitude (WGS84).
double metresPerDegreeLon(double lat);
double metresPerDegreeLat(double lat);

// Rounds degrees to whole micro-degrees, the unit of the map-data files.
double microDegrees(double degrees);

}  // namespace qltest
