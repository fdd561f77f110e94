#include "ql3d/frame/motion_plan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <algorithm>

#include "ql3d/frame/frame_settings.hpp"

namespace {

// A centre frame whose visible ground is exactly 1000 m wide.
ql3d::FrameSettings centreFrame() {
    ql3d::FrameSettings f;
    f.distance = 500.0;
    f.fov = std::numbers::pi / 2.0;
    return f;
}

TEST(MotionPlanTest, NoSpeedOrOneSampleKeepsTheShutter) {
    const ql3d::FrameSettings f = centreFrame();
    for (const auto& [speed, n] : {std::pair{0.0, 8}, std::pair{100.0, 1}, std::pair{100.0, 0}}) {
        const ql3d::MotionPlan p = ql3d::motionPlan(0.5, n, 1.0, speed, 25.0, f, 64);
        EXPECT_DOUBLE_EQ(p.shutter, 0.5);
        EXPECT_EQ(p.samples, std::max(n, 1));
        EXPECT_EQ(p.screenSpeed, 0.0);
    }
    const ql3d::MotionPlan clamped = ql3d::motionPlan(3.0, 4, 1.0, 0.0, 25.0, f, 64);
    EXPECT_DOUBLE_EQ(clamped.shutter, 1.0);
    EXPECT_EQ(clamped.samples, 4);
    const ql3d::MotionPlan closed = ql3d::motionPlan(-1.0, 4, 1.0, 500.0, 25.0, f, 64);
    EXPECT_DOUBLE_EQ(closed.shutter, 0.0);
    EXPECT_EQ(closed.samples, 4);
}

TEST(MotionPlanTest, NonFiniteSpeedCountsAsStill) {
    const ql3d::FrameSettings f = centreFrame();
    for (const double speed : {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()}) {
        const ql3d::MotionPlan p = ql3d::motionPlan(0.5, 8, 1.0, speed, 25.0, f, 64);
        EXPECT_DOUBLE_EQ(p.shutter, 0.5);
        EXPECT_EQ(p.samples, 8);
        EXPECT_EQ(p.screenSpeed, 0.0);
    }
}

TEST(MotionPlanTest, ScreenSpeedIsTheHeadsTravelOverTheGroundWidth) {
    // 250 m/s at 25 fps: 10 m per frame over 1000 m of ground.
    const ql3d::MotionPlan p = ql3d::motionPlan(0.5, 4, 0.0, 250.0, 25.0, centreFrame(), 64);
    EXPECT_NEAR(p.screenSpeed, 0.01, 1e-12);
    EXPECT_DOUBLE_EQ(p.shutter, 0.5);
    EXPECT_EQ(p.samples, 4);
}

struct BoostCase {
    double speed;     // metres per second at 25 fps over 1000 m of ground
    double boost;
    double shutter;
    int n;
    int maxSamples;
    double expectedShutter;
    int expectedSamples;
};

class MotionPlanBoostTest : public testing::TestWithParam<BoostCase> {};

TEST_P(MotionPlanBoostTest, FastHeadsLengthenTheShutter) {
    const BoostCase c = GetParam();
    const ql3d::MotionPlan p =
        ql3d::motionPlan(c.shutter, c.n, c.boost, c.speed, 25.0, centreFrame(), c.maxSamples);
    EXPECT_NEAR(p.shutter, c.expectedShutter, 1e-12);
    EXPECT_EQ(p.samples, c.expectedSamples);
}

// m = speed / 25000; t = (m - 0.02) / 0.23; factor 1 + 4 b t^2 (3 - 2t).
INSTANTIATE_TEST_SUITE_P(
    Cases, MotionPlanBoostTest,
    testing::Values(
        // Slow: below 2 % of the ground per frame nothing changes.
        BoostCase{250.0, 1.0, 0.5, 4, 64, 0.5, 4},
        // Fast (m = 0.25, t = 1): five times the shutter, capped at two frames.
        BoostCase{6250.0, 1.0, 0.25, 4, 64, 1.25, 20}, BoostCase{6250.0, 1.0, 0.5, 4, 64, 2.0, 16},
        // Half the boost: three times.
        BoostCase{6250.0, 0.5, 0.25, 4, 64, 0.75, 12},
        // The maximum caps the added sub-frames; more than asked is never taken away.
        BoostCase{6250.0, 1.0, 0.25, 4, 10, 1.25, 10}, BoostCase{6250.0, 1.0, 0.25, 40, 10, 1.25, 40},
        // Half way (m = 0.135, t = 0.5): factor 1 + 4 * 0.5 = 3.
        BoostCase{3375.0, 1.0, 0.25, 4, 64, 0.75, 12}));

TEST(MotionPlanTest, ExactFactorsAskForNoExtraSubFrame) {
    // Shutter angles in whole degrees with no lengthening need exactly the asked count.
    const ql3d::FrameSettings f = centreFrame();
    for (int degrees = 1; degrees <= 360; ++degrees) {
        for (const int n : {2, 3, 5, 7, 16}) {
            const ql3d::MotionPlan p = ql3d::motionPlan(degrees / 360.0, n, 1.0, 25.0, 25.0, f, 64);
            EXPECT_EQ(p.samples, n) << degrees << " " << n;
            EXPECT_DOUBLE_EQ(p.shutter, degrees / 360.0);
        }
    }
    // Twice the shutter from the cap: 0.8 -> 2.0 is 2.5 times, so 4 samples become 10.
    const ql3d::MotionPlan capped = ql3d::motionPlan(0.8, 4, 1.0, 6250.0, 25.0, f, 64);
    EXPECT_DOUBLE_EQ(capped.shutter, 2.0);
    EXPECT_EQ(capped.samples, 10);
}

}  // namespace
