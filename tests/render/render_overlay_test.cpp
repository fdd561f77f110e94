#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "card_layout.hpp"
#include "hand_scene.hpp"
#include "ql3d/renderer.hpp"
#include "ql3d/route/route_data.hpp"
#include "ql3d/vec3_ops.hpp"
#include "render_fixture.hpp"
#include "renderer_impl.hpp"

// What is drawn over the map: the route with its casing, glow and hidden part, the head dot and
// the glass of the label cards. Each scene is built for one term, seen from straight above, and
// compared pixel by pixel with what the drawing formulas give on the CPU.
namespace {

using ql3d::FrameSettings;
using ql3d::Vec3;
using qltest::Image;
using Rgb = std::array<double, 3>;

constexpr int kWidth = 240;
constexpr int kHeight = 432;  // 0.4 of 1080 lines
constexpr double kScale = kHeight / 1080.0;
constexpr double kTolerance = 0.012;

using qltest::renderOrThrow;
using qltest::sharedRenderer;

// A frame looking (almost) straight down from a height onto the origin, north up, everything of
// the route off, the sky and (without terrain) the ground transparent.
FrameSettings fromAbove(int width, double height) {
    FrameSettings f = qltest::plainFrame(width, kHeight, 45.0);
    f.shadows = false;
    qltest::aimCamera(f, {0.0, -0.01 * height, height}, {0.0, 0.0, 0.0}, 40.0);
    f.transparent = true;
    f.terrainShow = false;
    return f;
}

// The final pass on a premultiplied linear colour: tone map and sRGB, premultiplied again.
std::array<double, 4> finished(Rgb premultiplied, double alpha) {
    if (alpha <= 1e-5) return {0.0, 0.0, 0.0, 0.0};
    for (double& v : premultiplied) v = std::max(v / alpha, 0.0);
    const Rgb c = qltest::neutralTonemap(premultiplied);
    return {qltest::srgbEncode(c[0]) * alpha, qltest::srgbEncode(c[1]) * alpha,
            qltest::srgbEncode(c[2]) * alpha, alpha};
}

void expectPixel(const Image& image, int column, int row, const std::array<double, 4>& expected,
                 double tolerance, const std::string& what) {
    const auto p = image.at(column, row);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(p[i], expected[i], tolerance)
            << what << ", column " << column << ", row " << row << ", channel " << i;
}

// The linear colour of an opaque pixel whose value lies below the tone map's knee.
Rgb linearOf(const Image& image, int column, int row) {
    const auto p = image.at(column, row);
    EXPECT_NEAR(p[3], 1.0, 1e-3);
    Rgb c{};
    for (int i = 0; i < 3; ++i) {
        c[i] = qltest::srgbDecode(p[i]);
        EXPECT_LT(c[i], 0.75) << "beyond the tone map's knee";
    }
    return c;
}

Rgb rgbOf(const ql3d::Colour& c) {
    return {c.r, c.g, c.b};
}

// A straight route northwards along x = 0, fully drawn.
std::shared_ptr<const ql3d::RouteData> northRoute() {
    std::vector<Vec3> points;
    for (int i = 0; i <= 6; ++i) points.push_back({0.0, -300.0 + 100.0 * i, 0.0});
    auto route = ql3d::RouteData::fromLocal(points, {"A", "B"}, {});
    if (!route) throw std::runtime_error("route");
    return route;
}

void showRoute(FrameSettings& f, Rgb colour, Rgb casing, double glow, bool casingOn, bool xray) {
    f.routeShown = true;
    f.headDistance = 1e6;
    f.routeWidth = 60.0;  // 24 pixels at 432 lines
    f.routeColour = {static_cast<float>(colour[0]), static_cast<float>(colour[1]),
                     static_cast<float>(colour[2]), 1.0f};
    f.casingColour = {static_cast<float>(casing[0]), static_cast<float>(casing[1]),
                      static_cast<float>(casing[2]), 1.0f};
    f.routeGlow = glow;
    f.routeCasing = casingOn;
    f.routeXray = xray;
}

// The route line across at one pixel: side a in 0..1 of the half width, aa the smoothing.
struct RouteFragment {
    Rgb colour;
    double alpha;
};
RouteFragment routeFragment(const FrameSettings& f, double a, double aa, bool visiblePart) {
    const bool casing = f.routeCasing && visiblePart;
    const double edge = casing ? 0.62 : 1.0;
    const double core = 1.0 - qltest::smoothstep(edge - aa, edge + aa, a);
    const double outer = 1.0 - qltest::smoothstep(1.0 - 2.0 * aa, 1.0, a);
    RouteFragment out;
    for (int i = 0; i < 3; ++i) {
        const double c = rgbOf(f.routeColour)[i] * f.routeGlow;
        out.colour[i] =
            casing ? rgbOf(f.casingColour)[i] + (c - rgbOf(f.casingColour)[i]) * core : c;
    }
    out.alpha = (casing ? outer : core) * (visiblePart ? 1.0 : 0.4);
    return out;
}

// Pixels of the row through the route's middle, with their side (0 centre, 1 edge); the line is
// routeWidth / 1080 of the image height wide there.
struct Across {
    int column;
    double side;
};
std::vector<Across> acrossTheRoute(const FrameSettings& f, int row) {
    double centre = 0.0, centreRow = 0.0;
    EXPECT_TRUE(qltest::projectToPixel(f, {0.0, 0.0, 0.9}, &centre, &centreRow));
    const double half = f.routeWidth / 1080.0 * f.height / 2.0;
    std::vector<Across> out;
    for (int column = 0; column < f.width; ++column) {
        const double side = std::fabs(column + 0.5 - centre) / half;
        if (side <= 0.95) out.push_back({column, side});
    }
    EXPECT_LT(std::fabs(row + 0.5 - centreRow), 1.0);
    return out;
}

// The visible route on empty ground: the core in the route colour times the glow, the casing
// in its colour from 0.62 of the half width outwards; without casing the core fills the line.
TEST(RenderOverlay, RouteCasingAndGlow) {
    auto scene = qltest::flatScene(3000.0);
    const auto route = northRoute();
    struct Case {
        bool casing;
        double glow;
        const char* name;
    };
    for (const Case c : {Case{true, 1.5, "route-casing"}, Case{false, 2.0, "route-no-casing"}}) {
        FrameSettings f = fromAbove(kWidth, 600.0);
        showRoute(f, {0.10, 0.30, 0.22}, {0.70, 0.18, 0.08}, c.glow, c.casing, false);
        const Image image = renderOrThrow(*scene, route.get(), {f}, c.name);
        const int row = kHeight / 2;
        const double aa = 0.5 / (f.routeWidth / 1080.0 * f.height / 2.0);
        const auto pixels = acrossTheRoute(f, row);
        ASSERT_GT(pixels.size(), 20u);
        for (const Across& p : pixels) {
            const RouteFragment r = routeFragment(f, p.side, aa, true);
            Rgb premultiplied{};
            for (int i = 0; i < 3; ++i) premultiplied[i] = r.colour[i] * r.alpha;
            expectPixel(image, p.column, row, finished(premultiplied, r.alpha), kTolerance, c.name);
        }
        expectPixel(image, 10, row, {0.0, 0.0, 0.0, 0.0}, 1e-6, "beside the route");
    }
}

// A flat-roofed building 30 m high over the middle of the route: the hidden part shows through
// the roof at 0.4 of the route colour (times the glow), without casing; with the x-ray switch
// off the roof alone.
TEST(RenderOverlay, RouteHiddenPartShowsThroughTheRoof) {
    // A box of 160 m × 120 m with its roof at 30 m.
    qltest::HandScene hand;
    hand.ground(3000.0);
    hand.building(-80.0, -60.0, 80.0, 60.0, 30.0, 0.0f);
    const auto scene = hand.build();
    const auto route = northRoute();
    for (const bool xray : {true, false}) {
        FrameSettings f = fromAbove(kWidth, 600.0);
        f.look = 1;  // "Nacht": a dark roof, below the tone map's knee
        showRoute(f, {0.10, 0.30, 0.22}, {0.70, 0.18, 0.08}, 1.5, true, xray);
        const Image image =
            renderOrThrow(*scene, route.get(), {f}, xray ? "route-xray" : "route-no-xray");
        const int row = kHeight / 2;
        const Rgb roof = linearOf(image, kWidth / 2 + 50, row);
        const double aa = 0.5 / (f.routeWidth / 1080.0 * f.height / 2.0);
        const auto pixels = acrossTheRoute(f, row);
        ASSERT_GT(pixels.size(), 20u);
        for (const Across& p : pixels) {
            const RouteFragment r = routeFragment(f, p.side, aa, false);
            const double alpha = xray ? r.alpha : 0.0;
            Rgb c{};
            for (int i = 0; i < 3; ++i) c[i] = r.colour[i] * alpha + roof[i] * (1.0 - alpha);
            expectPixel(image, p.column, row, finished(c, 1.0), kTolerance,
                        xray ? "hidden part" : "roof");
        }
    }
}

// The route-head dot on empty ground, away from the puck drawn over its middle: the halo, the
// beam ahead in the direction of travel and the drop shadow below, over transparent black.
TEST(RenderOverlay, HeadDotHaloBeamAndShadow) {
    auto scene = qltest::flatScene(3000.0);
    const Rgb colour{0.10, 0.35, 0.80};
    const double r = 40.0 * kScale;  // symbol size 40 at 1080 lines
    struct Sample {
        double ahead, aside;  // in radii, along and across the direction of travel
    };
    const Sample samples[] = {{2.0, 0.0},  {1.5, 0.0},   {0.0, 1.45}, {0.0, -1.45},
                              {-1.3, 0.0}, {-1.35, 0.6}, {0.0, 2.6},  {2.0, 0.9}};
    for (const auto& [dx, dy] : {std::pair{0.0, 1.0}, std::pair{1.0, 0.0}}) {
        FrameSettings f = fromAbove(kWidth, 400.0);
        f.routeDot = true;
        f.routeSymbol = 0;
        f.symbolSize = 40.0;
        f.headPosition = {0.0, 0.0, 1.0};
        f.headColour = {static_cast<float>(colour[0]), static_cast<float>(colour[1]),
                        static_cast<float>(colour[2]), 1.0f};
        f.headScreenDir = {dx, dy};
        const Image image =
            renderOrThrow(*scene, nullptr, {f}, dx > 0.5 ? "head-dot-east" : "head-dot-north");
        double ax = 0.0, ay = 0.0;
        ASSERT_TRUE(qltest::projectToPixel(f, f.headPosition, &ax, &ay));
        for (const Sample& s : samples) {
            // Screen offset (y up) of the sample, then the pixel that holds it.
            const double ox = (s.ahead * dx + s.aside * dy) * r;
            const double oy = (s.ahead * dy - s.aside * dx) * r;
            const int column = static_cast<int>(std::floor(ax + ox));
            const int row = static_cast<int>(std::floor(ay - oy));
            const double px = column + 0.5 - ax, py = ay - (row + 0.5);
            const double qx = px * dy - py * dx, qy = px * dx + py * dy;
            const double dq = std::hypot(qx, qy);
            std::array<double, 4> acc{};  // premultiplied
            const auto layer = [&acc](Rgb c, double a) {
                for (int i = 0; i < 3; ++i) acc[i] = c[i] * a + acc[i] * (1.0 - a);
                acc[3] = a + acc[3] * (1.0 - a);
            };
            const auto coverage = [](double d) { return 1.0 - qltest::smoothstep(-0.75, 0.75, d); };
            layer(colour, (1.0 - qltest::smoothstep(1.6 * r, 2.3 * r, dq)) * 0.13);
            const double angle = std::fabs(std::atan2(qx, qy));
            const double beam = (1.0 - qltest::smoothstep(0.32, 0.55, angle)) *
                                (1.0 - qltest::smoothstep(0.9 * r, 3.0 * r, dq)) *
                                qltest::smoothstep(0.6 * r, 1.1 * r, dq);
            layer(colour, 0.5 * beam);
            const double shadowed = std::hypot(px, py + 0.14 * r) - r;
            layer({0.0, 0.0, 0.0}, (1.0 - qltest::smoothstep(-0.1 * r, 0.55 * r, shadowed)) * 0.28);
            layer({1.0, 1.0, 1.0}, coverage(dq - r));
            layer(colour, coverage(dq - 0.66 * r));
            expectPixel(image, column, row, finished({acc[0], acc[1], acc[2]}, acc[3]), kTolerance,
                        "dot sample " + std::to_string(s.ahead) + "/" + std::to_string(s.aside));
        }
    }
}

// A label card over green stripes running north: its middle shows the picture blurred at a
// quarter of the size (a 4 × 4 box, then nine taps 1.6 texels apart each way), made more
// colourful and tinted towards white (light glass) or a dark grey (dark glass), with the top
// sheen. The card's text image is transparent.
TEST(RenderOverlay, LabelGlassBlursAndTintsThePicture) {
    constexpr int width = 320;
    qltest::HandScene hand;
    hand.ground(3000.0);
    for (double x = -400.0; x < 400.0; x += 64.0)
        hand.area(ql3d::Layer::Green, x, -500.0, x + 32.0, 500.0);
    const auto scene = hand.build();

    FrameSettings f = fromAbove(width, 600.0);
    f.transparent = false;
    f.terrainShow = true;
    f.exposure = 0.8;  // keeps the picture below the tone map's knee
    const Image picture = renderOrThrow(*scene, nullptr, {f}, "stripes");
    // The picture in linear light times the exposure, as the glass reads it.
    std::vector<Rgb> lit(static_cast<std::size_t>(width) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < width; ++x)
            lit[static_cast<std::size_t>(y) * width + x] = linearOf(picture, x, y);

    // Quarter size: each texel the mean of a 4 × 4 block.
    const int qw = width / 4, qh = kHeight / 4;
    std::vector<Rgb> quarter(static_cast<std::size_t>(qw) * qh);
    for (int j = 0; j < qh; ++j)
        for (int i = 0; i < qw; ++i)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    for (int c = 0; c < 3; ++c)
                        quarter[static_cast<std::size_t>(j) * qw + i][c] +=
                            lit[static_cast<std::size_t>(4 * j + y) * width + 4 * i + x][c] / 16.0;
    // Bilinear sampling at texel coordinates (texel centres at +0.5), clamped to the edge.
    const auto sample = [&](const std::vector<Rgb>& t, double u, double v) {
        const auto at = [&](int i, int j) {
            return t[static_cast<std::size_t>(std::clamp(j, 0, qh - 1)) * qw +
                     std::clamp(i, 0, qw - 1)];
        };
        const double fu = u - 0.5, fv = v - 0.5;
        const int i = static_cast<int>(std::floor(fu)), j = static_cast<int>(std::floor(fv));
        const double a = fu - i, b = fv - j;
        Rgb out{};
        for (int c = 0; c < 3; ++c)
            out[c] = (at(i, j)[c] * (1 - a) + at(i + 1, j)[c] * a) * (1 - b) +
                     (at(i, j + 1)[c] * (1 - a) + at(i + 1, j + 1)[c] * a) * b;
        return out;
    };
    const double weights[5] = {0.2270270, 0.1945946, 0.1216216, 0.0540540, 0.0162162};
    const auto blur = [&](const std::vector<Rgb>& from, double dx, double dy) {
        std::vector<Rgb> to(from.size());
        for (int j = 0; j < qh; ++j)
            for (int i = 0; i < qw; ++i) {
                Rgb sum{};
                for (int k = -4; k <= 4; ++k) {
                    const double o = 1.6 * k;
                    const Rgb t = sample(from, i + 0.5 + o * dx, j + 0.5 + o * dy);
                    for (int c = 0; c < 3; ++c) sum[c] += t[c] * weights[std::abs(k)];
                }
                to[static_cast<std::size_t>(j) * qw + i] = sum;
            }
        return to;
    };
    const std::vector<Rgb> blurred = blur(blur(quarter, 1.0, 0.0), 0.0, 1.0);

    FrameSettings::Label label;
    label.alpha = 1.0;
    label.text.title = "Glas";
    label.y = -0.2;
    f.labels = {label};
    constexpr int cardW = 120, cardH = 48;
    // The renderer's own text images come back however the test ends.
    struct Restore {
        ~Restore() { sharedRenderer().impl().cardImages = ql3d::renderCardImage; }
    } restore;
    sharedRenderer().impl().cardImages = [](const FrameSettings&, const FrameSettings::Label&,
                                            double, ql3d::LabelImage* image) {
        image->width = cardW;
        image->height = cardH;
        image->rgba.assign(static_cast<std::size_t>(cardW) * cardH * 4, 0);
        return true;
    };
    for (const int style : {0, 1}) {
        f.labelStyle = style;
        const Image card =
            renderOrThrow(*scene, nullptr, {f}, style == 0 ? "glass-light" : "glass-dark");
        const ql3d::CardBounds b = ql3d::layoutCards(f, {{0, cardW, cardH}}).front().bounds;
        const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
        const double hw = cardW / 2.0, hh = cardH / 2.0;
        const double radius = std::min(1.05 * kScale * f.labelSize, hh);
        int compared = 0;
        double worst = 0.0;
        std::string where;
        for (int y = static_cast<int>(b.top); y < static_cast<int>(b.bottom); ++y) {
            for (int x = static_cast<int>(b.left); x < static_cast<int>(b.right); ++x) {
                const double px = x + 0.5 - cx, py = y + 0.5 - cy;
                // Rounded box distance; only the middle, clear of the rim, the refracting edge
                // and the inner line.
                const double qx = std::fabs(px) - hw + radius, qy = std::fabs(py) - hh + radius;
                const double d = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) +
                                 std::min(std::max(qx, qy), 0.0) - radius;
                if (-d < 16.0 * kScale + 1.5) continue;
                Rgb bg = sample(blurred, (x + 0.5) / 4.0, (y + 0.5) / 4.0);
                for (double& v : bg) v = qltest::srgbEncode(v);
                const double luma = 0.2126 * bg[0] + 0.7152 * bg[1] + 0.0722 * bg[2];
                const Rgb dark{0.07, 0.08, 0.10};
                const double sheen = (style == 0 ? 0.05 : 0.04) *
                                     (1.0 - std::clamp((py + hh) / (2.0 * hh), 0.0, 1.0));
                std::array<double, 4> expected{0.0, 0.0, 0.0, 1.0};
                for (int c = 0; c < 3; ++c) {
                    const double vivid = std::clamp(luma + (bg[c] - luma) * 1.35, 0.0, 1.0);
                    const double tinted = style == 0 ? vivid + (1.0 - vivid) * 0.34
                                                     : vivid + (dark[c] - vivid) * 0.52;
                    expected[c] = std::clamp(tinted + sheen, 0.0, 1.0);
                }
                const auto got = card.at(x, y);
                for (int c = 0; c < 4; ++c) {
                    const double error = std::fabs(got[c] - expected[c]);
                    if (error <= worst) continue;
                    worst = error;
                    where = "column " + std::to_string(x) + ", row " + std::to_string(y) +
                            ", channel " + std::to_string(c) + ": " + std::to_string(got[c]) +
                            " instead of " + std::to_string(expected[c]);
                }
                ++compared;
            }
        }
        EXPECT_GT(compared, 1000) << style;
        EXPECT_LT(worst, 0.004) << (style == 0 ? "light glass, " : "dark glass, ") << where;
    }
}

}  // namespace
