#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ql/projector.hpp"
#include "ql/view.hpp"

namespace ql::drawing {

// v clamped to lo..hi, NaN counting as lo, so that no NaN leaves a clamp.
inline double clampNaNLow(double v, double lo, double hi) {
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

// t²·(3 − 2t) of t clamped to 0..1 (NaN gives 0).
inline double smoothstep01(double t) {
    t = clampNaNLow(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Per-call sizes shared by the map, the labels and the night: every pixel size is scaled by s,
// so that a drawing looks alike at every output height; q is the detail level in pixels per
// metre on a 1080-pixel-high frame.
struct DetailMetrics {
    double s = 1.0;
    double q = 0.0;
};

inline DetailMetrics detailMetrics(const Projector& projector, const View& view) {
    DetailMetrics m;
    m.s = std::max(static_cast<double>(view.height), 1.0) / 1080.0;
    const double lat = clampNaNLow(view.centerLat, -85.0, 85.0);
    const double c = std::max(std::cos(lat * std::numbers::pi / 180.0), 0.087);
    m.q = projector.pixelsPerDegree / (c * 111320.0) / m.s;
    return m;
}

inline bool isGlobe(const View& view) {
    return view.projection == 2;
}

}  // namespace ql::drawing
