#pragma once

namespace ql3d {

struct RouteData;
struct UserParams;

// How far along the route its head stands, in metres: the eased progress with its ramp, or with
// stops at the stations, each leg with its own ramp so that the head halts at every station.
// 0 without a route or for a route without length.
double routeHeadDistance(const UserParams& params, const RouteData* route);

// The fraction x (0..1) with a gentle start and stop: the speed rises smoothly over the share r
// (0..0.5) of the time, stays constant and falls over the last share r.
double rampProfile(double x, double r);

}  // namespace ql3d
