/*
 * Copies each ribbon vertex into a RouteVertex. For a flight route, it replaces the height with
 * the ground height and adds rise and arc, so the ground can be scaled apart from the arc.
 */
#include "ql3d/route/route_vertex.hpp"

#include "ql3d/route/route_data.hpp"

namespace ql3d {

std::vector<RouteVertex> routeVertices(const RouteData& route) {
    std::vector<RouteVertex> out(route.ribbon.size());
    const bool flight = route.flight();
    for (size_t i = 0; i < out.size(); ++i) {
        RouteVertex& v = out[i];
        v.ribbon = route.ribbon[i];
        // Two ribbon vertices per point.
        if (!flight || i / 2 >= route.lift.size()) continue;
        // Vertices 2k and 2k+1 both take point k's lift.
        const FlightLift& l = route.lift[i / 2];
        v.ribbon.pz = static_cast<float>(l.ground);
        v.rise = static_cast<float>(l.rise);
        v.arc = static_cast<float>(l.arc);
    }
    return out;
}

}  // namespace ql3d
