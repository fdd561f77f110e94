/*
 * Checks orbitCamera, which takes a target, a distance and heading, pitch and roll in degrees, and
 * writes the eye and the up vector through its two output arguments. The tests pin where the eye
 * stands for level and raised views. They cover the up vector when looking straight down, where
 * world z would be parallel to the view, and the clamping of pitch to 90 above and 89 below the
 * horizon. Roll is checked as a pure turn of up about the view direction that leaves the eye in
 * place.
 */
#include "ql3d/frame/orbit_camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ql3d/vec3_ops.hpp"

namespace {

using ql3d::Vec3;

// Compares component by component with an absolute tolerance; callers loosen it to 1e-9 where the
// eye lies hundreds of metres away and rounding grows with the distance.
void expectVec(const Vec3& a, const Vec3& b, double tolerance = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(OrbitCameraTest, EyeStandsBehindTheTargetAlongTheHeading) {
    const Vec3 target{100.0, 200.0, 30.0};
    Vec3 eye;
    Vec3 up;
    ql3d::orbitCamera(target, 1000.0, 0.0, 0.0, 0.0, eye, up);
    // Heading 0 and pitch 0: the eye stands 1000 m south of the target (200 − 1000 = −800) at the
    // same height, and up is world z.
    expectVec(eye, {100.0, -800.0, 30.0}, 1e-9);
    expectVec(up, {0.0, 0.0, 1.0});

    ql3d::orbitCamera(target, 1000.0, 90.0, 30.0, 0.0, eye, up);
    // Heading 90 puts the eye west of the target; pitch 30 raises it by 1000 · sin 30° = 500 to z
    // 530 and shortens the horizontal offset to 1000 · cos 30°.
    expectVec(eye, {100.0 - 1000.0 * std::cos(std::numbers::pi / 6), 200.0, 530.0}, 1e-9);
    // Up leans towards the view direction, east.
    EXPECT_GT(up.x, 0.0);
    EXPECT_NEAR(up.y, 0.0, 1e-12);
}

TEST(OrbitCameraTest, StraightDownKeepsTheHeadingUpOnScreen) {
    Vec3 eye;
    Vec3 up;
    ql3d::orbitCamera({0.0, 0.0, 0.0}, 500.0, 0.0, 90.0, 0.0, eye, up);
    expectVec(eye, {0.0, 0.0, 500.0}, 1e-9);
    // Straight down, world z would be parallel to the view, so the heading (0, north) becomes up
    // on screen: +y.
    expectVec(up, {0.0, 1.0, 0.0});
    ql3d::orbitCamera({0.0, 0.0, 0.0}, 500.0, 90.0, 120.0, 0.0, eye, up);  // clamped to 90
    // Pitch 120 behaves as 90, and heading 90 turns up to east.
    expectVec(up, {1.0, 0.0, 0.0});
    EXPECT_NEAR(eye.z, 500.0, 1e-9);
}

TEST(OrbitCameraTest, PitchBelowTheHorizonStopsShortOfStraightUp) {
    Vec3 eye;
    Vec3 up;
    ql3d::orbitCamera({0.0, 0.0, 0.0}, 100.0, 0.0, -120.0, 0.0, eye, up);
    // Pitch −120 is clamped to −89, so the eye lies 100 · sin 89° below the target and still a
    // little south of it, never straight under it.
    EXPECT_NEAR(eye.z, -100.0 * std::sin(89.0 * std::numbers::pi / 180.0), 1e-9);
    EXPECT_LT(eye.y, 0.0);
}

TEST(OrbitCameraTest, RollTurnsUpAboutTheViewDirection) {
    const Vec3 target{0.0, 0.0, 0.0};
    for (const double roll : {-170.0, -90.0, -12.5, 0.0, 33.0, 90.0, 180.0}) {
        for (const double pitch : {5.0, 45.0, 89.0}) {
            Vec3 eye;
            Vec3 up;
            ql3d::orbitCamera(target, 300.0, 37.0, pitch, roll, eye, up);
            Vec3 plainEye;
            Vec3 plainUp;
            ql3d::orbitCamera(target, 300.0, 37.0, pitch, 0.0, plainEye, plainUp);
            // f is the unit view direction; a correct roll keeps up of unit length and
            // perpendicular to f, and at the roll angle from the unrolled up, so their dot product
            // is cos(roll).
            const Vec3 f = ql3d::normalise(target - eye);
            expectVec(eye, plainEye);
            EXPECT_NEAR(ql3d::length(up), 1.0, 1e-12);
            EXPECT_NEAR(ql3d::dot(up, f), 0.0, 1e-12);
            EXPECT_NEAR(ql3d::dot(up, plainUp), std::cos(roll * std::numbers::pi / 180.0), 1e-12);
        }
    }
    // A quarter roll turns up to the right of the view.
    Vec3 eye;
    Vec3 up;
    ql3d::orbitCamera(target, 300.0, 0.0, 0.0, 90.0, eye, up);
    // Heading 0 looks north, so the right of the view is +x.
    expectVec(up, {1.0, 0.0, 0.0});
}

}  // namespace
