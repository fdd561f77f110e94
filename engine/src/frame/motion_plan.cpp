#include "ql3d/frame/motion_plan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "clamp.hpp"
#include "ql3d/frame/frame_settings.hpp"

namespace ql3d {

namespace {

// ceil(x) for x >= 0, except that a value within rounding noise of an integer is that integer:
// a shutter lengthened by an exact factor must not ask for one sub-frame more than it needs.
std::int32_t ceilSnapped(double x) {
    constexpr double top = std::numeric_limits<std::int32_t>::max();
    const double nearest = std::round(x);
    const double k = std::fabs(x - nearest) <= 1e-9 * std::max(1.0, nearest) ? nearest
                                                                              : std::ceil(x);
    return static_cast<std::int32_t>(clampHiLo(k, 0.0, top));
}

}  // namespace

MotionPlan motionPlan(double shutter, std::int32_t n, double boost, double speed, double fps,
                      const FrameSettings& centre, std::int32_t maxSamples) {
    MotionPlan plan;
    const double open = clampHiLo(shutter, 0.0, 1.0);
    plan.shutter = open;
    plan.samples = std::max(n, 1);
    if (!std::isfinite(speed)) speed = 0.0;

    // How far the head crosses the visible ground in one frame; 0 when it cannot be known.
    double m = 0.0;
    if (speed > 0.0 && n >= 2 && fps > 0.0) {
        const double ground = 2.0 * std::max(centre.distance, 1.0) * std::tan(centre.fov / 2.0);
        m = (speed / fps) / std::max(ground, 0.001);
        if (!std::isfinite(m)) m = 0.0;
        plan.screenSpeed = m;
    }

    const double t = clampHiLo((m - 0.02) / 0.23, 0.0, 1.0);
    const double b = clampHiLo(boost, 0.0, 1.0);
    const double factor = 1.0 + 4.0 * b * t * t * (3.0 - 2.0 * t);
    const double s = std::min(open * factor, 2.0);

    if (open > 0.0) {
        // s / open without the division's rounding: the factor itself, or the cap over open.
        const double ratio = open * factor > 2.0 ? 2.0 / open : factor;
        const std::int32_t k = ceilSnapped(static_cast<double>(plan.samples) * ratio);
        if (plan.samples <= k) plan.samples = std::min(std::max(plan.samples, maxSamples), k);
    }
    plan.shutter = s;
    return plan;
}

}  // namespace ql3d
