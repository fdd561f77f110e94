#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ql3d/looks/colour_conversion.hpp"
#include "ql3d/looks/look.hpp"
#include "ql3d/renderer.hpp"
#include "ql3d/route/lift_for_flight.hpp"
#include "ql3d/vec3_ops.hpp"
#include "render_fixture.hpp"
#include "renderer_impl.hpp"
#include "shading_reference.hpp"

// Small renders through the system's GPU (Mesa's llvmpipe without one), compared region by
// region with what the shading formulas give on the CPU. Each image is also written as a PNG.
namespace {

using ql3d::FrameSettings;
using ql3d::Vec3;
using qltest::finish;
using qltest::Image;

constexpr int kWidth = 160;
constexpr int kHeight = 90;
constexpr double kTolerance = 0.012;

using qltest::renderOrThrow;
using qltest::sharedRenderer;

// A camera 150 m above the flat ground looking north, level: sky above the middle row, ground
// below it.
FrameSettings levelFrame() {
    FrameSettings f = qltest::plainFrame(kWidth, kHeight, 45.0);
    qltest::aimCamera(f, {0.0, -1000.0, 150.0}, {0.0, 0.0, 150.0}, 40.0);
    return f;
}

std::array<double, 3> linearRgb(ql3d::Colour c) {
    const ql3d::Colour l = ql3d::linear(c);
    return {l.r, l.g, l.b};
}

std::array<double, 3> skyAt(const FrameSettings& f, int column, int row) {
    const Vec3 dir = qltest::pixelRay(f, column, row);
    const double t = std::sqrt(std::clamp(dir.z, 0.0, 1.0));
    const ql3d::Look& look = ql3d::lookFor(f.look);
    const auto h = linearRgb(look.skyHorizon), z = linearRgb(look.skyZenith);
    return {h[0] + (z[0] - h[0]) * t, h[1] + (z[1] - h[1]) * t, h[2] + (z[2] - h[2]) * t};
}

// A flat, fully lit ground of a layer colour: the surface shading without shadow.
std::array<double, 3> sunlitGround(const FrameSettings& f, ql3d::Colour albedo) {
    const ql3d::Look& look = ql3d::lookFor(f.look);
    const auto sun = linearRgb(look.sunColour), sky = linearRgb(look.skyColour);
    const auto luma = [](const std::array<double, 3>& c) {
        return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    };
    const double reference = 0.7071 * look.sunStrength * luma(sun) + look.skyStrength * luma(sky);
    const double ndl = std::max(f.sunDir.z, 0.0);
    const auto a = linearRgb(albedo);
    std::array<double, 3> c{};
    for (int i = 0; i < 3; ++i)
        c[i] = a[i] * (sun[i] * f.sunStrength * ndl + sky[i] * look.skyStrength) / reference;
    return c;
}

void expectPixel(const Image& image, int column, int row, std::array<double, 3> rgb, double alpha,
                 const char* what) {
    const auto p = image.at(column, row);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(p[i], rgb[i] * alpha, kTolerance) << what << " channel " << i;
    EXPECT_NEAR(p[3], alpha, 1e-3) << what;
}

TEST(RenderFrame, SkyAtTheTopAndSunlitGroundAtTheBottom) {
    auto scene = qltest::flatScene(3000.0);
    const FrameSettings f = levelFrame();
    ql3d::RenderTimings t;
    const Image image = renderOrThrow(*scene, nullptr, {f}, "sky-and-ground", &t);
    expectPixel(image, 80, 0, finish(skyAt(f, 80, 0), 1.0), 1.0, "sky");
    expectPixel(image, 20, 3, finish(skyAt(f, 20, 3), 1.0), 1.0, "sky");
    const auto ground = finish(sunlitGround(f, ql3d::lookFor(0).ground), 1.0);
    expectPixel(image, 80, 88, ground, 1.0, "ground");
    // At a sun 45 degrees high the flat ground shows the palette colour itself.
    const ql3d::Colour palette = ql3d::lookFor(0).ground;
    EXPECT_NEAR(image.at(80, 88)[0],
                qltest::srgbEncode(qltest::neutralTonemap(linearRgb(palette))[0]), kTolerance);
    EXPECT_EQ(t.subframes, 1);
    // Preview asks for 2 samples; a device without them (llvmpipe) takes 4.
    EXPECT_EQ(t.samples, sharedRenderer().impl().device->supportsTextureSampleCount(2) ? 2 : 4);
    EXPECT_EQ(t.shadowSize, 2048);
    EXPECT_EQ(t.triangles, 2u);
    EXPECT_GE(t.totalMs, t.readbackMs);
}

TEST(RenderFrame, TransparentFrameLeavesTheSkyClear) {
    auto scene = qltest::flatScene(3000.0);
    FrameSettings f = levelFrame();
    f.transparent = true;
    const Image image = renderOrThrow(*scene, nullptr, {f}, "transparent");
    expectPixel(image, 80, 0, {0.0, 0.0, 0.0}, 0.0, "sky");
    expectPixel(image, 80, 88, finish(sunlitGround(f, ql3d::lookFor(0).ground), 1.0), 1.0,
                "ground");
}

// Motion blur averages the sub-frames; an opaque picture stays exactly opaque and a clear sky
// exactly clear at every sub-frame count the parameters allow, or the clip under the
// generator shows through. The camera moves east between sub-frames, along the horizon.
TEST(RenderFrame, SubFramesKeepOpaqueAndClearPixelsExact) {
    auto scene = qltest::flatScene(3000.0);
    for (int n = 1; n <= 32; ++n) {
        for (const bool transparent : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + (transparent ? " transparent" : " opaque"));
            std::vector<FrameSettings> frames;
            for (int i = 0; i < n; ++i) {
                FrameSettings f = levelFrame();
                qltest::aimCamera(f, {5.0 * i, -1000.0, 150.0}, {5.0 * i, 0.0, 150.0}, 40.0);
                f.transparent = transparent;
                frames.push_back(f);
            }
            ql3d::RenderTimings t;
            const Image image =
                renderOrThrow(*scene, nullptr, frames,
                              "subframes-" + std::to_string(n) + (transparent ? "-clear" : ""), &t);
            EXPECT_EQ(t.subframes, n);
            // Rows 0..39 show sky, rows 56..89 ground, in every sub-frame; the ground ends
            // 3 km away, a few rows below the horizon, with clear sky behind it.
            int wrong = 0;
            for (int row = 0; row < kHeight; ++row) {
                if (transparent && row >= 40 && row < 56) continue;
                const float expected = transparent && row < 40 ? 0.0f : 1.0f;
                for (int column = 0; column < kWidth; ++column)
                    wrong += image.at(column, row)[3] != expected;
            }
            EXPECT_EQ(wrong, 0) << "e.g. alpha " << image.at(80, 88)[3] << " on the ground";
        }
    }
}

// Exposure pushes the ground above the tone map's knee; the vignette darkens the corners.
TEST(RenderFrame, ExposureToneMapAndVignetteFollowTheFormulas) {
    auto scene = qltest::flatScene(3000.0);
    FrameSettings f = levelFrame();
    f.exposure = 2.0;
    f.vignetteStrength = 0.6;
    f.vignetteRadius = 0.3;
    f.vignetteSoftness = 0.6;
    const Image image = renderOrThrow(*scene, nullptr, {f}, "vignette");
    const auto lit = sunlitGround(f, ql3d::lookFor(0).ground);
    for (const auto& [column, row] : {std::pair{80, 88}, std::pair{2, 88}, std::pair{150, 80}}) {
        const double x = (column + 0.5) / kWidth * 2.0 - 1.0;
        const double y = (row + 0.5) / kHeight * 2.0 - 1.0;
        const double radius = std::sqrt(x * x + y * y) * 0.7071067811865475;
        const double veil = 1.0 - 0.6 * qltest::smoothstep(0.3, 0.9, radius);
        auto expected = finish(lit, 2.0);
        for (double& v : expected) v *= veil;
        expectPixel(image, column, row, expected, 1.0, "vignetted ground");
    }
}

}  // namespace

namespace {

// A straight route northwards through the middle of the picture, wide enough to sample.
TEST(RenderFrame, RouteEndsAtTheHead) {
    auto scene = qltest::flatScene(3000.0);
    std::vector<Vec3> points;
    for (int i = 0; i <= 10; ++i) points.push_back({0.0, -700.0 + 100.0 * i, 0.0});
    auto route = ql3d::RouteData::fromLocal(points, {"A", "B"}, {});
    ASSERT_TRUE(route);
    FrameSettings f = levelFrame();
    const ql3d::Look& look = ql3d::lookFor(0);
    f.routeShown = true;
    f.headDistance = 500.0;  // at y = -200
    f.routeWidth = 60.0;
    f.routeColour = ql3d::linear(look.route);
    f.casingColour = ql3d::linear(look.routeCasing);
    f.routeGlow = 1.0;
    const Image image = renderOrThrow(*scene, route.get(), {f}, "route-head");
    double column = 0.0, before = 0.0, beyond = 0.0;
    ASSERT_TRUE(qltest::projectToPixel(f, {0.0, -500.0, 0.9}, &column, &before));
    ASSERT_TRUE(qltest::projectToPixel(f, {0.0, 100.0, 0.9}, &column, &beyond));
    const int c = static_cast<int>(column);
    expectPixel(image, c, static_cast<int>(before), finish(linearRgb(look.route), 1.0), 1.0,
                "route before the head");
    expectPixel(image, c, static_cast<int>(beyond), finish(sunlitGround(f, look.ground), 1.0), 1.0,
                "ground beyond the head");
}

// A flight of one 2 km leg at 300 m over ground at 100 m, seen from the south at 45 degrees:
// the ribbon's middle stands at 5 x 100 + 300 m at exaggeration 5, at 300 m with the terrain
// off; only the ground under the arc is exaggerated. 60 m above it there is no route.
TEST(RenderFrame, AFlightsArcKeepsItsHeightOverExaggeratedGround) {
    auto scene = qltest::flatScene(3000.0);
    std::vector<Vec3> points;
    for (int i = 0; i <= 200; ++i) points.push_back({-1000.0 + 10.0 * i, 0.0, 100.0});
    const auto route = ql3d::liftForFlight(*ql3d::RouteData::fromLocal(points, {"A", "B"}, {}), 300.0);
    ASSERT_TRUE(route);
    const ql3d::Look& look = ql3d::lookFor(0);
    const struct {
        double exaggeration;
        double middle;
    } cases[] = {{0.0, 300.0}, {1.0, 400.0}, {5.0, 800.0}};
    for (const auto& c : cases) {
        FrameSettings f = qltest::plainFrame(480, 270, 45.0);
        const Vec3 target{0.0, 0.0, c.middle};
        qltest::aimCamera(f, target + Vec3{0.0, -2500.0, 2500.0}, target, 40.0);
        f.terrainExaggeration = c.exaggeration;
        f.routeShown = true;
        f.headDistance = 3000.0;
        f.routeWidth = 60.0;
        f.routeColour = ql3d::linear(look.route);
        f.casingColour = ql3d::linear(look.routeCasing);
        f.routeGlow = 1.0;
        const std::string name = "flight-arc-" + std::to_string(static_cast<int>(c.exaggeration));
        const Image image = renderOrThrow(*scene, route.get(), {f}, name);
        double column = 0.0, row = 0.0, above = 0.0;
        ASSERT_TRUE(qltest::projectToPixel(f, {0.0, 0.0, c.middle + 0.9}, &column, &row));
        ASSERT_TRUE(qltest::projectToPixel(f, {0.0, 0.0, c.middle + 60.9}, &column, &above));
        const auto colour = finish(linearRgb(look.route), 1.0);
        expectPixel(image, static_cast<int>(column), static_cast<int>(row), colour, 1.0,
                    name.c_str());
        const auto p = image.at(static_cast<int>(column), static_cast<int>(above));
        EXPECT_GT(std::fabs(p[0] - colour[0]) + std::fabs(p[1] - colour[1]) +
                      std::fabs(p[2] - colour[2]),
                  0.1)
            << name << " above the arc";
    }
}

// A level frame over a transparent picture without terrain, where only label cards show.
FrameSettings cardsOnlyFrame() {
    FrameSettings f = levelFrame();
    f.transparent = true;
    f.terrainShow = false;
    return f;
}

// A solid red text image of w x h pixels.
bool solidRed(int w, int h, ql3d::LabelImage* image) {
    image->width = w;
    image->height = h;
    image->rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    for (std::size_t i = 0; i < image->rgba.size(); i += 4)
        image->rgba[i] = image->rgba[i + 3] = 255;
    return true;
}

// Every label's text as a solid red image of 60 x 20 pixels.
bool solidRedText(const FrameSettings&, const FrameSettings::Label&, double,
                  ql3d::LabelImage* image) {
    return solidRed(60, 20, image);
}

// Cards of two labels at the same station: the second moves above the first. The text images
// are solid red, so the middle of each card shows red, even over a transparent picture.
TEST(RenderFrame, LabelCardsStackAboveEachOther) {
    auto scene = qltest::flatScene(3000.0);
    FrameSettings f = cardsOnlyFrame();
    FrameSettings::Label label;
    label.alpha = 1.0;
    label.text.title = "Nord";
    f.labels = {label, label};
    sharedRenderer().impl().cardImages = solidRedText;
    ql3d::RenderTimings t;
    const Image image = renderOrThrow(*scene, nullptr, {f}, "label-cards", &t);
    sharedRenderer().impl().cardImages = ql3d::renderCardImage;
    EXPECT_EQ(t.labels, 2);
    // s = 90 / 1080: the first card's middle 16 s + 10 px above the station (row 45), the second
    // one card height and 8 s higher.
    const double s = 90.0 / 1080.0;
    const int first = static_cast<int>(45.0 - 16.0 * s - 10.0);
    const int second = static_cast<int>(45.0 - 16.0 * s - 10.0 - 20.0 - 8.0 * s);
    // Column 70: the second card's stem runs down the middle of the first card.
    expectPixel(image, 70, first, {1.0, 0.0, 0.0}, 1.0, "first card");
    expectPixel(image, 70, second, {1.0, 0.0, 0.0}, 1.0, "second card");
    expectPixel(image, 5, 85, {0.0, 0.0, 0.0}, 0.0, "transparent picture");
    EXPECT_GT(image.at(80, 45)[3], 0.5f);  // the station dot
}

// The frames around as this frame's labels, with a coming label (when given) placed first from
// the next frame on.
void aroundWithComing(FrameSettings& f, const FrameSettings::Label* coming) {
    f.labelsAround.clear();
    for (int k = -ql3d::kLabelsAround; k <= ql3d::kLabelsAround; ++k) {
        f.labelsAround.push_back(f.labels);
        if (k >= 1 && coming) f.labelsAround.back().insert(f.labelsAround.back().begin(), *coming);
    }
}

// The renderer lays out the frames around with the cards of stations that have a label only
// there: the label of station 0 comes in a frame later where the card of station 1 stands and
// pushes it up, so that card fades out first, to smoothstep(0.5 / 3) = 0.0741 of itself half a
// frame from the push. Without the coming label in the frames around it shows fully.
TEST(RenderFrame, ACardFadesBeforeALabelOnlyInTheFramesAroundPushesIt) {
    auto scene = qltest::flatScene(3000.0);
    FrameSettings f = cardsOnlyFrame();
    FrameSettings::Label label;
    label.alpha = 1.0;
    label.text.title = "Nord";
    label.station = 1;
    FrameSettings::Label coming = label;
    coming.text.title = "Süd";
    coming.station = 0;
    f.labels = {label};
    sharedRenderer().impl().cardImages = solidRedText;
    const double s = 90.0 / 1080.0;
    const int middle = static_cast<int>(45.0 - 16.0 * s - 10.0);
    for (const bool comes : {true, false}) {
        SCOPED_TRACE(comes ? "a label comes in" : "no label comes in");
        aroundWithComing(f, comes ? &coming : nullptr);
        ql3d::RenderTimings t;
        const Image image = renderOrThrow(*scene, nullptr, {f}, "label-card-fading", &t);
        EXPECT_EQ(t.labels, 1);
        expectPixel(image, 70, middle, {1.0, 0.0, 0.0}, comes ? 0.0741 : 1.0, "the card");
    }
    sharedRenderer().impl().cardImages = ql3d::renderCardImage;
}

// The same push at 1080 lines (the coming label where the card stands, pushing it up by a card
// and the gap), where the station's dot is 5.5 px wide, with cards of 200 x 60:
// the card and its stem fade, while the dot's blue core shows at its label's opacity, 1 and 0.5,
// whether the card shows or not.
TEST(RenderFrame, AStationDotKeepsItsLabelsOpacityWhileItsCardFades) {
    auto scene = qltest::flatScene(3000.0);
    FrameSettings f = qltest::plainFrame(480, 1080, 45.0);
    qltest::aimCamera(f, {0.0, -1000.0, 150.0}, {0.0, 0.0, 150.0}, 40.0);
    f.transparent = true;
    f.terrainShow = false;
    f.routeColour = {0.0f, 0.0f, 1.0f, 1.0f};
    sharedRenderer().impl().cardImages = [](const FrameSettings&, const FrameSettings::Label&,
                                            double, ql3d::LabelImage* image) {
        return solidRed(200, 60, image);
    };
    for (const double alpha : {1.0, 0.5}) {
        FrameSettings::Label label;
        label.alpha = alpha;
        label.text.title = "Nord";
        label.station = 1;
        FrameSettings::Label coming = label;
        coming.alpha = 1.0;
        coming.station = 0;
        f.labels = {label};
        for (const bool comes : {true, false}) {
            SCOPED_TRACE(std::string(comes ? "a label comes in" : "no label comes in") +
                         ", label opacity " + std::to_string(alpha));
            aroundWithComing(f, comes ? &coming : nullptr);
            ql3d::RenderTimings t;
            const Image image = renderOrThrow(*scene, nullptr, {f}, "label-dot-faint", &t);
            EXPECT_EQ(t.labels, 1);
            // The card's middle 16 + 30 px above the station (row 540).
            expectPixel(image, 240, 540 - 46, {1.0, 0.0, 0.0}, comes ? 0.0741 * alpha : alpha,
                        "the card");
            // The dot: opaque as its label, blue; the shadow of a card that shows darkens it a
            // little.
            const auto dot = image.at(240, 540);
            EXPECT_NEAR(dot[3], alpha, 1e-3) << "the station dot";
            EXPECT_NEAR(dot[0], 0.0, 0.012);
            EXPECT_NEAR(dot[1], 0.0, 0.012);
            EXPECT_GT(dot[2], 0.85 * alpha);
        }
    }
    sharedRenderer().impl().cardImages = ql3d::renderCardImage;
}

// Every label's text as a solid red image 20 px high and 4 px wide a byte of its title, at most
// 120: the cards' sizes follow their texts.
bool redTextOfItsLength(const FrameSettings&, const FrameSettings::Label& label, double,
                        ql3d::LabelImage* image) {
    return solidRed(static_cast<int>(std::min<std::size_t>(4 * label.text.title.size(), 120)), 20,
                    image);
}

// Two labels side by side in a still built by hand, every frame around the same as the frame:
// the long card stacks above the short one. Whether the stations are left unset, repeated or
// one per label, and with or without the frames around, the picture is the same, and the long
// card shows fully.
TEST(RenderFrame, AStillShowsItsCardsWhateverItsStations) {
    auto scene = qltest::flatScene(3000.0);
    FrameSettings f = cardsOnlyFrame();
    FrameSettings::Label shortOne;
    shortOne.alpha = 1.0;
    shortOne.text.title = "Börse";
    shortOne.x = -0.25;
    FrameSettings::Label longOne = shortOne;
    longOne.text.title = "Evangelisch-lutherische Hauptkirche St. Jacobi";
    longOne.x = 0.25;
    sharedRenderer().impl().cardImages = redTextOfItsLength;
    std::vector<Image> images;
    for (const auto& [first, second, around] :
         {std::tuple{0u, 1u, false}, std::tuple{0u, 1u, true}, std::tuple{0u, 0u, true},
          std::tuple{3u, 3u, true}, std::tuple{1u, 0u, true}}) {
        SCOPED_TRACE(std::to_string(first) + ", " + std::to_string(second) +
                     (around ? " with the frames around" : ""));
        shortOne.station = first;
        longOne.station = second;
        f.labels = {shortOne, longOne};
        f.labelsAround.clear();
        if (around) f.labelsAround.assign(2 * ql3d::kLabelsAround + 1, f.labels);
        ql3d::RenderTimings t;
        images.push_back(renderOrThrow(*scene, nullptr, {f}, "label-still-stations", &t));
        EXPECT_EQ(t.labels, 2);
        EXPECT_EQ(images.back().pixels, images.front().pixels);
    }
    sharedRenderer().impl().cardImages = ql3d::renderCardImage;
    // s = 90 / 1080: the short card's middle is 16 s + 10 px above the stations (row 45), the
    // long one's a card height and 8 s higher; the long card is 120 px wide and its station 20 px
    // right of the middle, so it stands as far right as the 20 s margin lets it.
    const double s = 90.0 / 1080.0;
    const int row = static_cast<int>(45.0 - 16.0 * s - 10.0 - 20.0 - 8.0 * s);
    const int column = static_cast<int>(kWidth - 20.0 * s - 60.0);
    expectPixel(images.front(), column, row, {1.0, 0.0, 0.0}, 1.0, "the long card");
}

}  // namespace
