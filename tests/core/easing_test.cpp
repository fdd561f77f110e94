/*
 * Tests applyEasing over the 32 Easing values, their names, and applyCubicBezier. Each curve must
 * give its pinned values and run from 0 to 1, except Ease. Every curve clamps the fraction to [0,
 * 1] with NaN taken as 0, and numbers outside the enum act as Linear. The Bezier tests derive x
 * from a chosen curve parameter with an independent formula and expect the matching y back.
 */
#include "ql/easing.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

using ql::Easing;

// One pinned value: the curve, the fraction, the expected result and how far the result may stray.
struct Case {
    Easing easing;
    double t;
    double expected;
    double tolerance;  // 0: must match to the last digit
};

// Mid values derived by hand from the closed forms (sin 45 deg, sin 130 deg, bounce arcs
// through 1/22 and 1/55 ...), plus the values pinned to the last digit.
const Case kCases[] = {
    {Easing::Linear, 0.3, 0.3, 0.0},
    {Easing::Ease, 0.0, 0.0, 0.0},
    {Easing::Ease, 0.5, 0.80240335906, 5e-12},
    {Easing::Ease, 1.0, 0.9999999999999905, 0.0},
    {Easing::EaseInSine, 0.5, 0.2928932188134524, 1e-15},
    {Easing::EaseOutSine, 0.5, 0.7071067811865476, 1e-15},
    {Easing::EaseInOutSine, 0.25, 0.1464466094067262, 1e-15},
    {Easing::EaseInOutSine, 0.5, 0.5, 1e-15},
    {Easing::EaseInQuad, 0.5, 0.25, 0.0},
    {Easing::EaseOutQuad, 0.5, 0.75, 0.0},
    {Easing::EaseInOutQuad, 0.25, 0.125, 0.0},
    {Easing::EaseInOutQuad, 0.75, 0.875, 0.0},
    {Easing::EaseInCubic, 0.5, 0.125, 0.0},
    {Easing::EaseOutCubic, 0.5, 0.875, 0.0},
    {Easing::EaseInOutCubic, 0.25, 0.0625, 0.0},
    {Easing::EaseInOutCubic, 0.75, 0.9375, 0.0},
    {Easing::EaseInQuart, 0.5, 0.0625, 0.0},
    {Easing::EaseOutQuart, 0.5, 0.9375, 0.0},
    {Easing::EaseInOutQuart, 0.25, 0.03125, 0.0},
    {Easing::EaseInOutQuart, 0.75, 0.96875, 0.0},
    {Easing::EaseInQuint, 0.5, 0.03125, 0.0},
    {Easing::EaseOutQuint, 0.5, 0.96875, 0.0},
    {Easing::EaseInOutQuint, 0.25, 0.015625, 0.0},
    {Easing::EaseInOutQuint, 0.75, 0.984375, 0.0},
    {Easing::EaseInExpo, 0.5, 0.03125, 0.0},
    {Easing::EaseOutExpo, 0.5, 0.96875, 0.0},
    {Easing::EaseInOutExpo, 0.25, 0.015625, 0.0},
    {Easing::EaseInOutExpo, 0.75, 0.984375, 0.0},
    {Easing::EaseInCirc, 0.6, 0.2, 1e-15},
    {Easing::EaseOutCirc, 0.4, 0.8, 1e-15},
    {Easing::EaseInOutCirc, 0.25, 0.0669872981077807, 1e-15},
    {Easing::EaseInOutCirc, 0.75, 0.9330127018922193, 1e-15},
    {Easing::EaseInBack, 0.5, -0.0876975, 1e-15},
    {Easing::EaseOutBack, 0.5, 1.0876975, 1e-15},
    {Easing::EaseInOutBack, 0.25, -0.09968184375, 1e-15},
    {Easing::EaseInOutBack, 0.75, 1.09968184375, 1e-15},
    {Easing::EaseOutBounce, 0.2, 0.3025, 1e-15},
    {Easing::EaseOutBounce, 0.5, 0.765625, 1e-15},
    {Easing::EaseOutBounce, 0.8, 0.94, 1e-15},
    {Easing::EaseOutBounce, 0.95, 0.98453125, 1e-15},
    {Easing::EaseInBounce, 0.5, 0.234375, 1e-15},
    {Easing::EaseInOutBounce, 0.25, 0.1171875, 1e-15},
    {Easing::EaseInOutBounce, 0.75, 0.8828125, 1e-15},
    {Easing::EaseInElastic, 0.0, 0.0, 0.0},
    {Easing::EaseInElastic, 1.0, 1.0, 0.0},
    {Easing::EaseInElastic, 0.5, -0.015625, 1e-15},
    {Easing::EaseOutElastic, 0.5, 1.015625, 1e-15},
    {Easing::EaseInOutElastic, 0.25, 0.011969444423734031, 1e-15},
    {Easing::EaseInOutElastic, 0.5, 0.5, 1e-15},
    {Easing::EaseInOutElastic, 0.75, 0.988030555576266, 1e-15},
};

// A tolerance of 0 demands exact equality. It is used for short binary fractions such as 0.125 and
// for Ease at 1.
TEST(Easing, CurvesGiveTheirValues) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(ql::easingName(c.easing)) + " at " + std::to_string(c.t));
        const double got = ql::applyEasing(c.easing, c.t);
        if (c.tolerance == 0.0) {
            EXPECT_EQ(got, c.expected);
        } else {
            EXPECT_NEAR(got, c.expected, c.tolerance);
        }
    }
}

TEST(Easing, EveryCurveButEaseRunsFromZeroToOne) {
    // The enum values are 0 to 31 in the order of the names test, so the loop casts each index.
    for (int i = 0; i < 32; ++i) {
        const auto easing = static_cast<Easing>(i);
        if (easing == Easing::Ease) continue;  // its bisection never reaches s = 1
        SCOPED_TRACE(ql::easingName(easing));
        EXPECT_NEAR(ql::applyEasing(easing, 0.0), 0.0, 1e-15);
        EXPECT_NEAR(ql::applyEasing(easing, 1.0), 1.0, 1e-15);
    }
}

TEST(Easing, ClampsTheFraction) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 32; ++i) {
        const auto easing = static_cast<Easing>(i);
        SCOPED_TRACE(ql::easingName(easing));
        // Above 1 behaves as 1, while below 0 and NaN behave as 0. Comparing with each curve's own
        // end values, not with 0 and 1, keeps Ease in this test.
        EXPECT_EQ(ql::applyEasing(easing, 1.5), ql::applyEasing(easing, 1.0));
        EXPECT_EQ(ql::applyEasing(easing, -0.2), ql::applyEasing(easing, 0.0));
        EXPECT_EQ(ql::applyEasing(easing, nan), ql::applyEasing(easing, 0.0));
    }
}

TEST(Easing, UnknownNumbersAreLinear) {
    // Numbers outside the enum fall back to Linear but keep the clamping: 1.5 gives 1 and NaN
    // gives 0.
    EXPECT_EQ(ql::applyEasing(static_cast<Easing>(32), 0.3), 0.3);
    EXPECT_EQ(ql::applyEasing(static_cast<Easing>(-1), 0.7), 0.7);
    EXPECT_EQ(ql::applyEasing(static_cast<Easing>(40), 1.5), 1.0);
    EXPECT_EQ(ql::applyEasing(static_cast<Easing>(1000), std::nan("")), 0.0);
}

TEST(Easing, NamesInChoiceOrder) {
    const char* const expected[32] = {
        "Linear",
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
    for (int i = 0; i < 32; ++i) {
        EXPECT_STREQ(ql::easingName(static_cast<Easing>(i)), expected[i]) << i;
    }
    // Unknown numbers are named Linear too, which matches how they behave.
    EXPECT_STREQ(ql::easingName(static_cast<Easing>(40)), "Linear");
    EXPECT_STREQ(ql::easingName(static_cast<Easing>(-3)), "Linear");
}

// X(s) and Y(s) of a cubic Bezier with end points 0 and 1, written out independently.
double bezier(double s, double p1, double p2) {
    return 3.0 * std::pow(1.0 - s, 2.0) * s * p1 + 3.0 * (1.0 - s) * std::pow(s, 2.0) * p2 +
           std::pow(s, 3.0);
}

TEST(CubicBezier, FindsTheCurveParameterByBisection) {
    // Pick the curve parameter, derive x from it, and expect the matching y back.
    for (double s : {0.05, 0.3, 0.5, 0.77, 0.99}) {
        const double x = bezier(s, 0.1, 0.9);
        // The arguments are x, then x1, y1, x2, y2. Here x uses 0.1 and 0.9 and y uses 0.7 and
        // 0.2, and the solver must recover s closely enough for y to be within 1e-14.
        EXPECT_NEAR(ql::applyCubicBezier(x, 0.1, 0.7, 0.9, 0.2), bezier(s, 0.7, 0.2), 1e-14) << s;
    }
}

TEST(CubicBezier, AgreesWithTheEaseCurve) {
    for (double t : {0.1, 0.25, 0.5, 0.8, 0.95}) {
        // Ease is the curve with control points (0.25, 0.1) and (0.25, 1.0). The two agree to
        // 1e-6, not exactly.
        EXPECT_NEAR(ql::applyCubicBezier(t, 0.25, 0.1, 0.25, 1.0), ql::applyEasing(Easing::Ease, t),
                    1e-6)
            << t;
    }
}

TEST(CubicBezier, SolvesFlatControlPointsInClosedForm) {
    // x1 = x2 = 0: X(s) = s^3.
    EXPECT_NEAR(ql::applyCubicBezier(0.125, 0.0, 0.0, 0.0, 1.0), 0.5, 1e-15);
    // x = 1e-30 makes s its cube root, 1e-10, and y then uses y1 = y2 = 1.
    EXPECT_NEAR(ql::applyCubicBezier(1e-30, 0.0, 1.0, 0.0, 1.0), bezier(1e-10, 1.0, 1.0), 1e-24);
    // x1 = x2 = 1: X(s) = 1 - (1 - s)^3.
    EXPECT_NEAR(ql::applyCubicBezier(0.875, 1.0, 0.0, 1.0, 1.0), 0.5, 1e-15);
    // x = 1 - 1e-12 means (1 - s)^3 = 1e-12, so 1 - s = 1e-4.
    EXPECT_NEAR(ql::applyCubicBezier(1.0 - 1e-12, 1.0, 0.0, 1.0, 1.0), bezier(1.0 - 1e-4, 0.0, 1.0),
                1e-12);
}

TEST(CubicBezier, ReturnsTheClampedFractionWhenItCannotSolve) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // x control points outside [0, 1], here 1.5 and -0.1, or a non-finite y control point make the
    // curve unsolvable, and the fraction comes back unchanged.
    EXPECT_EQ(ql::applyCubicBezier(0.3, 0.5, 0.0, 1.5, 1.0), 0.3);
    EXPECT_EQ(ql::applyCubicBezier(0.3, -0.1, 0.0, 0.5, 1.0), 0.3);
    EXPECT_EQ(ql::applyCubicBezier(0.3, 0.25, nan, 0.25, 1.0), 0.3);
    EXPECT_EQ(ql::applyCubicBezier(0.3, 0.25, 0.1, 0.25, inf), 0.3);
    // The fraction itself is still clamped: 1.5 gives 1, and -2 and NaN give 0.
    EXPECT_EQ(ql::applyCubicBezier(1.5, 0.25, 0.1, 0.25, 1.0), 1.0);
    EXPECT_EQ(ql::applyCubicBezier(-2.0, 0.25, 0.1, 0.25, 1.0), 0.0);
    EXPECT_EQ(ql::applyCubicBezier(nan, 0.25, 0.1, 0.25, 1.0), 0.0);
}

}  // namespace
