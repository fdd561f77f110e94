#pragma once

#include "gfx/geometry.hpp"

namespace gfx {

// A rigid user-to-device transform built from translations and rotations (y points down, so a
// positive angle turns clockwise on screen):
//   x' = a·x + c·y + e
//   y' = b·x + d·y + f
// Being rigid, it keeps lengths: stroke widths and radii are the same in both spaces.
struct Transform {
    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    double e = 0.0;
    double f = 0.0;

    Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }

    // Moves the user origin to (x, y) of the current user space.
    void translate(double x, double y) {
        e += a * x + c * y;
        f += b * x + d * y;
    }

    // Turns the user axes by the angle (radians) about the user origin.
    void rotate(double angle) {
        const double cs = std::cos(angle);
        const double sn = std::sin(angle);
        const double na = a * cs + c * sn;
        const double nb = b * cs + d * sn;
        c = c * cs - a * sn;
        d = d * cs - b * sn;
        a = na;
        b = nb;
    }
};

}  // namespace gfx
