#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ql3d/p2.hpp"
#include "ql3d/vec3.hpp"
#include "ql3d/vertex.hpp"

namespace ql3d {

// What a flight adds over one point of its line. Drawn with the terrain exaggerated e times,
// the point stands at e * ground + max(e * rise + arc, arc / 2): the arc over the straight line
// between its leg's end heights, never less than half the arc above the ground, whatever the
// exaggeration. Only the ground is exaggerated; the arc keeps its metres.
struct FlightLift {
    double ground = 0.0;  // ground or deck height under the point
    double rise = 0.0;    // the straight line between the leg's end heights, minus ground
    double arc = 0.0;     // the arc's lift above that line
};

// The animated line of the generator in the scene's local metres, with its ribbon for the
// renderer and its named stations. Made once by fromLocal and never changed afterwards, so any
// number of threads may read it.
//
// Ribbon: two vertices per point, both on the point, normal = the point's left-hand miter
// vector on the ground (length 1 on straight stretches, up to 2.5 at corners), u = -1 then +1,
// v = the distance along the line. The renderer widens the line on screen from the projected
// points; the route program does not read the miter, which the shared ribbon builder writes and
// the vertex data keeps.
struct RouteData {
    std::uint64_t geometryId = 0;
    double length = 0.0;             // horizontal length, metres
    std::vector<Vec3> points;        // z: ground or deck height, not exaggerated (a flight:
                                     // its height as drawn without exaggeration)
    std::vector<double> cumulative;  // horizontal distance from the first point to each point
    std::vector<Vertex> ribbon;
    std::vector<std::uint32_t> indices;  // six per segment
    std::vector<std::string> stationNames;
    std::vector<double> stationDistances;  // one per name, along the line
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
    std::vector<FlightLift> lift;  // a flight: one per point; empty on the ground

    // Measures the line, places the stations on it and builds the ribbon. An inner station
    // with a position lies at the nearest route point; the others are spread evenly, the
    // first at 0 and the last at the end. A lift is kept only with one entry per point.
    static std::shared_ptr<const RouteData> fromLocal(std::vector<Vec3> points,
                                                      std::vector<std::string> names,
                                                      const std::vector<P2>& stationPositions,
                                                      std::vector<FlightLift> lift = {});

    // The point at horizontal distance s along the line, clamped to its ends.
    Vec3 positionAt(double s) const;

    // Whether the line is a flight: a lift for every point.
    bool flight() const { return !points.empty() && lift.size() == points.size(); }

    // The height of point i as drawn with the terrain exaggerated e times: e * z on the
    // ground, e * ground plus the flight's lift in the air. i must be a point index.
    double drawnHeight(size_t i, double exaggeration) const;

    // positionAt(s) with the height as drawn, linear between the points like the ribbon.
    Vec3 drawnAt(double s, double exaggeration) const;

    // Unit horizontal direction of the chord 2 m either side of s; (0, 1, 0) where the line
    // has no extent there.
    Vec3 directionAt(double s) const;

    // Compass heading in degrees (0 north, 90 east) of the direction averaged over a window of
    // w metres around s with Gaussian weights.
    double smoothedHeading(double s, double w) const;
};

}  // namespace ql3d
