#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ql/point.hpp"
#include "ql3d/route/route_data.hpp"
#include "ql3d/scene3d.hpp"

namespace ql3d {

// Turns a geographic path into a route on the scene: local metres, spurs and needless points
// removed, densified to 4 m and laid on roads, bridges or terrain. Stations are given by name
// and geographic position. The scene holds its package.
std::shared_ptr<const RouteData> routeFromPath(const Scene3D& scene,
                                               const std::vector<ql::Point>& path,
                                               std::vector<std::string> names, std::string* message,
                                               const std::vector<ql::Point>& stations);

}  // namespace ql3d
