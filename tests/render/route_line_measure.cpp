/*
 * Measuring helpers for route-line renders. lineOnly gives user parameters that draw only the
 * whole route in a fixed custom colour. routePixel projects a route distance, lifted 0.9 above the
 * drawn line, to pixels; placesAlong picks spaced sample spots on that line. widthAt estimates the
 * drawn width across one spot by unmixing colours, and screenTurn measures the on-screen bend. All
 * colour comparisons are done in linear light through srgbDecode.
 */
#include "route_line_measure.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ql3d/vec3_ops.hpp"

namespace qltest {

using ql3d::Vec3;

// Shadows, casing, x-ray, dot, pin and labels are off, and progress 1.0 draws the full route.
ql3d::UserParams lineOnly(double routeWidth) {
    ql3d::UserParams u;
    u.cameraMode = 0;
    u.look = 1;
    u.sunMode = 1;
    u.sunElevation = 45.0;
    u.shadows = false;
    u.routeWidth = routeWidth;
    u.routeCasing = false;
    u.routeXray = false;
    u.routeCustomColour = true;
    u.routeColour = {0.6f, 0.35f, 0.1f, 1.0f};
    u.routeDot = false;
    u.routePin = false;
    u.labelsShow = false;
    u.routeProgress = 1.0;
    return u;
}

bool screenTurn(const ql3d::FrameSettings& f, const ql3d::RouteData& route, double s, double step,
                double* degrees) {
    double cx = 0, cy = 0, ax = 0, ay = 0, bx = 0, by = 0;
    if (!routePixel(f, route, s, &cx, &cy) || !routePixel(f, route, s - step, &ax, &ay) ||
        !routePixel(f, route, s + step, &bx, &by))
        return false;
    // c is the cosine of the angle at the centre between the two neighbours. A straight line gives
    // c = -1, an angle of 180° and a turn of 0°; a right angle gives c = 0 and a turn of 90°.
    const double c = ((ax - cx) * (bx - cx) + (ay - cy) * (by - cy)) /
                     (std::hypot(ax - cx, ay - cy) * std::hypot(bx - cx, by - cy));
    *degrees = 180.0 - std::acos(std::clamp(c, -1.0, 1.0)) * 180.0 / std::numbers::pi;
    return true;
}

bool routePixel(const ql3d::FrameSettings& f, const ql3d::RouteData& route, double s, double* x,
                double* y) {
    const Vec3 p = route.drawnAt(s, f.terrainExaggeration) + Vec3{0.0, 0.0, 0.9};
    return projectToPixel(f, p, x, y);
}

Rgb linearPixel(const Image& image, int column, int row) {
    // Coordinates are clamped so bilinear samples near the border read edge pixels.
    column = std::clamp(column, 0, image.width - 1);
    row = std::clamp(row, 0, image.height - 1);
    const auto p = image.at(column, row);
    return {srgbDecode(p[0]), srgbDecode(p[1]), srgbDecode(p[2])};
}

Rgb linearAt(const Image& image, double x, double y) {
    // Pixel centres lie at half-integers, so x = 10.5 reads column 10 exactly with no blending.
    const double fx = x - 0.5, fy = y - 0.5;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const double ax = fx - x0, ay = fy - y0;
    Rgb out{};
    const Rgb c00 = linearPixel(image, x0, y0), c10 = linearPixel(image, x0 + 1, y0);
    const Rgb c01 = linearPixel(image, x0, y0 + 1), c11 = linearPixel(image, x0 + 1, y0 + 1);
    for (int i = 0; i < 3; ++i)
        out[i] =
            (c00[i] * (1 - ax) + c10[i] * ax) * (1 - ay) + (c01[i] * (1 - ax) + c11[i] * ax) * ay;
    return out;
}

std::vector<Place> placesAlong(const ql3d::FrameSettings& f, const ql3d::RouteData& route,
                               double reach) {
    const double length = route.length;
    const auto pixel = [&](double s, double* x, double* y) {
        return routePixel(f, route, s, x, y);
    };
    double ax = 0, ay = 0, bx = 0, by = 0;
    const bool startSeen = pixel(0.0, &ax, &ay);
    const bool endSeen = pixel(length, &bx, &by);
    std::vector<Place> out;
    // Spots must lie reach + 3 px inside the image and away from the visible route ends, so width
    // probes never cross an edge or a line cap.
    const double margin = reach + 3.0;
    for (double s = 1.0; s < length - 1.0; s += 1.0) {
        double x = 0, y = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (!pixel(s, &x, &y) || !pixel(s - 0.5, &x0, &y0) || !pixel(s + 0.5, &x1, &y1)) continue;
        if (x < margin || y < margin || x > f.width - margin || y > f.height - margin) continue;
        if (startSeen && std::hypot(x - ax, y - ay) < margin) continue;
        if (endSeen && std::hypot(x - bx, y - by) < margin) continue;
        // Kept spots are at least 6 px apart on screen.
        if (!out.empty() && std::hypot(x - out.back().x, y - out.back().y) < 6.0) continue;
        const double l = std::hypot(x1 - x0, y1 - y0);
        if (l < 1e-6) continue;
        // The stored direction is the unit screen tangent taken from samples half a unit either
        // side.
        out.push_back({x, y, (x1 - x0) / l, (y1 - y0) / l, s});
    }
    return out;
}

double widthAt(const Image& image, const Place& p, double reach, const Rgb& line) {
    const double nx = -p.dy, ny = p.dx;
    // The background is sampled just beyond the line on both sides and blended linearly across it;
    // k runs from 2/(2r+4) at t = -reach to (2r+2)/(2r+4) at t = reach.
    const Rgb before = linearAt(image, p.x - nx * (reach + 2.0), p.y - ny * (reach + 2.0));
    const Rgb after = linearAt(image, p.x + nx * (reach + 2.0), p.y + ny * (reach + 2.0));
    const double step = 0.25;
    double width = 0.0;
    for (double t = -reach; t <= reach; t += step) {
        const double k = (t + reach + 2.0) / (2.0 * reach + 4.0);
        const Rgb c = linearAt(image, p.x + nx * t, p.y + ny * t);
        double num = 0.0, den = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double g = before[i] + (after[i] - before[i]) * k;
            // Projecting the pixel onto the line colour, relative to the background, gives its
            // coverage (0 for background, 1 for line). A fully covered 3 px run gives 12 samples
            // of 0.25, i.e. width 3.
            num += (c[i] - g) * (line[i] - g);
            den += (line[i] - g) * (line[i] - g);
        }
        width += num / den * step;
    }
    return width;
}

Rgb lineColour(const ql3d::FrameSettings& f) {
    // The expected colour is the route colour scaled by its glow factor, and any channel reaching
    // 0.76 fails the calling test.
    const Rgb c{f.routeColour.r * f.routeGlow, f.routeColour.g * f.routeGlow,
                f.routeColour.b * f.routeGlow};
    for (double v : c) EXPECT_LT(v, 0.76);
    return c;
}

}  // namespace qltest
