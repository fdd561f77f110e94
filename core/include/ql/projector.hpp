#pragma once

#include "ql/view.hpp"

namespace ql {

// Maps longitude/latitude into the pixels of one view. A projector is a snapshot: build a new
// one whenever the view changes. Nothing in it is written after construction, so any number of
// threads may read it.
struct Projector {
    explicit Projector(const View& view);

    // Writes the pixel position. Flat projections return true; the globe returns whether the
    // point lies on the visible hemisphere (the position is written either way).
    bool project(double lon, double lat, double& x, double& y) const;
    // Like project; on the globe a hidden point is moved onto the horizon circle.
    bool projectClamped(double lon, double lat, double& x, double& y) const;
    // Projects a point raised by `height` metres. Fails for a missing output, a position off
    // the earth, a negative or non-finite height, a raised point on the globe, or a raised
    // point too close to the camera; x and y then hold the anchor or the ground position.
    bool projectElevated(double lon, double lat, double height, double* x, double* y,
                         double* depth = nullptr) const;
    // The first stage of project: the point's pixel offset from the anchor in the flat,
    // unrotated map plane. The globe returns whether the point lies on the visible hemisphere;
    // flat projections return true.
    bool planeOffset(double lon, double lat, double& px, double& py) const;
    // The last stage of project: a pixel offset from the anchor in the flat, unrotated map
    // plane turned into the raster (rotation, tilt with perspective, anchor shift).
    void place(double px, double py, double& x, double& y) const;
    // The inverse of place: the map-plane offset shown at pixel (x, y). False, leaving px and
    // py alone, where a tilted raster shows no ground (at and beyond the horizon) or the
    // offset is not finite.
    bool unplace(double x, double y, double& px, double& py) const;
    // How far a row lies towards the tilted raster's edge, 0 at the anchor to 1; 0 untilted.
    double depthAt(double y) const;
    // The copy of lon in [ref - 180, ref + 180).
    static double unwrapLon(double lon, double ref);
    // A tilted view never draws a point nearer than this fraction of the camera distance:
    // ground nearer to the camera keeps the scale 1 / kDepthFloor. (Towards the horizon the
    // ground it shows has no such bound.)
    static constexpr double kDepthFloor = 0.15;
    // Longitudes that can appear in the raster, rotation not taken into account.
    void visibleLonRange(double& lo, double& hi) const;

    View view;
    double pixelsPerDegree = 0.0;
    double globeRadius = 0.0;
    double centerX = 0.0;  // the anchor in pixels
    double centerY = 0.0;
    double cosRotation = 1.0;
    double sinRotation = 0.0;
    bool perspective = false;
    // The tilt angles t1 (about the horizontal axis) and t2 (about the vertical axis).
    double cosTiltX = 1.0;
    double negSinTiltX = 0.0;
    double cosTiltY = 1.0;
    double negSinTiltY = 0.0;
    double cameraDistance = 0.0;  // pixels
    double centerMercY = 0.0;
    double sinCenterLat = 0.0;
    double cosCenterLat = 1.0;
};

}  // namespace ql
