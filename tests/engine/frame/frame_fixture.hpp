#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/scene/scene_fixture.hpp"
#include "ql3d/frame/frame_settings.hpp"
#include "ql3d/route/route_data.hpp"
#include "ql3d/vec3_ops.hpp"

// Helpers for the frame tests: routes made in local metres and what a frame shows of a point.
namespace frametest {

inline double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}
inline double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

// A line through the points with the named stations at the given positions (the first and the
// last station sit at the route's ends).
inline std::shared_ptr<const ql3d::RouteData> route(std::vector<ql3d::Vec3> points,
                                                    std::vector<std::string> names = {},
                                                    std::vector<ql3d::P2> positions = {}) {
    return ql3d::RouteData::fromLocal(std::move(points), std::move(names), positions);
}

// A flat package 8 km across at 0 m, built on first use.
inline const ql3d::Scene3D& flatScene() {
    static const std::shared_ptr<const ql3d::Scene3D> scene =
        scenetest::TestPackage(4000, 4000).build();
    return *scene;
}

// Normalised device coordinates (x, y, depth) of a point, and its clip w.
struct Projected {
    double x = 0.0;
    double y = 0.0;
    double depth = 0.0;
    double w = 0.0;
};

inline Projected project(const ql3d::FrameSettings& f, const ql3d::Vec3& p) {
    const std::array<double, 4> c = ql3d::transformPoint(f.viewProj, p);
    return {c[0] / c[3], c[1] / c[3], c[2] / c[3], c[3]};
}

// The compass heading and the pitch (degrees) of the camera's line of sight.
inline double viewHeading(const ql3d::FrameSettings& f) {
    return degrees(std::atan2(f.target.x - f.eye.x, f.target.y - f.eye.y));
}
inline double viewPitch(const ql3d::FrameSettings& f) {
    const ql3d::Vec3 d = f.eye - f.target;
    return degrees(std::asin(d.z / ql3d::length(d)));
}

}  // namespace frametest
