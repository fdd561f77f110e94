#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "hand_scene.hpp"
#include "ql3d/symbols/symbol_meshes.hpp"
#include "ql3d/vec3_ops.hpp"
#include "render_fixture.hpp"
#include "shading_reference.hpp"

// The route-head and destination markers close up, seen from two sides. A ray cast on the CPU
// finds the nearest face of the placed model behind each pixel and shades it with the marker
// formulas; the render must show that face, whatever order the model's faces are drawn in.
namespace {

using ql3d::FrameSettings;
using ql3d::Vec3;
using qltest::Image;
using qltest::Rgb;

constexpr double kFovDegrees = 4.0;  // the small angle a marker covers in a normal frame
constexpr double kCameraDistance = 12000.0;

struct Placed {
    Vec3 origin;
    Vec3 side, forward, up;
    double metresPerUnit = 1.0;
    Vec3 bound;  // a sphere around the placed model, for rays that miss it
    double boundRadius = 0.0;
    Vec3 world(double x, double y, double z) const {
        return origin + (side * x + forward * y + up * z) * metresPerUnit;
    }
    Vec3 turn(double x, double y, double z) const { return side * x + forward * y + up * z; }
};

struct Hit {
    int colour = -1;
    Vec3 world;
    Vec3 normal;
    double t = 0.0;
    double gap = 1e300;  // distance to the next face behind that looks different
};

// Nearest model face along a ray, with the normal interpolated as the GPU does.
std::optional<Hit> castRay(const ql3d::SymbolMeshes& meshes, std::size_t model, const Placed& at,
                           const Vec3& from, const Vec3& dir) {
    const Vec3 toCentre = at.bound - from;
    const double along = ql3d::dot(toCentre, dir);
    if (ql3d::dot(toCentre, toCentre) - along * along > at.boundRadius * at.boundRadius)
        return std::nullopt;
    const auto range = meshes.ranges[model];
    std::vector<Hit> hits;
    for (std::uint32_t i = range.first; i + 2 < range.first + range.count; i += 3) {
        const ql3d::Vertex* v[3];
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) {
            v[k] = &meshes.vertices[meshes.indices[i + k]];
            p[k] = at.world(v[k]->px, v[k]->py, v[k]->pz);
        }
        qltest::RayHit h;
        if (!qltest::rayTriangle(from, dir, p[0], p[1], p[2], &h)) continue;
        const double b0 = 1.0 - h.b1 - h.b2, b1 = h.b1, b2 = h.b2;
        const Vec3 n = at.turn(b0 * v[0]->nx + b1 * v[1]->nx + b2 * v[2]->nx,
                               b0 * v[0]->ny + b1 * v[1]->ny + b2 * v[2]->ny,
                               b0 * v[0]->nz + b1 * v[1]->nz + b2 * v[2]->nz);
        hits.push_back(
            {static_cast<int>(std::lround(v[0]->v)), from + dir * h.t, ql3d::normalise(n), h.t});
    }
    if (hits.empty()) return std::nullopt;
    Hit best = *std::min_element(hits.begin(), hits.end(),
                                 [](const Hit& a, const Hit& b) { return a.t < b.t; });
    for (const Hit& h : hits)
        if (h.colour != best.colour || ql3d::dot(h.normal, best.normal) < 0.999)
            best.gap = std::min(best.gap, h.t - best.t);
    return best;
}

// The marker shading: albedo by colour index, sky and bounce light, sun with gloss, white rim.
Rgb shadeMarker(const FrameSettings& f, const Hit& h) {
    const Rgb colours[8] = {qltest::Rgb{f.headColour.r, f.headColour.g, f.headColour.b},
                            {0.86, 0.86, 0.86},
                            {0.025, 0.035, 0.06},
                            {0.025, 0.025, 0.025},
                            {0.32, 0.32, 0.32},
                            {0.70, 0.02, 0.02},
                            {1.0, 0.92, 0.65},
                            {f.pinColour.r, f.pinColour.g, f.pinColour.b}};
    const double gloss[8] = {0.45, 0.25, 0.9, 0.05, 0.25, 0.25, 0.25, 0.45};
    const int c = std::clamp(h.colour, 0, 7);
    const qltest::LightRig rig = qltest::lightRig(f);
    const Vec3 n = h.normal;
    const Vec3 view = ql3d::normalise(f.eye - h.world);
    const Vec3 half = ql3d::normalise(f.sunDir + view);
    const double ndl = std::max(ql3d::dot(n, f.sunDir), 0.0);
    const double highlight = std::pow(std::max(ql3d::dot(n, half), 0.0), 60.0) * gloss[c];
    const double rim = std::pow(1.0 - std::clamp(ql3d::dot(n, view), 0.0, 1.0), 3.0) * 0.18;
    const double ref = std::max(rig.reference, 0.05);
    Rgb out{};
    for (int i = 0; i < 3; ++i) {
        const double light =
            rig.sun[i] * ndl + rig.sky[i] * (0.75 + 0.25 * n.z) + rig.bounce[i] * (0.5 - 0.5 * n.z);
        out[i] = colours[c][i] * light / ref + rig.sun[i] * highlight / ref + rim;
        if (c == 5 || c == 6) out[i] = std::max(out[i], colours[c][i] * 0.85);
    }
    return qltest::finish(out, f.exposure);
}

struct MarkerCase {
    const char* name;
    std::size_t model;
    Vec3 view;                    // from the model towards the camera
    bool behindBuilding = false;  // a tall building stands between the camera and the model
};

void PrintTo(const MarkerCase& c, std::ostream* os) {
    *os << c.name;
}

std::string caseName(const ::testing::TestParamInfo<MarkerCase>& info) {
    return info.param.name;
}

class RenderMarker : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(RenderMarker, ShowsTheNearestFaceOfTheModel) {
    const MarkerCase& mc = GetParam();
    const ql3d::SymbolMeshes& meshes = ql3d::symbolMeshes();
    const bool pin = mc.model == ql3d::kSymbolPin;
    // The pin has a fixed size of 20 pixels a model unit at 1080 lines: a tall picture gives it
    // enough pixels. The route symbols get a size that fills a small square picture.
    const int width = pin ? 100 : 128, height = pin ? 1080 : 128;
    const double s = height / 1080.0;
    constexpr double kSizeFactor[5] = {1.0, 1.15, 1.3, 1.3, 1.45};

    Vec3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    const auto range = meshes.ranges[mc.model];
    for (std::uint32_t i = range.first; i < range.first + range.count; ++i) {
        const ql3d::Vertex& v = meshes.vertices[meshes.indices[i]];
        lo = {std::min(lo.x, double(v.px)), std::min(lo.y, double(v.py)),
              std::min(lo.z, double(v.pz))};
        hi = {std::max(hi.x, double(v.px)), std::max(hi.y, double(v.py)),
              std::max(hi.z, double(v.pz))};
    }
    const double extent = ql3d::length(hi - lo);
    const double symbolSize = pin ? 0.0 : 0.75 * height / extent / (kSizeFactor[mc.model] * s);
    const double pixelsPerUnit = pin ? 20.0 * s : symbolSize * kSizeFactor[mc.model] * s;

    FrameSettings f = qltest::plainFrame(width, height, 40.0);
    f.shadows = false;
    f.transparent = true;
    f.terrainShow = false;
    f.headColour = {0.05, 0.22, 0.85, 1.0};
    f.pinColour = {0.85, 0.05, 0.04, 1.0};
    f.routeDot = !pin;
    f.routePin = pin;
    f.routeSymbol = static_cast<int>(mc.model);
    f.symbolSize = symbolSize;

    // The model heads north-east; the plane climbs a little.
    const double heading = 0.6;
    const Vec3 direction{std::sin(heading), std::cos(heading),
                         mc.model == ql3d::kSymbolPlane ? 0.15 : 0.0};
    const Vec3 position{30.0, -40.0, 12.0};
    f.headPosition = f.pinPosition = position;
    f.headDirection = direction;

    Placed at;
    at.origin = mc.model == ql3d::kSymbolPlane ? position : position - Vec3{0.0, 0.0, 1.0};
    at.forward = ql3d::normalise(
        mc.model == ql3d::kSymbolPlane ? direction : Vec3{direction.x, direction.y, 0.0});
    if (pin) at.forward = {0.0, 1.0, 0.0};
    at.up = ql3d::normalise(Vec3{0.0, 0.0, 1.0} - at.forward * at.forward.z);
    at.side = ql3d::cross(at.forward, at.up);
    // Aim at the model's middle; its size follows from the distance to its origin.
    const Vec3 middleUnits = (lo + hi) * 0.5;
    at.metresPerUnit = 1.0;
    const Vec3 viewDir = ql3d::normalise(at.turn(mc.view.x, mc.view.y, mc.view.z));
    const double tanHalf = std::tan(kFovDegrees * std::numbers::pi / 360.0);
    // Iterate: the size depends on the distance to the origin, the aim on the size.
    for (int k = 0; k < 4; ++k) {
        const Vec3 target = at.world(middleUnits.x, middleUnits.y, middleUnits.z);
        qltest::aimCamera(f, target + viewDir * kCameraDistance, target, kFovDegrees);
        const double dist = std::max(ql3d::length(at.origin - f.eye), 1.0);
        at.metresPerUnit = pixelsPerUnit * dist * 2.0 * tanHalf / height;
    }

    at.bound = at.world(middleUnits.x, middleUnits.y, middleUnits.z);
    at.boundRadius = 0.5 * extent * at.metresPerUnit * 1.01;

    // Markers lie in front of everything: a building just in front of the camera, across the
    // whole view, hides none of it.
    qltest::HandScene hand;
    hand.ground(100.0);
    if (mc.behindBuilding) {
        const Vec3 near = f.eye + ql3d::normalise(at.bound - f.eye) * 30.0;
        hand.building(near.x - 8.0, near.y - 8.0, near.x + 8.0, near.y + 8.0, near.z + 8.0, 0.0f);
    }
    const Image image =
        qltest::renderOrThrow(*hand.build(), nullptr, {f}, std::string("marker-") + mc.name);

    int interior = 0, wrong = 0;
    std::ostringstream firstWrong;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const auto rayAt = [&](double dx, double dy) {
                return castRay(meshes, mc.model, at, f.eye,
                               qltest::pixelRay(f, column + dx, row + dy));
            };
            const auto centre = rayAt(0.0, 0.0);
            // Where two faces cross, the depth interpolated over each triangle decides: those
            // pixels are left out (decals lie 0.004 units and more in front of their body).
            if (!centre || centre->gap < 0.003 * at.metresPerUnit) continue;
            const Rgb expected = shadeMarker(f, *centre);
            // Only pixels that one face covers evenly: a 5 x 5 grid of rays over the pixel,
            // closer than the thinnest stripes of the models, sees the same colour.
            bool steady = true;
            for (int k = 0; k < 25 && steady; ++k) {
                const auto h = rayAt(-0.5 + 0.25 * (k % 5), -0.5 + 0.25 * (k / 5));
                steady = h && h->colour == centre->colour &&
                         qltest::colourDistance(expected, shadeMarker(f, *h)) < 0.015;
            }
            if (!steady) continue;
            ++interior;
            const auto pixel = image.at(column, row);
            if (qltest::colourDistance(expected, pixel) > 0.03 ||
                std::abs(pixel[3] - 1.0f) > 1e-3) {
                if (wrong++ < 5)
                    firstWrong << " (" << column << "," << row << ") colour index "
                               << centre->colour << " expected " << expected[0] << " "
                               << expected[1] << " " << expected[2] << " got " << pixel[0] << " "
                               << pixel[1] << " " << pixel[2] << " " << pixel[3] << ";";
            }
        }
    EXPECT_GT(interior, pin ? 120 : 400);
    EXPECT_EQ(wrong, 0) << "of " << interior << " pixels inside faces:" << firstWrong.str();
}

// The views: from the right side a little ahead and above, and from above a little behind.
INSTANTIATE_TEST_SUITE_P(
    Symbols, RenderMarker,
    ::testing::Values(MarkerCase{"arrow_above", ql3d::kSymbolArrow, {0.2, -0.4, 1.0}},
                      MarkerCase{"arrow_side", ql3d::kSymbolArrow, {1.0, 0.3, 0.45}},
                      MarkerCase{"car_side", ql3d::kSymbolCar, {1.0, 0.15, 0.3}},
                      MarkerCase{"car_above", ql3d::kSymbolCar, {0.2, -0.4, 1.0}},
                      MarkerCase{"car_behind_building", ql3d::kSymbolCar, {1.0, 0.15, 0.3}, true},
                      MarkerCase{"train_side", ql3d::kSymbolTrain, {1.0, 0.15, 0.3}},
                      MarkerCase{"train_above", ql3d::kSymbolTrain, {0.1, -0.2, 1.0}},
                      MarkerCase{"plane_side", ql3d::kSymbolPlane, {1.0, 0.2, 0.35}},
                      MarkerCase{"plane_above", ql3d::kSymbolPlane, {0.2, -0.4, 1.0}},
                      MarkerCase{"pin_side", ql3d::kSymbolPin, {1.0, 0.3, 0.2}},
                      MarkerCase{"pin_above", ql3d::kSymbolPin, {0.3, -0.5, 1.0}}),
    caseName);

}  // namespace
