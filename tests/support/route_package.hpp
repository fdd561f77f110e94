#pragma once

#include "support/qld_writer.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace qltest {

struct RouteStation {
    std::string name;
    ql::Point at;
};

// route.qld: one record holding one open line through the points. With `fileBytes` set, a
// text is added so that the file has exactly that size.
QldWriter routeFile(const std::vector<ql::Point>& points, size_t fileBytes = 0);

// stations.qld: one point record per station, its box collapsed onto its anchor. Positions
// are stored as f32, so pass values that a float holds exactly where distances matter.
// With `fileBytes` set, the file is padded to that size as in routeFile.
QldWriter stationsFile(const std::vector<RouteStation>& stations, size_t fileBytes = 0);

// A valid package: a route of three points near (13.4, 52.5) with a station at each end and
// one in the middle.
std::vector<ql::Point> sampleRoutePoints();
std::vector<RouteStation> sampleStations();

// Writes route.qld and stations.qld into the folder; returns the path of route.qld.
std::filesystem::path writeRoutePackage(const std::filesystem::path& folder, const QldWriter& route,
                                        const QldWriter& stations);

}  // namespace qltest
