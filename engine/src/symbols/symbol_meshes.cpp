/*
 * Builds six small symbol models once into one vertex list and one index list, and records the
 * range of indices each occupies, so any model can be drawn from the shared buffers. Each model
 * function composes Builder boxes, prisms, cylinders, spheres and hand-placed faces at fixed
 * coordinates with +z up. build runs the functions in kModels order, which sets each model's range
 * slot, and symbolMeshes keeps the result in a function-local static.
 */
#include "ql3d/symbols/symbol_meshes.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "ql3d/symbols/builder.hpp"
#include "ql3d/vec3_ops.hpp"

namespace ql3d {

namespace {

using symbols::Builder;
using symbols::P2d;

void gpsPuck(Builder& b) {
    // A disc along z from 0 to 0.32 with radius 1, then a dome: minElevation 0 keeps only the
    // sphere's upper half, which sits on the disc's top.
    b.cylinder({0.0, 0.0, 0.16}, 2, 1.0, 0.32, 28, kSymbolWhite);
    b.sphere({0.0, 0.0, 0.32}, 0.72, 0.72, 0.38, kSymbolPaint, 0.0);
}

// Two triangular halves, so the arrowhead keeps its notch at the back: a white outline
// underneath, the painted head above it.
void arrow(Builder& b) {
    const auto head = [&b](double s, double h, std::uint32_t colour) {
        // Axis 0 extrudes along z from 0 to h. Each half runs from the tip at 1.35 s to the notch
        // at −0.32 s and out to a back corner.
        b.prism({{0.0, 1.35 * s}, {0.0, -0.32 * s}, {-0.98 * s, -0.95 * s}}, 0.0, h, 0, colour);
        b.prism({{0.0, 1.35 * s}, {0.98 * s, -0.95 * s}, {0.0, -0.32 * s}}, 0.0, h, 0, colour);
    };
    // The white head, 1.22 times wider but lower, shows as a rim around the painted one and stays
    // under its top.
    head(1.22, 0.26, kSymbolWhite);
    head(1.0, 0.4, kSymbolPaint);
}

void car(Builder& b) {
    b.box({-0.6, -1.3, 0.22}, {0.6, 1.3, 0.62}, kSymbolPaint);
    // Axis 1 reads each point as (y, z) and extrudes across x from −0.53 to 0.53, so this outline
    // is the glass block's side profile.
    b.prism({{-0.86, 0.62}, {0.58, 0.62}, {0.24, 1.0}, {-0.66, 1.0}}, -0.53, 0.53, 1,
            kSymbolGlass);
    b.box({-0.5, -0.64, 1.0}, {0.5, 0.22, 1.07}, kSymbolPaint);
    for (const double x : {-0.56, 0.56}) {
        for (const double y : {-0.82, 0.86}) b.cylinder({x, y, 0.25}, 0, 0.25, 0.2, 14, kSymbolTyre);
    }
    b.box({-0.55, 1.29, 0.44}, {-0.29, 1.33, 0.55}, kSymbolHeadLight);
    b.box({0.29, 1.29, 0.44}, {0.55, 1.33, 0.55}, kSymbolHeadLight);
    b.box({-0.55, -1.33, 0.44}, {-0.29, -1.29, 0.55}, kSymbolRedLight);
    b.box({0.29, -1.33, 0.44}, {0.55, -1.29, 0.55}, kSymbolRedLight);
}

// One cross-section of the train's body: y, half width, bottom and top.
struct TrainStation {
    double y;
    double w;
    double z0;
    double z1;
};

constexpr std::array<TrainStation, 7> kTrainStations{{
    {-2.3, 0.42, 0.27, 0.98},
    {-2.12, 0.5, 0.25, 1.07},
    {1.38, 0.5, 0.25, 1.07},
    {1.72, 0.485, 0.26, 1.02},
    {2.08, 0.415, 0.27, 0.77},
    {2.38, 0.3, 0.28, 0.57},
    {2.56, 0.18, 0.29, 0.48},
}};

// The eight-sided section of a station, chamfered at its four corners.
std::array<Vec3, 8> trainSection(const TrainStation& s) {
    // Bottom corners are cut 0.18 w inward and 0.11 h up; top corners 0.18 w inward and 0.18 h
    // down.
    const double h = s.z1 - s.z0;
    const double w = s.w;
    return {{{-0.82 * w, s.y, s.z0},
             {0.82 * w, s.y, s.z0},
             {w, s.y, s.z0 + 0.11 * h},
             {w, s.y, s.z1 - 0.18 * h},
             {0.82 * w, s.y, s.z1},
             {-0.82 * w, s.y, s.z1},
             {-w, s.y, s.z1 - 0.18 * h},
             {-w, s.y, s.z0 + 0.11 * h}}};
}

// A rectangle on the side wall x, from (y0, z0) to (y1, z1), its corners cut by c.
std::vector<Vec3> sidePanel(double x, double y0, double y1, double z0, double z1, double c) {
    return {{x, y0 + c, z0}, {x, y1 - c, z0}, {x, y1, z0 + c}, {x, y1, z1 - c},
            {x, y1 - c, z1}, {x, y0 + c, z1}, {x, y0, z1 - c}, {x, y0, z0 + c}};
}

void train(Builder& b) {
    // A point inside the body, so every face's normal is turned outward.
    const Vec3 ref{0.0, 0.0, 0.64};
    const auto section = [](size_t i) { return trainSection(kTrainStations[i]); };
    const auto asList = [](const std::array<Vec3, 8>& s) { return std::vector<Vec3>(s.begin(), s.end()); };

    b.face(asList(section(0)), ref, kSymbolWhite);
    // Six spans between the seven stations, eight quads each, give 48 side faces, closed by the
    // two end caps.
    for (size_t i = 0; i + 1 < kTrainStations.size(); ++i) {
        const auto a = section(i);
        const auto c = section(i + 1);
        for (size_t e = 0; e < a.size(); ++e) {
            const size_t f = (e + 1) % a.size();
            b.face({a[e], a[f], c[f], c[e]}, ref, kSymbolWhite);
        }
    }
    b.face(asList(section(kTrainStations.size() - 1)), ref, kSymbolWhite);

    constexpr double kCut = 0.025;
    constexpr std::array<std::array<double, 2>, 6> kWindows{
        {{-1.495, -1.205}, {-1.085, -0.795}, {-0.675, -0.385}, {-0.265, 0.025}, {0.145, 0.435},
         {0.505, 0.795}}};
    constexpr std::array<std::array<double, 2>, 2> kDoors{{{-1.975, -1.645}, {0.87, 1.2}}};
    for (const double side : {-1.0, 1.0}) {
        // The paint stripe follows the body's width and height from station to station.
        for (size_t i = 0; i + 1 < kTrainStations.size(); ++i) {
            const TrainStation& s = kTrainStations[i];
            const TrainStation& t = kTrainStations[i + 1];
            const double hs = s.z1 - s.z0;
            const double ht = t.z1 - t.z0;
            // The stripe stands 0.004 outside the body wall so it is not coplanar with it, and
            // runs from 22% to 32% of each station's height.
            const double xs = side * (s.w + 0.004);
            const double xt = side * (t.w + 0.004);
            b.face({{xs, s.y, s.z0 + 0.22 * hs},
                    {xt, t.y, t.z0 + 0.22 * ht},
                    {xt, t.y, t.z0 + 0.32 * ht},
                    {xs, s.y, s.z0 + 0.32 * hs}},
                   ref, kSymbolPaint);
        }
        for (const auto& w : kWindows) {
            // Windows sit at 0.505, just outside the 0.5 half width of the straight stations,
            // whose span covers every window and door.
            b.face(sidePanel(side * 0.505, w[0], w[1], 0.65, 0.875, kCut), ref, kSymbolGlass);
        }
        for (const auto& d : kDoors) {
            const double y0 = d[0];
            const double y1 = d[1];
            // Each door layer lies further out (0.506, 0.51, 0.514, then the 0.515 centre line),
            // so each shows in front of the one before.
            b.face(sidePanel(side * 0.506, y0, y1, 0.35, 0.93, kCut), ref, kSymbolGrey);
            b.face(sidePanel(side * 0.51, y0 + 0.02, y1 - 0.02, 0.37, 0.91, kCut), ref,
                   kSymbolWhite);
            b.face(sidePanel(side * 0.514, y0 + 0.06, y1 - 0.06, 0.66, 0.86, kCut), ref,
                   kSymbolGlass);
            const double mid = (y0 + y1) / 2.0;
            const double x = side * 0.515;
            b.face({{x, mid - 0.008, 0.38}, {x, mid + 0.008, 0.38}, {x, mid + 0.008, 0.9},
                    {x, mid - 0.008, 0.9}},
                   ref, kSymbolGrey);
        }
    }

    b.face({{-0.345, 1.74, 1.018}, {0.345, 1.74, 1.018}, {0.295, 2.07, 0.786},
            {-0.295, 2.07, 0.786}},
           ref, kSymbolGlass);
    b.face({{-0.011, 1.74, 1.021}, {0.011, 1.74, 1.021}, {0.011, 2.07, 0.789},
            {-0.011, 2.07, 0.789}},
           ref, kSymbolWhite);
    b.face({{-0.27, -2.305, 0.66}, {0.27, -2.305, 0.66}, {0.24, -2.305, 0.85},
            {-0.24, -2.305, 0.85}},
           ref, kSymbolGlass);
    // Its own centre as reference keeps the top face pointing up under the body.
    b.box({-0.35, -2.05, 0.13}, {0.35, 1.55, 0.265}, kSymbolGrey);
}

void plane(Builder& b) {
    std::vector<P2d> octagon(8);
    for (int k = 0; k < 8; ++k) {
        const double a = (22.5 + 45.0 * k) * std::numbers::pi / 180.0;
        octagon[k] = {0.27 * std::cos(a), 0.27 * std::sin(a)};
    }
    // Axis 2 reads the octagon as (x, z) and extrudes it along y from −1.25 to 1.0.
    b.prism(octagon, -1.25, 1.0, 2, kSymbolWhite);
    // Nose and tail cones close the fuselage at its two ends.
    const auto cone = [&](double y, const Vec3& tip, const Vec3& reference) {
        // Each octagon edge joins the tip in one triangle; the reference lies inside the fuselage,
        // so the faces point outward.
        for (size_t k = 0; k < octagon.size(); ++k) {
            const P2d& p = octagon[k];
            const P2d& q = octagon[(k + 1) % octagon.size()];
            b.face({{p.p, y, p.q}, {q.p, y, q.q}, tip}, reference, kSymbolWhite);
        }
    };
    cone(1.0, {0.0, 1.5, -0.04}, {0.0, 0.8, 0.0});
    cone(-1.25, {0.0, -1.72, 0.14}, {0.0, -1.0, 0.0});
    b.prism({{0.62, 0.16}, {1.0, 0.16}, {0.96, 0.29}, {0.66, 0.29}}, -0.2, 0.2, 1, kSymbolGlass);
    for (const double m : {1.0, -1.0}) {
        // Axis 0 reads the points as (x, y) in plan and extrudes them thinly in z; m mirrors each
        // shape to the other side.
        b.prism({{-0.2 * m, 0.38}, {-1.6 * m, -0.32}, {-1.6 * m, -0.56}, {-0.2 * m, -0.4}}, -0.05,
                0.03, 0, kSymbolWhite);
        b.prism({{-0.12 * m, -1.28}, {-0.66 * m, -1.6}, {-0.66 * m, -1.72}, {-0.12 * m, -1.6}},
                0.1, 0.15, 0, kSymbolWhite);
        b.cylinder({-0.72 * m, 0.12, -0.2}, 1, 0.13, 0.48, 12, kSymbolGrey);
    }
    // The fin's outline is (y, z), and it is 0.07 thick in x.
    b.prism({{-1.2, 0.2}, {-1.72, 0.2}, {-1.85, 0.86}, {-1.58, 0.86}}, -0.035, 0.035, 1,
            kSymbolPaint);
}

void pin(Builder& b) {
    const std::uint32_t tip = b.vertex({0.0, 0.0, 0.0}, {0.0, 0.0, -1.0}, kSymbolGrey);
    // Thirteen rim points, the last repeating the first, give 12 sides without wrapping the index.
    for (int k = 0; k <= 12; ++k) {
        const double t = 2.0 * std::numbers::pi * k / 12.0;
        // The normal is square to the slant: (0.13 cos, 0.13 sin, 1.7) dotted with (1.7 cos, 1.7
        // sin, −0.13) is 0.
        b.vertex({0.13 * std::cos(t), 0.13 * std::sin(t), 1.7},
                 normalise({1.7 * std::cos(t), 1.7 * std::sin(t), -0.13}), kSymbolGrey);
    }
    for (std::uint32_t k = 0; k < 12; ++k) b.tri(tip, tip + 1 + k, tip + 2 + k);
    // minElevation −90 makes a whole sphere reaching down to 1.53, below the cone's open rim at
    // 1.7, so the head encloses that rim.
    b.sphere({0.0, 0.0, 2.15}, 0.62, 0.62, 0.62, kSymbolPinColour, -90.0);
}

SymbolMeshes build() {
    SymbolMeshes meshes;
    Builder b(meshes.vertices, meshes.indices);
    using Model = void (*)(Builder&);
    constexpr std::array<Model, 6> kModels{gpsPuck, arrow, car, train, plane, pin};
    for (size_t i = 0; i < kModels.size(); ++i) {
        const auto first = static_cast<std::uint32_t>(meshes.indices.size());
        kModels[i](b);
        // Each range holds the first index and the count; indices stay absolute into the shared
        // vertex list.
        meshes.ranges[i] = {first, static_cast<std::uint32_t>(meshes.indices.size()) - first};
    }
    return meshes;
}

}  // namespace

const SymbolMeshes& symbolMeshes() {
    // Built once, on the first call, even when several threads make that call together.
    static const SymbolMeshes meshes = build();
    return meshes;
}

}  // namespace ql3d
