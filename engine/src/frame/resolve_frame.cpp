/*
 * Resolves the user parameters, scene and route into one frame's settings: size and look, layers,
 * route head and style, the camera with its ground clearance, view and reverse-depth projection,
 * then labels and head directions projected through viewProj, the sun, and shading. The camera is
 * resolved first because later steps read viewProj and the distance. Without a package a shared
 * empty terrain and zero half extents are used.
 */
#include "ql3d/frame/resolve_frame.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "camera_pose.hpp"
#include "clamp.hpp"
#include "ql3d/frame/look_at.hpp"
#include "ql3d/frame/orbit_camera.hpp"
#include "ql3d/frame/route_head.hpp"
#include "ql3d/frame/sun_direction.hpp"
#include "ql3d/labels/label_text.hpp"
#include "ql3d/looks/colour_conversion.hpp"
#include "ql3d/looks/look.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/route/route_data.hpp"
#include "ql3d/scene3d.hpp"
#include "ql3d/user_params.hpp"
#include "ql3d/vec3_ops.hpp"

namespace ql3d {

namespace {

// Far clip distance in metres, fixed, while the near plane scales with the camera distance.
constexpr double kFarPlane = 250000.0;
// The sun never lights the map from lower than this, so twilight keeps some modelling.
constexpr double kLowestSun = 4.0;

// Like clampHiLo, but NaN or infinity gives the separate fallback instead of lo: a NaN
// vignetteRadius gives 0.5, not 0.05.
double clampOr(double v, double lo, double hi, double notFinite) {
    return std::isfinite(v) ? clampHiLo(v, lo, hi) : notFinite;
}

// 0 up to t = 0, 1 from t = 1 on, with zero slope at both ends.
double smoothstep(double t) {
    t = clampHiLo(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The route's point at distance s as drawn, lifted a metre off the ground.
Vec3 drawnPoint(const RouteData& route, double s, double exaggeration) {
    Vec3 p = route.drawnAt(s, exaggeration);
    p.z += 1.0;
    return p;
}

// Reverse depth: 1 at the near plane, 0 at the far plane, for the precision far away.
Mat4 projectionMatrix(double fov, double aspect, double n, double f) {
    const double g = 1.0 / std::tan(fov / 2.0);
    Mat4 p;
    p.m.fill(0.0);
    p.at(0, 0) = g / aspect;
    p.at(1, 1) = g;
    // For a view depth d (z = -d) this gives z/w = n(f - d) / (d(f - n)), which is 1 at d = n and
    // 0 at d = f.
    p.at(2, 2) = n / (f - n);
    p.at(2, 3) = n * f / (f - n);
    p.at(3, 2) = -1.0;
    return p;
}

// The first four values hold right scaled by aspect times tan(fov/2), the next up scaled by
// tan(fov/2), then zeros, then forward with 1; at unit distance along forward the scaled vectors
// reach the frustum's edges.
Mat4 skyRayMatrix(const CameraBasis& b, double fov, double aspect) {
    const double t = std::tan(fov / 2.0);
    Mat4 s;
    s.m.fill(0.0);
    const Vec3 right = b.right * (aspect * t);
    const Vec3 up = b.up * t;
    s.m = {right.x, right.y, right.z, 0.0, up.x,        up.y,        up.z,        0.0,  //
           0.0,     0.0,     0.0,     0.0, b.forward.x, b.forward.y, b.forward.z, 1.0};
    return s;
}

// The station labels in view, fading in as the head approaches each station after the first
// and out as the station leaves the picture.
void placeLabels(const UserParams& u, const RouteData& route, FrameSettings& fs) {
    const double len = route.length;
    const std::vector<LabelText> texts = labelTexts(route.stationNames, u.labelTexts);
    // The fade is 4 % of the route but at least 25 m: on a 2 km route it is 80 m.
    const double fade = std::max(0.04 * len, 25.0);
    const size_t count = std::min(texts.size(), route.stationDistances.size());
    for (size_t i = 0; i < count; ++i) {
        const double s = clampHiLo(route.stationDistances[i], 0.0, len);
        double alpha = 1.0;
        if (i > 0 && u.labelReveal) {
            // Alpha rises from 0 one fade length before the station to 1 at it: with fade 80 and
            // the station at 500, a head at 460 gives smoothstep(0.5) = 0.5.
            alpha = smoothstep((fs.headDistance - (s - fade)) / fade);
        }
        if (alpha <= 0.002 || (texts[i].title.empty() && texts[i].subtitle.empty())) continue;
        const auto clip = transformPoint(fs.viewProj, drawnPoint(route, s, fs.terrainExaggeration));
        // A w not above zero rejects points behind the camera, and NaN, where dividing by w would
        // misplace them.
        if (!(clip[3] > 0.0)) continue;
        const double x = clip[0] / clip[3];
        const double y = clip[1] / clip[3];
        // A little beyond the edge still counts: the label card reaches into the image.
        if (!(std::fabs(x) <= 1.6) || !(std::fabs(y) <= 1.6)) continue;
        // The card is held inside the picture, so it fades as its station leaves, and is
        // transparent by the cut-off instead of vanishing there.
        const double edge = 1.0 - smoothstep((std::max(std::fabs(x), std::fabs(y)) - 1.2) / 0.4);
        // In the larger coordinate, edge is 1 up to 1.2, 0.5 at 1.4 and 0 at 1.6; the flag is true
        // only for the last text, never for the first.
        fs.labels.push_back({texts[i], x, y, alpha * edge, i > 0 && i + 1 == texts.size(), i});
    }
}

// The direction of travel at the head: in the world over 30 m, on screen over 8 m.
void headDirections(const RouteData& route, FrameSettings& fs) {
    const double len = route.length;
    const double ex = fs.terrainExaggeration;
    const double h = fs.headDistance;

    // The 30 m window is centred on the head but clamped into the route: a head at 5 m on a 100 m
    // route gives 0 to 30, and a route shorter than 30 m is spanned whole.
    const double wa = clampHiLo(h - 15.0, 0.0, std::max(len - 30.0, 0.0));
    const Vec3 d = route.drawnAt(std::min(wa + 30.0, len), ex) - route.drawnAt(wa, ex);
    if (length(d) > 1e-6) fs.headDirection = normalise(d);

    const double sa = clampHiLo(h - 4.0, 0.0, std::max(len - 8.0, 0.0));
    const auto a = transformPoint(fs.viewProj, drawnPoint(route, sa, ex));
    const auto b = transformPoint(fs.viewProj, drawnPoint(route, std::min(sa + 8.0, len), ex));
    // If either end is behind the camera, headScreenDir is left unset, as the perspective division
    // gives no screen position.
    if (!(a[3] > 0.0) || !(b[3] > 0.0)) return;
    // NDC differences are scaled by half the pixel size, so the direction is in pixels and holds
    // for non-square images.
    const double dx = (b[0] / b[3] - a[0] / a[3]) * fs.width / 2.0;
    const double dy = (b[1] / b[3] - a[1] / a[3]) * fs.height / 2.0;
    const double l = std::hypot(dx, dy);
    if (l > 1e-6) fs.headScreenDir = {dx / l, dy / l};
}

void resolveSun(const UserParams& u, const Package3D* package, const Look& look,
                FrameSettings& fs) {
    double el = 0.0;
    double az = 0.0;
    Vec3 dir;
    // Mode 1 takes the angles as set, elevation limited to -10..90; any other mode computes them
    // from the date and clock time at the package's reference longitude and latitude, 0 and 0
    // without a package.
    if (u.sunMode == 1) {
        el = clampHiLo(u.sunElevation, -10.0, 90.0);
        az = u.sunAzimuth;
        dir = sunFromAngles(az, el);
    } else {
        const double lon = package ? package->frame.lon0 : 0.0;
        const double lat = package ? package->frame.lat0 : 0.0;
        // The date of the animation, not of the render: always the same year.
        dir = sunFromDate(2026, std::clamp(u.sunMonth, 1, 12), std::clamp(u.sunDay, 1, 31),
                          u.sunTime, u.sunUtcOffset, lon, lat, &el, &az);
    }
    fs.sunStrength = look.sunStrength;
    // Below 4° the sun is held at 4° in its azimuth and weakened linearly: elevation 4 keeps full
    // strength, -2 gives 0.5, and from -6.2 down the floor of 0.15 holds.
    if (el < kLowestSun) {
        fs.sunStrength *= clampHiLo((el + 8.0) / 12.0, 0.15, 1.0);
        dir = sunFromAngles(az, kLowestSun);
        el = kLowestSun;
    }
    fs.sunDir = dir;
    fs.sunElevation = el;
    fs.sunAzimuth = az;
}

}  // namespace

FrameSettings resolveFrame(const UserParams& u, const Scene3D& scene, const RouteData* route,
                           std::int32_t width, std::int32_t height) {
    FrameSettings fs;
    const Package3D* package = scene.package.get();
    static const Terrain kNoTerrain;
    const Terrain& terrain = package ? package->terrain : kNoTerrain;
    const double halfX = package ? package->halfX : 0.0;
    const double halfY = package ? package->halfY : 0.0;

    // Size and look.
    fs.width = std::max(width, 1);
    fs.height = std::max(height, 1);
    fs.final = u.quality == 1;
    fs.look = std::clamp(u.look, 0, kLookCount - 1);
    fs.vignetteStrength = clampOr(u.vignetteStrength, 0.0, 1.0, 0.0);
    fs.vignetteRadius = clampOr(u.vignetteRadius, 0.05, 1.5, 0.5);
    fs.vignetteSoftness = clampOr(u.vignetteSoftness, 0.01, 1.5, 0.5);
    const Look& look = lookFor(fs.look);

    // Layers.
    fs.terrainExaggeration = u.terrainShow ? clampHiLo(u.terrainExaggeration, 0.0, 10.0) : 0.0;
    fs.buildingHeightScale = clampHiLo(u.buildingHeightScale, 0.0, 5.0);
    fs.roadWidth = clampHiLo(u.roadWidth, 0.1, 5.0);
    fs.terrainShow = u.terrainShow;
    fs.buildingsShow = u.buildingsShow;
    fs.roadsShow = u.roadsShow;
    fs.waterShow = u.waterShow;
    fs.parksShow = u.parksShow;
    fs.treesShow = u.treesShow;
    fs.buildingProvenance = u.buildingProvenance;
    fs.halfExtent = {halfX, halfY};
    const double ex = fs.terrainExaggeration;

    // Route.
    const bool hasRoute = route && route->length > 0.0 && !route->points.empty();
    fs.routeShown = hasRoute && u.routeShow;
    fs.headDistance = routeHeadDistance(u, route);
    if (hasRoute) {
        fs.headPosition = drawnPoint(*route, fs.headDistance, ex);
        fs.pinPosition = drawnPoint(*route, route->length, ex);
    }

    // Route style.
    fs.routeWidth = clampHiLo(u.routeWidth, 1.0, 60.0);
    fs.routeColour = linear(u.routeCustomColour ? u.routeColour : look.route);
    fs.casingColour = linear(look.routeCasing);
    fs.pinColour = linear(u.pinCustomColour ? u.pinColour : look.pin);
    fs.headColour = fs.routeColour;
    fs.routeCasing = u.routeCasing;
    fs.routeXray = u.routeXray;
    fs.routeDot = u.routeDot && fs.routeShown;
    fs.routePin = u.routePin && fs.routeShown;
    fs.routeSymbol = std::clamp(u.routeSymbol, 0, 4);
    fs.symbolSize = clampHiLo(u.symbolSize, 4.0, 80.0);
    fs.routeGlow = look.routeGlow;

    // Camera.
    const double aspect = static_cast<double>(fs.width) / static_cast<double>(fs.height);
    fs.fov = u.camFov < 5.0 ? radians(5.0) : radians(std::min(u.camFov, 120.0));
    CameraInputs in;
    in.terrain = &terrain;
    // The header requires a null route unless it has a length; the follow and cinema modes then
    // fall back to free orbit.
    in.route = hasRoute ? route : nullptr;
    in.exaggeration = ex;
    in.aspect = aspect;
    in.fov = fs.fov;
    in.headDistance = fs.headDistance;
    in.headPosition = fs.headPosition;
    const CameraPose pose = cameraPose(u, in);
    // The distance is stored before the eye is lifted, so the near plane, shadow extent and fog
    // use the pose's distance.
    fs.distance = pose.distance;

    Vec3 eye;
    Vec3 up;
    orbitCamera(pose.target, fs.distance, pose.heading, pose.pitch, u.camRoll, eye, up);

    // Keep the eye above the ground nearby and above the roofs.
    double floor =
        ex * (terrain.flat ? terrain.minHeight : terrain.maxAround(eye.x, eye.y, 30.0)) + 20.0;
    if (fs.buildingsShow) {
        floor = std::max(floor, scene.cameraFloor(eye.x, eye.y, ex, fs.buildingHeightScale));
    }
    eye.z = std::max(eye.z, floor);
    fs.eye = eye;
    fs.target = pose.target;

    // The near plane is 0.2 % of the distance, held within 0.2 to 50 m: distance 1000 gives 2 m.
    fs.nearPlane = clampHiLo(fs.distance * 0.002, 0.2, 50.0);
    fs.farPlane = kFarPlane;
    const CameraBasis basis = cameraBasis(eye, pose.target, up);
    fs.view = lookAt(basis, eye);
    fs.projection = projectionMatrix(fs.fov, aspect, fs.nearPlane, fs.farPlane);
    // placeLabels and headDirections project through viewProj, so it must be set first.
    fs.viewProj = multiply(fs.projection, fs.view);

    if (hasRoute && u.labelsShow && fs.routeShown) placeLabels(u, *route, fs);
    if (hasRoute) headDirections(*route, fs);
    fs.skyRay = skyRayMatrix(basis, fs.fov, aspect);

    resolveSun(u, package, look, fs);

    // Shading.
    fs.shadows = u.shadows;
    fs.shadowStrength = clampHiLo(u.shadowStrength, 0.0, 1.0);
    fs.shadowFocus = pose.target;
    // Looking down, the visible ground is smaller and the shadow map can be sharper.
    const double reach = pose.pitch > 70.0 ? 1.4 : 2.6;
    // The visible ground width at the target times reach, plus 150 m, capped at 1.5 times the
    // larger half extent, at least 150: distance 1000, fov 0.7, pitch 45 gives 2.6·1000·0.365·2 +
    // 150 ≈ 2048.
    fs.shadowExtent =
        std::max(150.0, std::min(reach * fs.distance * std::tan(fs.fov / 2.0) * 2.0 + 150.0,
                                 1.5 * std::max(halfX, halfY)));
    fs.aoStrength = clampHiLo(u.aoStrength, 0.0, 1.0);
    fs.fogDensity =
        clampHiLo(u.fog, 0.0, 1.0) * look.fogFactor / std::max(6.0 * fs.distance, 400.0);
    fs.exposure = std::exp2(clampHiLo(u.exposure, -4.0, 4.0));
    fs.transparent = u.transparent;
    fs.labelStyle = std::clamp(u.labelStyle, 0, 2);
    fs.labelFont = std::clamp(u.labelFont, 0, 4);
    fs.labelSize = clampHiLo(u.labelSize, 6.0, 200.0);
    fs.edgeFade = clampHiLo(0.18 * std::min(halfX, halfY), 60.0, 600.0);
    return fs;
}

}  // namespace ql3d
