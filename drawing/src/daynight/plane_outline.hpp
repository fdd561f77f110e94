#pragma once

#include "gfx/path.hpp"
#include "ql/projector.hpp"

namespace ql::drawing {

// Draws a polygon given in the flat, unrotated map plane (offsets from the anchor). A tilted
// view's placement bends straight lines of the plane where it switches to its depth floor, so
// each edge crossing that line is split there: the image of every piece is straight again.
class PlaneOutline {
  public:
    PlaneOutline(gfx::Path& path, const Projector& projector)
        : path_(path), projector_(projector) {}

    void add(double a, double b);
    void addLonLat(double lon, double lat);
    void close();

  private:
    // Positive where the placement divides by the depth, negative where the floor holds.
    double floorSide(double a, double b) const;
    void split(double a0, double b0, double a1, double b1);
    void put(double a, double b);

    gfx::Path& path_;
    const Projector& projector_;
    bool open_ = false;
    double firstA_ = 0.0;
    double firstB_ = 0.0;
    double lastA_ = 0.0;
    double lastB_ = 0.0;
};

}  // namespace ql::drawing
