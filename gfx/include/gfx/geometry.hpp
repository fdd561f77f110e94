#pragma once

#include <cmath>

namespace gfx {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

// An axis-aligned rectangle given by its corners; empty when x1 <= x0 or y1 <= y0.
struct Box {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    bool empty() const { return !(x1 > x0 && y1 > y0); }
};

inline bool isFinite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace gfx
