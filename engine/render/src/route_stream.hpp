#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ql3d {

struct RouteData;
struct Terrain;

// Rings around a route point, in metres, within which its clearance is known.
inline constexpr std::array<double, 4> kClearanceRings = {3.0, 9.0, 27.0, 81.0};

// One vertex of the route line as the route program reads it, 56 bytes, tightly packed:
//
//    0 px   4 py   8 pz        the route point, local metres, not exaggerated
//   12 rise 16 arc 20 along    a flight's lift (0 on the ground), distance along the line
//   24 side 28 role            -1 right / +1 left of the direction of travel; RouteRole
//   32 slopeX 36 slopeY        the ground's rise per metre east and north under the point
//   40 .. 52 clearance         how far the ground rises over that slope within each ring
//
// Each point has a group of kRouteGroup vertices; every vertex also reads the vertex of its own
// role in the groups before and after it, for the neighbouring points.
struct RouteStreamVertex {
    float px = 0.0f;
    float py = 0.0f;
    float pz = 0.0f;
    float rise = 0.0f;
    float arc = 0.0f;
    float along = 0.0f;
    float side = 0.0f;
    float role = 0.0f;
    float slopeX = 0.0f;
    float slopeY = 0.0f;
    std::array<float, 4> clearance{};
};

static_assert(sizeof(RouteStreamVertex) == 56);

// What a vertex of a point's group stands for. Each segment is a quad of its own, from the
// start vertices of its first point to the end vertices of its second; a join fills the wedge
// on the outside of a sharp turn from the point itself.
enum class RouteRole : int {
    SegmentEnd = 0,    // of the segment from the point before
    SegmentStart = 1,  // of the segment to the point after
    JoinCentre = 2,    // the point, for the join on its side
};

// Group of one point: end right, end left, start right, start left, join centre right, left.
inline constexpr std::size_t kRouteGroup = 6;

// The route's vertices and triangles for the route program. The stream holds one group more at
// either end (copies of the end points), so the drawn vertex k is stream element
// k + kRouteGroup and reads its neighbours at k and k + 2 * kRouteGroup.
struct RouteStream {
    std::vector<RouteStreamVertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, counting drawn vertices
};

// Ground slope and clearance for each of the route's points, from the terrain it lies on: the
// plane of the ground's slope through the point, and the most the ground stands above that plane
// within each of kClearanceRings (metres, not exaggerated, growing outwards). All zero for a
// flight and on flat or missing terrain; a point on a bridge deck has the deck's slope along the
// line, level across, and no clearance.
struct RouteGround {
    float slopeX = 0.0f;
    float slopeY = 0.0f;
    std::array<float, 4> clearance{};
};
std::vector<RouteGround> routeGround(const RouteData& route, const Terrain* terrain);

// Empty when the route has fewer than two points.
RouteStream routeStream(const RouteData& route, const Terrain* terrain);

}  // namespace ql3d
