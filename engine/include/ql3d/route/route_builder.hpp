#pragma once

#include <memory>
#include <string>

#include "ql3d/route/route_data.hpp"
#include "ql3d/scene3d.hpp"

namespace ql3d {

// The route through the stations of a typed station text (see parseStationText), routed over
// the package's roads and laid on the scene's ground and bridges. Null with a German message
// (when message is given) on failure.
std::shared_ptr<const RouteData> buildRoute(const Scene3D& scene, const std::string& stations,
                                            std::string* message);

// The route of an imported route package, named by its route.qld, laid on the scene.
std::shared_ptr<const RouteData> loadImportedRoute(const Scene3D& scene,
                                                   const std::string& routeFile,
                                                   std::string* message);

}  // namespace ql3d
