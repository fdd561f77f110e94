#include "camera_pose.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "clamp.hpp"
#include "ql/easing.hpp"
#include "ql3d/frame/camera_guide.hpp"
#include "ql3d/frame/orbit_camera.hpp"
#include "ql3d/route/route_data.hpp"
#include "ql3d/terrain.hpp"
#include "ql3d/user_params.hpp"
#include "ql3d/vec3_ops.hpp"

namespace ql3d {

namespace {

enum CameraMode { kFreeOrbit = 0, kFollow = 1, kTopDown = 2, kCinema = 3 };

constexpr double kMaxDistance = 64000.0;

double eased(std::int32_t easing, double t) {
    const auto curve = static_cast<ql::Easing>(std::clamp(easing, 0, 31));
    return clampHiLo(ql::applyEasing(curve, clampHiLo(t, 0.0, 1.0)), 0.0, 1.0);
}

// Quintic smoothstep: zero speed and acceleration at both ends.
double smoother(double t) {
    return t * t * t * (t * (6.0 * t - 15.0) + 10.0);
}

// The point a look-ahead length a ahead of the head, which slows into the route's end with zero
// slope instead of stopping there abruptly.
double lookAheadPoint(double length, double head, double a) {
    const double remaining = std::max(length - head, 0.0);
    if (a > 1e-9 && remaining < 2.0 * a) return length - remaining * remaining / (4.0 * a);
    return std::min(head + a, length);
}

// Compass bearing of the journey: first to last point, or along the longer side of the bounding
// box when the route ends about where it starts.
double routeBearing(const RouteData& route) {
    const Vec3& first = route.points.front();
    const Vec3& last = route.points.back();
    const double dx = last.x - first.x;
    const double dy = last.y - first.y;
    if (std::hypot(dx, dy) > 0.05 * route.length) return degrees(std::atan2(dx, dy));
    return route.maxX - route.minX > route.maxY - route.minY ? 90.0 : 0.0;
}

Vec3 lerp(const Vec3& a, const Vec3& b, double t) {
    return a + (b - a) * t;
}
double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// The pose's distance, or more where the route head would leave the inner 72 % of the image: a
// soft maximum of the two, so the camera pulls back without a kink.
double keepHeadInFrame(const CameraPose& pose, double roll, const CameraInputs& in) {
    Vec3 eye;
    Vec3 up;
    orbitCamera(pose.target, 1.0, pose.heading, pose.pitch, roll, eye, up);
    const Vec3 f = normalise(pose.target - eye);
    const Vec3 r = normalise(cross(f, up));
    const Vec3 q = in.headPosition - pose.target;
    const double depth = dot(f, q);
    const double t = 0.72 * std::tan(in.fov / 2.0);
    const double need = std::max(
        {std::fabs(dot(r, q)) / (in.aspect * t) - depth, std::fabs(dot(up, q)) / t - depth, 1.0});
    const double db = pose.distance;
    return (std::hypot(db - need, 0.04 * db) + db + need) / 2.0;
}

}  // namespace

double groundHeight(const Terrain& terrain, double x, double y) {
    return terrain.flat ? terrain.minHeight : terrain.heightOnMesh(x, y);
}

CameraPose cameraPose(const UserParams& u, const CameraInputs& in) {
    double d = 1000.0 * std::exp2(-u.camZoom);
    if (u.camZoom > 12.0) d = 0.244140625;
    if (u.camZoom < -6.0) d = kMaxDistance;
    const double pitch = clampHiLo(u.camPitch, 5.0, 90.0);
    const double ex = in.exaggeration;

    CameraPose pose;
    pose.target = {u.camEast, u.camNorth,
                   ex * groundHeight(*in.terrain, u.camEast, u.camNorth) + u.camTargetHeight};
    pose.heading = u.camHeading;
    pose.pitch = pitch;
    pose.distance = d;

    std::int32_t mode = u.cameraMode;
    if ((mode == kFollow || mode == kCinema) && !in.route) mode = kFreeOrbit;
    if (mode == kTopDown) {
        pose.pitch = 90.0 + (pitch - 90.0) * eased(u.camRevealEasing, u.camReveal);
    }
    if (mode != kFollow && mode != kCinema) return pose;

    const RouteData& route = *in.route;
    const double length = route.length;
    const double tanHalf = std::tan(in.fov / 2.0);

    // Speed zoom: pull back when the head would cross half the image in under a second.
    const double s = mode == kFollow ? u.camSpeedZoom : std::max(u.camSpeedZoom, 0.8);
    const double v = std::isfinite(u.routeHeadSpeed) ? u.routeHeadSpeed : 0.0;
    if (s > 0.0 && v > 0.0) {
        const double w = v / (in.aspect * tanHalf);
        if (w > d) d = d * std::pow(w / d, std::min(s, 1.0));
        d = std::min(d, kMaxDistance);
    }

    const double k = mode == kFollow ? 1.5 : 2.5;
    const double window =
        std::min(1.2 * d, std::max({0.5 * std::max(u.camSmoothing, 0.0), 0.65 * d, 0.5 * k * v}));
    const double a = d * clampHiLo(u.camLookAhead, 0.0, 1.0);
    const double head = in.headDistance;

    if (mode == kFollow) {
        const auto g1 = cameraGuide(route, lookAheadPoint(length, head, a), window, ex);
        const auto g2 = cameraGuide(route, lookAheadPoint(length, head, a / 2.0), window);
        pose.target = {g1[0], g1[1], g1[2] + u.camTargetHeight};
        pose.heading = g2[3] + u.camHeading;
        pose.pitch = pitch;
        pose.distance = d;
    } else {
        // Cinema: an overview of the whole route, the journey behind the head, and an arc
        // around the destination, blended by the progress.
        const double p = clampHiLo(head / length, 0.0, 1.0);
        const double wi = 1.0 - smoother(clampHiLo(p / 0.22, 0.0, 1.0));
        const double wa = smoother(clampHiLo((p - 0.8) / 0.2, 0.0, 1.0));
        const double b = routeBearing(route) + u.camHeading;

        const auto g3 = cameraGuide(route, lookAheadPoint(length, head, a),
                                    std::max(0.08 * length, window), ex);
        const Vec3 guide{g3[0], g3[1], g3[2] + u.camTargetHeight};

        const double cx = (route.minX + route.maxX) / 2.0;
        const double cy = (route.minY + route.maxY) / 2.0;
        const Vec3 overview{cx, cy, ex * groundHeight(*in.terrain, cx, cy)};
        const double extent = std::max({route.maxX - route.minX, route.maxY - route.minY, 200.0});
        const double overviewDistance = std::max(0.62 * extent / tanHalf, 1.5 * d);
        const double overviewPitch = std::max(pitch, 58.0);
        const double overviewHeading = b - 12.0;

        const double journeyHeading = b - 12.0 + 30.0 * smoother(p);

        const Vec3 last = route.drawnAt(length, ex);
        const Vec3 arrival{last.x, last.y, last.z + u.camTargetHeight};
        const double arrivalPitch = std::min(pitch + 8.0, 80.0);
        const double arrivalHeading = b + 18.0 + 32.0 * wa;

        pose.target = lerp(lerp(guide, overview, wi), arrival, wa);
        pose.heading = lerp(lerp(journeyHeading, overviewHeading, wi), arrivalHeading, wa);
        pose.pitch = lerp(lerp(pitch, overviewPitch, wi), arrivalPitch, wa);
        pose.distance =
            std::exp((1.0 - wa) * ((1.0 - wi) * std::log(d) + wi * std::log(overviewDistance)) +
                     wa * std::log(0.85 * d));
    }

    pose.distance = keepHeadInFrame(pose, u.camRoll, in);
    return pose;
}

}  // namespace ql3d
