/*
 * Maps an animation progress value through one of a fixed set of named easing curves, or through a
 * custom cubic Bezier. Every entry point first clamps its input to [0, 1] with clampUnit.
 * applyEasing selects a closed-form curve by enum value. easingName gives that value's display
 * text. applyCubicBezier solves the Bezier's x polynomial for its parameter by bisection and then
 * evaluates the y polynomial there. bezierAxis serves both the CSS "ease" curve and the custom
 * curve.
 */
#include "ql/easing.hpp"

#include <cmath>
#include <numbers>

namespace ql {

namespace {

constexpr double kPi = std::numbers::pi;

// Overshoot of the Back curves and the angular steps of the Elastic curves.
constexpr double kC1 = 1.70158;
constexpr double kC2 = 2.5949095;  // kC1 * 1.525
// The cubic coefficient of the Back curves. Since kC3 - kC1 is 1, EaseInBack reaches 1 at t = 1.
constexpr double kC3 = kC1 + 1.0;
constexpr double kC4 = 2.0943951023931953;  // 2 pi / 3
constexpr double kC5 = 1.3962634015954636;  // 2 pi / 4.5

// Names of the curves 1..31; 0 and every other number show "Linear".
constexpr const char* kEasingNames[31] = {
    "Ease",
    "Ease In Sine",
    "Ease Out Sine",
    "Ease In Out Sine",
    "Ease In Quad",
    "Ease Out Quad",
    "Ease In Out Quad",
    "Ease In Cubic",
    "Ease Out Cubic",
    "Ease In Out Cubic",
    "Ease In Quart",
    "Ease Out Quart",
    "Ease In Out Quart",
    "Ease In Quint",
    "Ease Out Quint",
    "Ease In Out Quint",
    "Ease In Expo",
    "Ease Out Expo",
    "Ease In Out Expo",
    "Ease In Circ",
    "Ease Out Circ",
    "Ease In Out Circ",
    "Ease In Back",
    "Ease Out Back",
    "Ease In Out Back",
    "Ease In Bounce",
    "Ease Out Bounce",
    "Ease In Out Bounce",
    "Ease In Elastic",
    "Ease Out Elastic",
    "Ease In Out Elastic",
};

// Negative input gives 0 and anything above 1 gives 1, so every curve below only ever sees t in
// [0, 1]. For example, -0.3 becomes 0 and 1.7 becomes 1.
double clampUnit(double t) {
    if (!(t > 0.0)) return 0.0;  // also NaN
    if (t > 1.0) return 1.0;
    return t;
}

// Four parabola arcs with the same curvature n. bounce(0) is 0, and at x = 1 the last arc gives
// 7.5625 * 0.04545^2 + 0.984375 = 1.
double bounce(double x) {
    constexpr double n = 7.5625;
    if (x < 0.36363636363636365) return n * x * x;
    if (x < 0.7272727272727273) {
        const double d = x - 0.5454545454545454;
        return n * d * d + 0.75;
    }
    if (x < 0.9090909090909091) {
        const double d = x - 0.8181818181818182;
        return n * d * d + 0.9375;
    }
    const double d = x - 0.9545454545454546;
    return n * d * d + 0.984375;
}

// The guards pin both ends. In between, a sine whose amplitude shrinks by 2^(-10x) swings around
// 1: at x = 0.1 it gives 0.5 * sin(0.5236) + 1 = 1.25.
double elastic(double x) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    return std::pow(2.0, -10.0 * x) * std::sin((10.0 * x - 0.75) * kC4) + 1.0;
}

// The cubic Bezier polynomial of one axis with end points 0 and 1.
double bezierAxis(double s, double p1, double p2) {
    const double u = 1.0 - s;
    // The start point's (1-s)^3 term is dropped because that point is 0. So s = 0 gives 0 and s =
    // 1 gives 1 for any p1 and p2.
    return 3.0 * u * u * s * p1 + 3.0 * u * s * s * p2 + s * s * s;
}

// CSS "ease": a fixed number of bisection steps, so the result is the same on every machine.
double easeCss(double t) {
    double lo = 0.0;
    double hi = 1.0;
    double s = t;
    for (int i = 0; i < 24; ++i) {
        // With both x controls at 0.25 the x polynomial rises with s, so a value below t means the
        // parameter lies above s.
        if (bezierAxis(s, 0.25, 0.25) < t) {
            lo = s;
        } else {
            hi = s;
        }
        // After 24 halvings the interval is at most 2^-24 (about 6e-8) wide.
        s = (lo + hi) * 0.5;
    }
    // The y polynomial with controls 0.1 and 1.0, evaluated at the parameter whose x matches t.
    return bezierAxis(s, 0.1, 1.0);
}

}  // namespace

// Back and Elastic leave [0, 1] between the ends: EaseInBack at t = 0.5 gives 2.70158 * 0.125 -
// 1.70158 * 0.25, about -0.088.
double applyEasing(Easing easing, double t) {
    t = clampUnit(t);
    switch (easing) {
        case Easing::Linear:
            return t;
        case Easing::Ease:
            return easeCss(t);
        case Easing::EaseInSine:
            return 1.0 - std::cos(t * kPi / 2.0);
        case Easing::EaseOutSine:
            return std::sin(t * kPi / 2.0);
        case Easing::EaseInOutSine:
            return -(std::cos(kPi * t) - 1.0) / 2.0;
        case Easing::EaseInQuad:
            return t * t;
        case Easing::EaseOutQuad: {
            const double u = 1.0 - t;
            return 1.0 - u * u;
        }
        case Easing::EaseInOutQuad: {
            // The second half mirrors the first through (0.5, 0.5). At t = 0.75, u = 0.5 gives 1 -
            // 0.125 = 0.875, the mirror of 0.125 at t = 0.25.
            if (t < 0.5) return 2.0 * t * t;
            const double u = 2.0 - 2.0 * t;
            return 1.0 - u * u / 2.0;
        }
        case Easing::EaseInCubic:
            return t * t * t;
        case Easing::EaseOutCubic: {
            const double u = 1.0 - t;
            return 1.0 - u * u * u;
        }
        case Easing::EaseInOutCubic: {
            if (t < 0.5) return 4.0 * t * t * t;
            const double u = 2.0 - 2.0 * t;
            return 1.0 - u * u * u / 2.0;
        }
        case Easing::EaseInQuart:
            return t * t * t * t;
        case Easing::EaseOutQuart: {
            const double u = 1.0 - t;
            return 1.0 - u * u * u * u;
        }
        case Easing::EaseInOutQuart: {
            if (t < 0.5) return 8.0 * t * t * t * t;
            const double u = 2.0 - 2.0 * t;
            return 1.0 - u * u * u * u / 2.0;
        }
        case Easing::EaseInQuint:
            return t * t * t * t * t;
        case Easing::EaseOutQuint: {
            const double u = 1.0 - t;
            return 1.0 - u * u * u * u * u;
        }
        case Easing::EaseInOutQuint: {
            if (t < 0.5) return 16.0 * t * t * t * t * t;
            const double u = 2.0 - 2.0 * t;
            return 1.0 - u * u * u * u * u / 2.0;
        }
        case Easing::EaseInExpo:
            // Without this guard, t = 0 would give 2^-10 (about 0.000977) instead of 0.
            if (t <= 0.0) return 0.0;
            return std::pow(2.0, 10.0 * t - 10.0);
        case Easing::EaseOutExpo:
            // Likewise 1 - 2^-10 would be returned at t = 1 instead of 1.
            if (t >= 1.0) return 1.0;
            return 1.0 - std::pow(2.0, -10.0 * t);
        case Easing::EaseInOutExpo:
            if (t <= 0.0) return 0.0;
            if (t >= 1.0) return 1.0;
            if (t < 0.5) return std::pow(2.0, 20.0 * t - 10.0) / 2.0;
            return (2.0 - std::pow(2.0, 10.0 - 20.0 * t)) / 2.0;
        case Easing::EaseInCirc:
            return 1.0 - std::sqrt(1.0 - t * t);
        case Easing::EaseOutCirc: {
            const double u = t - 1.0;
            return std::sqrt(1.0 - u * u);
        }
        case Easing::EaseInOutCirc: {
            if (t < 0.5) return (1.0 - std::sqrt(1.0 - 4.0 * t * t)) / 2.0;
            const double u = 2.0 - 2.0 * t;
            return (std::sqrt(1.0 - u * u) + 1.0) / 2.0;
        }
        case Easing::EaseInBack:
            return kC3 * t * t * t - kC1 * t * t;
        case Easing::EaseOutBack: {
            const double u = t - 1.0;
            return 1.0 + kC3 * u * u * u + kC1 * u * u;
        }
        case Easing::EaseInOutBack: {
            // Both halves run on the doubled progress and use the larger overshoot kC2. At t = 0.5
            // the second branch gives (-1 + 2) / 2 = 0.5, so the halves meet.
            if (t < 0.5) {
                const double v = 2.0 * t;
                return v * v * ((kC2 + 1.0) * 2.0 * t - kC2) / 2.0;
            }
            const double v = 2.0 * t - 2.0;
            return (v * v * ((kC2 + 1.0) * v + kC2) + 2.0) / 2.0;
        }
        // The in-curve is the out-curve mirrored: progress reversed, result subtracted from 1.
        case Easing::EaseInBounce:
            return 1.0 - bounce(1.0 - t);
        case Easing::EaseOutBounce:
            return bounce(t);
        case Easing::EaseInOutBounce:
            // Each half squeezes the bounce into half the time and half the height.
            if (t < 0.5) return (1.0 - bounce(1.0 - 2.0 * t)) / 2.0;
            return (1.0 + bounce(2.0 * t - 1.0)) / 2.0;
        case Easing::EaseInElastic:
            return 1.0 - elastic(1.0 - t);
        case Easing::EaseOutElastic:
            return elastic(t);
        case Easing::EaseInOutElastic:
            // Both ends are pinned, since the formulas below give neither 0 at t = 0 nor 1 at t =
            // 1.
            if (t <= 0.0) return 0.0;
            if (t >= 1.0) return 1.0;
            if (t < 0.5)
                return -std::pow(2.0, 20.0 * t - 10.0) * std::sin((20.0 * t - 11.125) * kC5) / 2.0;
            return std::pow(2.0, 10.0 - 20.0 * t) * std::sin((20.0 * t - 11.125) * kC5) / 2.0 + 1.0;
    }
    // Reached for any number outside the enumerators, which then behaves as Linear; easingName
    // shows "Linear" for it too.
    return t;
}

const char* easingName(Easing easing) {
    const int number = static_cast<int>(easing);
    if (number < 1 || number > 31) return "Linear";
    // Enum value 1 is the table's first entry, hence the shift by one.
    return kEasingNames[number - 1];
}

// Non-finite controls, or x controls outside [0, 1], fall back to the clamped input as a linear
// curve. Inputs 0 and 1 are returned unchanged.
double applyCubicBezier(double t, double x1, double y1, double x2, double y2) {
    const double x = clampUnit(t);
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
        return x;
    }
    if (x <= 0.0 || x >= 1.0) return x;
    if (x1 < 0.0 || x1 > 1.0 || x2 < 0.0 || x2 > 1.0) return x;

    double s = 0.0;
    // With both x controls at 0 the x polynomial reduces to s^3, so the cube root solves it
    // exactly.
    if (x1 == 0.0 && x2 == 0.0) {
        s = std::cbrt(x);  // X(s) = s^3
    } else if (x1 == 1.0 && x2 == 1.0) {
        // Solves 1 - (1 - s)^3 = x as s = 1 - (1 - x)^(1/3), using log1p and expm1 to keep
        // precision near the ends.
        s = -std::expm1(std::log1p(-x) / 3.0);  // X(s) = 1 - (1 - s)^3
    } else {
        // X is monotonic for x1, x2 in [0, 1]; halve until the interval cannot shrink further.
        double lo = 0.0;
        double hi = 1.0;
        // The loop stops early when the midpoint equals an end (the interval cannot shrink in
        // doubles) or when x is hit exactly. With x1 = x2 = 0.5 and x = 0.5, the first midpoint
        // 0.5 gives 1.5 * 0.25 + 0.125 = 0.5 and stops at once.
        for (int i = 0; i < 1100; ++i) {
            const double mid = lo + (hi - lo) * 0.5;
            s = mid;
            if (mid == lo || mid == hi) break;
            const double xm = bezierAxis(mid, x1, x2);
            if (xm == x) break;
            if (xm < x) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
    }
    // y1 and y2 are not restricted, so the result may leave [0, 1].
    return bezierAxis(s, y1, y2);
}

}  // namespace ql
