#pragma once

#include "ql/point.hpp"

#include <string>
#include <vector>

namespace ql {

struct View;

// A finished route read from a route package (route.qld with the polyline, stations.qld with
// 2 to 32 named stations lying on it in order). A plain value; read-only once loaded.
struct ImportedRoute {
    bool valid = false;
    std::vector<Point> path;
    std::vector<Point> stations;  // the station records' anchors, in file order
    double metres = 0.0;          // haversine length of `path`
    std::vector<std::string> stationNames;
    std::string firstName;
    std::string lastName;
    std::string source = "OSRM";
    std::string routeFile;  // canonical path of the loaded route.qld; empty for a packed text
    // Both file images as text: "QLR1:", the two sizes as 8 hex digits each, then all bytes
    // as lowercase hex. Restored by loadPacked.
    std::string packed;

    // Loads the package whose route.qld is named. On failure the route is reset.
    bool load(const std::string& file, std::string* error = nullptr);

    // Checks both file images, matches the stations to the route and fills every field but
    // `routeFile`. On failure the route is reset.
    bool loadSnapshot(const std::vector<unsigned char>& route,
                      const std::vector<unsigned char>& stations, std::string* error = nullptr);

    // Restores a route from its "QLR1:" text (hex digits in either case). On failure the route
    // is reset.
    bool loadPacked(const std::string& text, std::string* error = nullptr);

    // Frames the route in Web Mercator with the given margin (a fraction of each side; not
    // finite: 0.12), across the antimeridian where the route crosses it. Resets rotation, tilts
    // and offsets. Does nothing for a null view, an invalid route or an empty raster.
    void fitView(View* view, double margin) const;
};

}  // namespace ql
