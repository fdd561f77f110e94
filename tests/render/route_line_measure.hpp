#pragma once

#include <array>
#include <vector>

#include "ql3d/frame/frame_settings.hpp"
#include "ql3d/route/route_data.hpp"
#include "ql3d/user_params.hpp"
#include "render_fixture.hpp"

// Measuring the route line on a rendered picture: where its middle runs on screen, how wide it
// is across, in linear colour.
namespace qltest {

using Rgb = std::array<double, 3>;

// Nothing on screen but the map and the line, routeWidth wide, in a colour of its own, without
// casing and without the faint hidden part (where the line sank into the ground it would be
// missing), under the "Nacht" look (dark, so every colour stays below the tone map's knee);
// the free orbit camera.
ql3d::UserParams lineOnly(double routeWidth);

// The turn in degrees of the route on screen at s metres along it, from its points `step`
// metres either side (0 straight on, 180 folded back); false where one is behind the camera.
bool screenTurn(const ql3d::FrameSettings& f, const ql3d::RouteData& route, double s, double step,
                double* degrees);

// Linear colour of a pixel (clamped into the picture).
Rgb linearPixel(const Image& image, int column, int row);

// Linear colour at a point of the picture (pixels, y down), bilinear between pixel centres.
Rgb linearAt(const Image& image, double x, double y);

// One place of the line on screen and the direction it runs there.
struct Place {
    double x, y;    // pixels, y down
    double dx, dy;  // unit direction along the line
    double s;       // metres along the route
};

// The pixel of the route's middle as drawn (0.9 m over its points) at s metres along it;
// false behind the camera.
bool routePixel(const ql3d::FrameSettings& f, const ql3d::RouteData& route, double s, double* x,
                double* y);

// Places along the route's middle, at least 6 pixels apart on screen, where a cut of half
// length `reach` across the line lies inside the picture and away from the line's ends.
std::vector<Place> placesAlong(const ql3d::FrameSettings& f, const ql3d::RouteData& route,
                               double reach);

// The width of the line at a place: its coverage summed along the cut across it. Coverage is
// where a pixel's colour lies between the background's (read just beyond the cut on either
// side, and blended along it) and the line's.
double widthAt(const Image& image, const Place& p, double reach, const Rgb& line);

// The line's colour as the frame asks for it: the route colour times the look's glow, below
// the tone map's knee so that the picture holds it unchanged.
Rgb lineColour(const ql3d::FrameSettings& f);

}  // namespace qltest
