#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "hand_scene.hpp"
#include "ql3d/vec3_ops.hpp"
#include "reference_render.hpp"
#include "render_fixture.hpp"
#include "shading_reference.hpp"

// The scene shading term by term: a small scene built for each term, rendered and compared pixel
// by pixel with the surface formulas traced on the CPU (reference_render). Each test also checks
// that the term really shows in the compared pixels, so that a test cannot pass on an empty or
// unlit picture.
namespace {

using ql3d::FrameSettings;
using ql3d::Layer;
using ql3d::Vec3;
using qltest::Image;
using qltest::ReferencePixel;
using qltest::Rgb;

constexpr double kTolerance = 0.012;

// Look "Hell" with the sun from the south-west, shadows off, no fog, exposure 0.6 (colours below
// the tone map's knee), ambient occlusion 0.6, a package far larger than the view.
FrameSettings frameFor(int width, int height, double sunElevation, const Vec3& eye,
                       const Vec3& target, double fov) {
    FrameSettings f = qltest::plainFrame(width, height, sunElevation);
    f.shadows = false;
    f.exposure = 0.6;
    f.aoStrength = 0.6;
    f.edgeFade = 350.0;
    qltest::aimCamera(f, eye, target, fov);
    return f;
}

// Renders the scene and compares every evenly covered pixel with the reference.
std::vector<ReferencePixel> renderAndCompare(const qltest::HandScene& hand, const FrameSettings& f,
                                             const std::string& name) {
    const auto scene = hand.build();
    const Image image = qltest::renderOrThrow(*scene, nullptr, {f}, name);
    const auto pixels = qltest::referencePixels(qltest::placeScene(*scene, f), f, image);
    int wrong = 0;
    std::ostringstream first;
    for (const ReferencePixel& p : pixels) {
        if (qltest::colourDistance(p.expected, p.got) <= kTolerance &&
            std::abs(p.got[3] - 1.0f) < 1e-3)
            continue;
        if (wrong++ < 5)
            first << " (" << p.column << "," << p.row << ") kind " << p.point.kind << " lit "
                  << p.point.lit << " expected " << p.expected[0] << " " << p.expected[1] << " "
                  << p.expected[2] << " got " << p.got[0] << " " << p.got[1] << " " << p.got[2]
                  << ";";
    }
    EXPECT_EQ(wrong, 0) << "of " << pixels.size() << " compared pixels:" << first.str();
    return pixels;
}

int countIf(const std::vector<ReferencePixel>& pixels,
            const std::function<bool(const qltest::SurfacePoint&)>& what) {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(),
                                          [&](const ReferencePixel& p) { return what(p.point); }));
}

bool isGround(const qltest::SurfacePoint& p) {
    return p.kind == 1;
}
bool isPark(const qltest::SurfacePoint& p) {
    return p.kind == 0;
}
bool isWall(const qltest::SurfacePoint& p) {
    return p.kind == 4 && p.normal.z < 0.5;
}
bool isRoof(const qltest::SurfacePoint& p) {
    return p.kind == 4 && p.normal.z > 0.5;
}

// A 20 m square box, 30 m tall, under a sun 40 degrees high: its shadow falls north-east.
TEST(RenderSurface, BoxCastsItsShadowOnTheGround) {
    qltest::HandScene hand;
    hand.ground(500.0);
    hand.building(-10.0, -10.0, 10.0, 10.0, 30.0, 0.0f);
    FrameSettings f = frameFor(160, 120, 40.0, {70.0, -80.0, 70.0}, {14.0, 14.0, 4.0}, 45.0);
    f.shadows = true;
    f.shadowExtent = 80.0;
    f.shadowFocus = {10.0, 10.0, 0.0};
    // Full strength, so that the shadow also takes its share of the sky light.
    f.shadowStrength = 1.0;
    f.aoStrength = 1.0;
    const auto pixels = renderAndCompare(hand, f, "box-shadow");
    const auto inShadow = [](const qltest::SurfacePoint& p) { return isGround(p) && p.lit < 0.5; };
    const auto inSun = [](const qltest::SurfacePoint& p) { return isGround(p) && p.lit > 0.5; };
    EXPECT_GT(countIf(pixels, inShadow), 300);
    EXPECT_GT(countIf(pixels, inSun), 1000);
    // The wall turned away from the sun lies in the shadow of its own box.
    EXPECT_GT(countIf(pixels, [](const auto& p) { return isWall(p) && p.lit < 0.5; }), 100);
    EXPECT_GT(countIf(pixels, [](const auto& p) { return isWall(p) && p.lit > 0.5; }), 100);
}

// Close up at the foot of the sunlit wall: the wall rises towards the sun from the ground, and the
// soft shadow filter samples it, but the depth bias keeps the ground in full sun up to the wall.
TEST(RenderSurface, SunlitGroundStaysLitUpToASunlitWall) {
    qltest::HandScene hand;
    hand.ground(500.0);
    hand.building(-10.0, -10.0, 10.0, 10.0, 30.0, 0.0f);
    FrameSettings f = frameFor(160, 120, 40.0, {0.0, -13.0, 2.5}, {0.0, -10.2, 0.0}, 40.0);
    f.shadows = true;
    f.shadowExtent = 80.0;
    f.shadowFocus = {10.0, 10.0, 0.0};
    const auto scene = hand.build();
    const Image image = qltest::renderOrThrow(*scene, nullptr, {f}, "wall-foot");
    qltest::SurfacePoint ground;
    ground.colour = qltest::hexLinear(qltest::HellLook::ground);
    const Rgb expected = qltest::finish(qltest::surfaceColour(f, ground), f.exposure);
    int nearWall = 0, wrong = 0;
    std::ostringstream first;
    for (int row = 0; row < f.height; ++row)
        for (int column = 0; column < f.width; ++column) {
            // Only pixels whose whole area shows the ground in front of the wall.
            double closest = 1e9;
            for (int k = 0; k < 9; ++k) {
                const Vec3 d =
                    qltest::pixelRay(f, column - 0.5 + 0.5 * (k % 3), row - 0.5 + 0.5 * (k / 3));
                const double t = -f.eye.z / d.z;
                closest = std::min(closest, t > 0.0 ? -10.0 - (f.eye + d * t).y : -1.0);
            }
            if (closest < 0.005) continue;
            if (closest < 0.3) ++nearWall;
            const auto got = image.at(column, row);
            if (qltest::colourDistance(expected, got) > kTolerance && wrong++ < 5)
                first << " (" << column << "," << row << ") " << closest << " m from the wall: got "
                      << got[0] << " " << got[1] << " " << got[2] << ";";
        }
    EXPECT_EQ(wrong, 0) << "expected " << expected[0] << " " << expected[1] << " " << expected[2]
                        << ":" << first.str();
    EXPECT_GT(nearWall, 500);
}

// A low sun grazes the flat ground: without the depth bias the ground would shadow itself.
TEST(RenderSurface, GroundUnderALowSunShowsNoSelfShadow) {
    qltest::HandScene hand;
    hand.ground(2000.0);
    for (double sunElevation : {12.0, 25.0, 45.0}) {
        FrameSettings f =
            frameFor(120, 90, sunElevation, {0.0, -200.0, 120.0}, {0.0, 50.0, 0.0}, 50.0);
        f.shadows = true;
        f.shadowExtent = 400.0;
        f.shadowFocus = {0.0, 50.0, 0.0};
        const auto pixels =
            renderAndCompare(hand, f, "low-sun-" + std::to_string(static_cast<int>(sunElevation)));
        EXPECT_GT(countIf(pixels, isGround), 5000) << sunElevation;
    }
}

// A tall box in the open, without shadows: walls darker at the foot, lighter upwards.
TEST(RenderSurface, WallsDarkenTowardsTheirFoot) {
    qltest::HandScene hand;
    hand.ground(500.0);
    hand.building(-15.0, -15.0, 15.0, 15.0, 70.0, 0.0f);
    const FrameSettings f = frameFor(120, 160, 45.0, {60.0, -150.0, 30.0}, {0.0, 0.0, 30.0}, 45.0);
    const auto pixels = renderAndCompare(hand, f, "wall-gradient");
    // Heights where the two parts of the gradient change the colour, and where both are done.
    EXPECT_GT(countIf(pixels, [](const auto& p) { return isWall(p) && p.hag < 8.0; }), 40);
    EXPECT_GT(
        countIf(pixels, [](const auto& p) { return isWall(p) && p.hag > 15.0 && p.hag < 40.0; }),
        150);
    EXPECT_GT(countIf(pixels, [](const auto& p) { return isWall(p) && p.hag > 46.0; }), 100);
}

// Three boxes of different source class and spread: walls and roofs take their colours, each
// building a little lighter or darker and some tinted warm.
TEST(RenderSurface, RoofsAndWallsTakeTheirColours) {
    qltest::HandScene hand;
    hand.ground(500.0);
    // v = class + 0.45 x spread: spread 0 (darker, no tint), 0.5 (tinted weakly), 0.9 (tinted).
    hand.building(-45.0, -10.0, -25.0, 10.0, 50.0, 0.0f);
    hand.building(-10.0, -10.0, 10.0, 10.0, 50.0, 1.0f + 0.45f * 0.5f);
    hand.building(25.0, -10.0, 45.0, 10.0, 50.0, 2.0f + 0.45f * 0.9f);
    const FrameSettings f = frameFor(200, 120, 45.0, {10.0, -100.0, 150.0}, {0.0, 0.0, 40.0}, 45.0);
    const auto pixels = renderAndCompare(hand, f, "roofs-walls");
    EXPECT_GT(countIf(pixels, isRoof), 600);
    EXPECT_GT(countIf(pixels, [](const auto& p) { return isWall(p) && p.hag > 46.0; }), 100);
}

// Fog thickens with the distance; the far ground fades into the horizon colour.
TEST(RenderSurface, FogThickensWithDistance) {
    qltest::HandScene hand;
    hand.ground(20000.0);
    // A park, far darker than the horizon colour the fog fades to.
    hand.area(Layer::Green, -8000.0, -800.0, 8000.0, 8000.0);
    FrameSettings f = frameFor(160, 90, 45.0, {0.0, -1000.0, 150.0}, {0.0, 0.0, 0.0}, 60.0);
    f.fogDensity = 0.0012;
    f.halfExtent = {1e6, 1e6};
    const auto pixels = renderAndCompare(hand, f, "fog");
    const auto fogShare = [&f](const qltest::SurfacePoint& p) {
        return qltest::fogAndEdge(f, p.world, p.kind)[0];
    };
    EXPECT_GT(countIf(pixels, [&](const auto& p) { return isPark(p) && fogShare(p) < 0.75; }), 400);
    EXPECT_GT(countIf(pixels, [&](const auto& p) { return isPark(p) && fogShare(p) > 0.9; }), 400);
}

// The map dissolves into the horizon colour over the last metres of the package.
TEST(RenderSurface, EdgeFadeDissolvesThePackageBorder) {
    qltest::HandScene hand;
    hand.ground(3000.0);
    hand.area(Layer::Green, -3000.0, 0.0, 3000.0, 3000.0);
    FrameSettings f = frameFor(160, 90, 45.0, {0.0, 100.0, 400.0}, {0.0, 700.0, 0.0}, 60.0);
    f.halfExtent = {2000.0, 650.0};
    f.edgeFade = 300.0;
    const auto pixels = renderAndCompare(hand, f, "edge-fade");
    const auto edgeShare = [&f](const qltest::SurfacePoint& p) {
        return qltest::fogAndEdge(f, p.world, p.kind)[1];
    };
    EXPECT_GT(countIf(pixels, [&](const auto& p) { return isPark(p) && edgeShare(p) == 0.0; }),
              300);
    EXPECT_GT(countIf(pixels,
                      [&](const auto& p) {
                          return isPark(p) && edgeShare(p) > 0.2 && edgeShare(p) < 0.8;
                      }),
              300);
    EXPECT_GT(countIf(pixels, [&](const auto& p) { return isPark(p) && edgeShare(p) == 1.0; }),
              300);
}

// A lake seen against the sun shows the sun's glint; the ground around it none.
TEST(RenderSurface, WaterShowsTheSunGlint) {
    qltest::HandScene hand;
    hand.ground(2000.0);
    hand.area(Layer::Water, -300.0, -300.0, 300.0, 300.0);
    // The camera looks south-west, towards the sun 30 degrees high, down onto the water.
    FrameSettings f = frameFor(160, 90, 30.0, {150.0, 150.0, 60.0}, {0.0, 0.0, 0.0}, 60.0);
    f.shadows = true;
    f.shadowExtent = 400.0;
    const auto pixels = renderAndCompare(hand, f, "water-glint");
    const auto glint = [&f](const qltest::SurfacePoint& p) {
        if (p.kind != 5) return 0.0;
        qltest::SurfacePoint dry = p;
        dry.kind = 0;
        return qltest::colourDistance(qltest::surfaceColour(f, p), qltest::surfaceColour(f, dry));
    };
    EXPECT_GT(countIf(pixels, [&](const auto& p) { return glint(p) > 0.05; }), 40);
    EXPECT_GT(countIf(pixels, [&](const auto& p) { return p.kind == 5 && glint(p) < 0.005; }), 200);
}

// Crowns: lighter on top than at the sides, darkest below; brighter for a larger random value.
TEST(RenderSurface, TreeCrownsAreDarkerBelow) {
    qltest::HandScene hand;
    hand.ground(500.0);
    hand.crownBox(-12.0, -4.0, -2.0, 6.0, 6.0, 16.0, 0.0f);
    hand.crownBox(2.0, -4.0, 12.0, 6.0, 6.0, 16.0, 1.0f);
    FrameSettings f = frameFor(160, 120, 45.0, {4.0, -26.0, 1.5}, {0.0, 1.0, 11.0}, 60.0);
    const auto pixels = renderAndCompare(hand, f, "tree-crowns");
    for (const double nz : {-1.0, 0.0}) {
        for (const double v : {0.0, 1.0})
            EXPECT_GT(countIf(pixels,
                              [&](const auto& p) {
                                  return p.kind == 6 && std::abs(p.normal.z - nz) < 0.01 &&
                                         std::abs(p.v - v) < 0.01;
                              }),
                      60)
                << nz << " " << v;
    }
}

// The contact ring around a box darkens the ground at the foot, fading quadratically outwards.
TEST(RenderSurface, ContactShadowDarkensTheGroundAtTheFoot) {
    constexpr double kRing = 8.0;
    qltest::HandScene hand;
    hand.ground(500.0);
    hand.building(-10.0, -10.0, 10.0, 10.0, 20.0, 0.0f);
    hand.contactRing(-10.0, -10.0, 10.0, 10.0, kRing);
    const FrameSettings f = frameFor(160, 120, 45.0, {30.0, -45.0, 40.0}, {6.0, -6.0, 0.0}, 50.0);
    const auto scene = hand.build();
    const Image image = qltest::renderOrThrow(*scene, nullptr, {f}, "contact-shadow");
    int dark = 0, wrong = 0, compared = 0;
    std::ostringstream first;
    for (const ReferencePixel& p :
         qltest::referencePixels(qltest::placeScene(*scene, f), f, image)) {
        if (p.point.kind != 1) continue;
        // v of the ring, lifted 0.56 m over the ground: 0 at the footprint, 1 at its outer edge,
        // along the nearer axis.
        const Vec3 ring = qltest::onPlane(f, p.column, p.row, {0.0, 0.0, 0.56}, {0.0, 0.0, 1.0});
        const double dx = std::max(std::abs(ring.x) - 10.0, 0.0);
        const double dy = std::max(std::abs(ring.y) - 10.0, 0.0);
        const double t = 1.0 - std::clamp(std::max(dx, dy) / kRing, 0.0, 1.0);
        // Contact strength of look "Hell" x ambient occlusion x t squared; no fog, no edge here.
        const double k = 0.75 * f.aoStrength * t * t;
        Rgb c = qltest::surfaceColour(f, p.point);
        for (double& v : c) v *= 1.0 - k;
        const Rgb expected = qltest::finish(c, f.exposure);
        ++compared;
        if (k > 0.2) ++dark;
        if (qltest::colourDistance(expected, p.got) > kTolerance && wrong++ < 5)
            first << " (" << p.column << "," << p.row << ") k " << k << " expected " << expected[1]
                  << " got " << p.got[1] << ";";
    }
    EXPECT_EQ(wrong, 0) << "of " << compared << " ground pixels:" << first.str();
    EXPECT_GT(dark, 100);
    EXPECT_GT(compared, 2000);
}

// Roads far narrower than a pixel, seen from 5 km straight-ish down, keep the minimum pixel
// width of their layer (rails 0.9, paths 0.35 and streets 0.6 pixels each side, street casing
// 0.9 pixels more). Summed over a column across the road, the picture's difference from the
// ground is each visible band's width times its colour's difference.
TEST(RenderSurface, NarrowRoadsKeepTheirMinimumPixelWidth) {
    struct Band {
        unsigned colour;  // look "Hell"
        double minPx;
        double extraPx;
        double lift;
    };
    struct RoadCase {
        Layer layer;
        double y;
        std::vector<Band> bands;  // in drawing order, each narrower than the one before
    };
    const std::vector<RoadCase> cases = {
        {Layer::Rails, -600.0, {{qltest::HellLook::rail, 0.9, 0.0, 0.36}}},
        {Layer::Paths, 0.0, {{qltest::HellLook::path, 0.35, 0.0, 0.32}}},
        {Layer::Streets,
         600.0,
         {{qltest::HellLook::streetCasing, 0.6, 0.9, 0.40},
          {qltest::HellLook::streetMinor, 0.6, 0.0, 0.48}}},
    };
    // 0.2 m wide roads, a few thousandths of a pixel at this distance, slightly tilted on screen
    // so that the columns see the band at every sub-pixel offset.
    constexpr double kEnd = 1500.0, kTilt = 100.0;
    qltest::HandScene hand;
    hand.ground(20000.0);
    for (const RoadCase& c : cases)
        hand.road(c.layer, {-kEnd, c.y - kTilt, 0.0}, {kEnd, c.y + kTilt, 0.0}, 0.1, 0.0f);
    FrameSettings f = frameFor(160, 120, 45.0, {0.0, -500.0, 5000.0}, {0.0, 0.0, 0.0}, 40.0);
    const auto scene = hand.build();
    const Image image = qltest::renderOrThrow(*scene, nullptr, {f}, "narrow-roads");

    const auto lit = [&f](unsigned colour) {
        qltest::SurfacePoint p;
        p.kind = 3;
        p.colour = p.colour2 = qltest::hexLinear(colour);
        Rgb c = qltest::surfaceColour(f, p);
        for (double& v : c) v *= f.exposure;
        return c[1];
    };
    const double ground = lit(qltest::HellLook::ground);
    const double metresPerPixelAndMetre = 2.0 * std::tan(f.fov / 2.0) / f.height;
    for (const RoadCase& c : cases) {
        const Vec3 a{-kEnd, c.y - kTilt, 0.0}, b{kEnd, c.y + kTilt, 0.0};
        const Vec3 side = ql3d::normalise(Vec3{-(b.y - a.y), b.x - a.x, 0.0});
        // Each band's extent in the middle column (world x = 0): its edges run between the
        // end points offset by the half width the vertex stage gives there.
        std::vector<double> widths;
        for (const Band& band : c.bands) {
            const auto half = [&](const Vec3& p) {
                const Vec3 lifted{p.x, p.y, band.lift};
                return (band.minPx + band.extraPx) * ql3d::length(lifted - f.eye) *
                       metresPerPixelAndMetre;
            };
            double rows[2];
            for (int k = 0; k < 2; ++k) {
                const double sign = k == 0 ? 1.0 : -1.0;
                const Vec3 ea = a + side * (sign * half(a)), eb = b + side * (sign * half(b));
                const double s = -ea.x / (eb.x - ea.x);
                const Vec3 at{0.0, ea.y + (eb.y - ea.y) * s, band.lift};
                double column = 0.0;
                ASSERT_TRUE(qltest::projectToPixel(f, at, &column, &rows[k]));
            }
            widths.push_back(std::abs(rows[1] - rows[0]));
        }
        double expected = 0.0;
        for (std::size_t i = 0; i < c.bands.size(); ++i) {
            const double visible = widths[i] - (i + 1 < widths.size() ? widths[i + 1] : 0.0);
            expected += visible * (lit(c.bands[i].colour) - ground);
        }
        // Summed over the rows around the road, averaged over the middle columns; the ground of
        // each column, measured ten rows away, is the base (it differs from the formula by a few
        // ten-thousandths, which add up over the rows).
        double column = 0.0, centreRow = 0.0;
        ASSERT_TRUE(qltest::projectToPixel(f, {0.0, c.y, 0.0}, &column, &centreRow));
        double got = 0.0;
        const int row0 = static_cast<int>(centreRow);
        for (int x = 60; x < 100; ++x) {
            const double base = qltest::srgbDecode(image.at(x, row0 + 10)[1]);
            EXPECT_NEAR(base, ground, 0.002);
            for (int y = row0 - 6; y <= row0 + 6; ++y)
                got += (qltest::srgbDecode(image.at(x, y)[1]) - base) / 40.0;
        }
        const double contrast = std::abs(lit(c.bands[0].colour) - ground);
        EXPECT_NEAR(got, expected, 0.03 * contrast)
            << "layer " << ql3d::layerIndex(c.layer) << ", band widths " << widths[0] << " px";
        // The roads show at all: at least half a pixel of their colour.
        EXPECT_GT(std::abs(expected), 0.5 * contrast);
    }
}

}  // namespace
