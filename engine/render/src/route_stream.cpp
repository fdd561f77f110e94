/*
 * Builds the vertex and index buffers the route program draws. Each route point becomes a group of
 * six vertices from the first ribbon entry of its pair and its ground. One extra group at each end
 * lets the shader read every vertex's neighbours at fixed strides.
 */
#include "route_stream.hpp"

#include "ql3d/route/route_data.hpp"
#include "ql3d/route/route_vertex.hpp"

namespace ql3d {

namespace {

RouteStreamVertex streamVertex(const RouteVertex& v, const RouteGround& g, float side,
                               RouteRole role) {
    RouteStreamVertex s;
    s.px = v.ribbon.px;
    s.py = v.ribbon.py;
    s.pz = v.ribbon.pz;
    s.rise = v.rise;
    s.arc = v.arc;
    s.along = v.ribbon.v;
    s.side = side;
    s.role = static_cast<float>(role);
    s.slopeX = g.slopeX;
    s.slopeY = g.slopeY;
    s.clearance = g.clearance;
    return s;
}

void addGroup(std::vector<RouteStreamVertex>& out, const RouteVertex& v, const RouteGround& g) {
    // Role-major, right then left, which gives the group order end right, end left, start right,
    // start left, join centre right, join centre left.
    for (RouteRole role : {RouteRole::SegmentEnd, RouteRole::SegmentStart, RouteRole::JoinCentre}) {
        out.push_back(streamVertex(v, g, -1.0f, role));
        out.push_back(streamVertex(v, g, 1.0f, role));
    }
}

}  // namespace

RouteStream routeStream(const RouteData& route, const Terrain* terrain) {
    RouteStream s;
    const std::vector<RouteVertex> ribbon = routeVertices(route);
    const std::size_t n = ribbon.size() / 2;
    if (n < 2) return s;
    const std::vector<RouteGround> ground = routeGround(route, terrain);
    const auto point = [&](std::size_t i) -> const RouteVertex& { return ribbon[2 * i]; };
    const auto groundOf = [&](std::size_t i) {
        // A point past the end of the ground list gets zero slope and clearance.
        return i < ground.size() ? ground[i] : RouteGround{};
    };

    // n groups plus the two end copies.
    s.vertices.reserve((n + 2) * kRouteGroup);
    // An end point is its own neighbour: a copy of its group before the first and after the last.
    addGroup(s.vertices, point(0), groundOf(0));
    for (std::size_t i = 0; i < n; ++i) addGroup(s.vertices, point(i), groundOf(i));
    addGroup(s.vertices, point(n - 1), groundOf(n - 1));

    // Drawn vertex numbers of point i's group: end right, end left, start right, start left,
    // join centre right, join centre left.
    const auto at = [](std::size_t i, std::size_t k) {
        return static_cast<std::uint32_t>(i * kRouteGroup + k);
    };
    s.indices.reserve((n - 1) * 6 + (n - 2) * 6);
    // One quad per segment, from point i's start vertices to point i+1's end vertices; indices
    // count drawn vertices, so with three points they are 2,6,3,3,6,7 and 8,12,9,9,12,13.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::uint32_t startRight = at(i, 2), startLeft = at(i, 3);
        const std::uint32_t endRight = at(i + 1, 0), endLeft = at(i + 1, 1);
        s.indices.insert(s.indices.end(),
                         {startRight, endRight, startLeft, startLeft, endRight, endLeft});
    }
    // Two triangles per interior point, one for each side, each from its join centre to that
    // side's end and start vertices; the two end points get none.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        s.indices.insert(s.indices.end(),
                         {at(i, 4), at(i, 0), at(i, 2), at(i, 5), at(i, 1), at(i, 3)});
    }
    return s;
}

}  // namespace ql3d
