// The render action through the test host on a small generated package with a route, drawn by
// the real renderer (llvmpipe without a display).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "ofx/image_effect_suite.h"
#include "png_file.hpp"
#include "render/blit.hpp"
#include "render/subframe_times.hpp"
#include "renderer_impl.hpp"
#include "support/plugin_hosts.hpp"

namespace {

using ofxhost::EffectObject;
using ofxhost::HostImage;

// Output size of the layout tests; checkImage also uses kWidth as the row length of the plug-in's
// float buffer, so it only fits images this wide.
constexpr int kWidth = 64;
constexpr int kHeight = 36;

// One generated route package for the whole suite: making it is the slow part.
class RenderedInstance : public ::testing::Test {
  protected:
    // Loads the plug-in into the host; each test then makes its own instance with create.
    void SetUp() override {
        std::string message;
        ASSERT_TRUE(qltest::startLinked(host, &message)) << message;
    }

    // An instance on the generated package and its route; motion blur only when asked for, as
    // it multiplies the render time.
    void create(const ofxhost::ImageLayout& layout, bool motionBlur = false) {
        // The layout is set before the instance is made, so its output image comes in that layout.
        host.outputLayout = layout;
        effect = host.createInstance();
        ASSERT_NE(effect, nullptr);
        plugin = qltest::instanceOf(*effect);
        ASSERT_NE(plugin, nullptr);
        effect->param("mapSource")->value = {1.0};
        effect->param("mapFile")->text = (package.basemap.folder / "origin.qld").string();
        effect->param("routeFile")->text = package.routeFile.string();
        effect->param("routeProgress")->value = {0.6};
        effect->param("motionBlur")->value = {motionBlur ? 1.0 : 0.0};
        // Loading must give both a scene and a route, or the later renders would only clear.
        plugin->reloadPackage();
        ASSERT_NE(plugin->scene.load(), nullptr) << plugin->status();
        ASSERT_NE(plugin->route.load(), nullptr) << plugin->status();
    }

    const HostImage& renderOnce(const OfxRectI& window) {
        // The host hands out an image for each render, and the last one belongs to this render.
        EXPECT_EQ(host.render(*effect, 0.0, window), kOfxStatOK);
        EXPECT_FALSE(host.images.empty());
        return *host.images.back();
    }

    const qltest::RoutePackage& package = qltest::sharedRoutePackage(qltest::RouteKind::Road);
    ofxhost::Host host;
    EffectObject* effect = nullptr;
    Quorlam3DPlugin* plugin = nullptr;
};

// The value the plug-in must have written for a float v: copied, or round(clamp(v) x max).
double expected(float v, const std::string& depth) {
    if (depth == kOfxBitDepthFloat) return v;
    const double max = depth == kOfxBitDepthByte ? 255.0 : 65535.0;
    // Catches negative values and NaN alike, and both give 0.
    if (!(v > 0.0f)) return 0.0;
    // For bytes, 0.5 gives round(127.5) = 128 and 1.2 clamps to 1 and gives 255; float images keep
    // v unchanged.
    return std::round(std::min(static_cast<double>(v), 1.0) * max);
}

// Compares the window's pixels with the plug-in's float buffer and checks that nothing else
// changed. Returns the number of pixels with some alpha.
int checkImage(const HostImage& image, const std::vector<float>& pixels, const OfxRectI& window) {
    const ofxhost::ImageLayout& layout = image.layout();
    const bool alphaOnly = layout.components == kOfxImageComponentAlpha;
    // Guard bytes around the image and the row padding must keep their values.
    EXPECT_TRUE(image.guardsAndPaddingIntact());
    int covered = 0;
    for (int y = layout.bounds.y1; y < layout.bounds.y2; ++y) {
        for (int x = layout.bounds.x1; x < layout.bounds.x2; ++x) {
            // Pixels outside the window must keep the host's untouched marker in every byte.
            const bool inWindow = x >= window.x1 && x < window.x2 && y >= window.y1 && y < window.y2;
            if (!inWindow) {
                for (std::size_t b = 0; b < image.pixelBytes(); ++b)
                    if (image.pixel(x, y)[b] != HostImage::kUntouchedByte) {
                        ADD_FAILURE() << "written outside the window at " << x << "," << y;
                        // Stops at the first wrong pixel so one fault gives one failure, not
                        // thousands.
                        return covered;
                    }
                continue;
            }
            // The plug-in's buffer holds the top row first while y grows upward: with bounds
            // 0..36, y = 0 reads buffer row 35.
            const std::size_t row = static_cast<std::size_t>(layout.bounds.y2 - 1 - y);
            const std::size_t column = static_cast<std::size_t>(x - layout.bounds.x1);
            // Four floats per pixel, RGBA, in rows of kWidth pixels.
            const float* src = pixels.data() + (row * kWidth + column) * 4;
            // covered counts the pixels whose alpha is above zero.
            if (src[3] > 0.0f) ++covered;
            for (int c = 0; c < (alphaOnly ? 1 : 4); ++c) {
                // Alpha-only images compare their single component with the buffer's alpha.
                const float v = src[alphaOnly ? 3 : c];
                if (image.component(x, y, c) != expected(v, layout.depth)) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " component " << c << ": "
                                  << image.component(x, y, c) << " for " << v;
                    return covered;
                }
            }
        }
    }
    return covered;
}

// One host image layout for the parameterised render test: depth, components and whether rows run
// with negative row bytes.
struct LayoutCase {
    const char* name;
    const char* depth;
    const char* components;
    bool negativeRowBytes;
};

// Names each case in gtest's output by its short name.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class RenderLayout : public RenderedInstance, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(RenderLayout, WritesTheRenderedFrameInTheHostsLayout) {
    const LayoutCase& c = GetParam();
    // The bounds cover the whole kWidth x kHeight output, matching the buffer that checkImage
    // reads.
    create({c.depth, c.components, {0, 0, kWidth, kHeight}, 8, c.negativeRowBytes});
    const OfxRectI window{0, 0, kWidth, kHeight};
    const HostImage& image = renderOnce(window);
    // 64 x 36 pixels of four floats each: 9216 values.
    ASSERT_EQ(plugin->pixels.size(), std::size_t{kWidth} * kHeight * 4);
    // The plug-in gave the image back to the host after writing it.
    EXPECT_TRUE(image.released);
    // The package fills the picture: the frame is drawn, not cleared.
    EXPECT_GT(checkImage(image, plugin->pixels, window), kWidth * kHeight / 2);
    const std::string log = qltest::logText();
    EXPECT_NE(log.find("render t=0.000 bounds=64x36 win=(0,0..64,36)"), std::string::npos) << log;
    EXPECT_NE(log.find("qualitaet=Vorschau unterbilder=1"), std::string::npos);
    EXPECT_NE(log.find(" ok gesamt="), std::string::npos);
    std::string message;
    // The frame is also saved as a PNG named after the case, for looking at.
    EXPECT_TRUE(ofxhost::writePng(image, std::string("plugin-render-") + c.name + ".png", &message))
        << message;
}

// Each depth appears once with RGBA and once with alpha only, with negative row bytes on every
// other case.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RenderLayout,
    ::testing::Values(LayoutCase{"rgba8", kOfxBitDepthByte, kOfxImageComponentRGBA, false},
                      LayoutCase{"rgba16", kOfxBitDepthShort, kOfxImageComponentRGBA, true},
                      LayoutCase{"rgba32", kOfxBitDepthFloat, kOfxImageComponentRGBA, false},
                      LayoutCase{"alpha8", kOfxBitDepthByte, kOfxImageComponentAlpha, true},
                      LayoutCase{"alpha16", kOfxBitDepthShort, kOfxImageComponentAlpha, false},
                      LayoutCase{"alpha32", kOfxBitDepthFloat, kOfxImageComponentAlpha, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderedInstance, ASmallerWindowWritesOnlyItsPixels) {
    // With motion blur, as the preview draws it: four sub-frames at most.
    create({kOfxBitDepthByte, kOfxImageComponentRGBA, {0, 0, kWidth, kHeight}, 4, true}, true);
    // A window of 32 x 17 pixels inside the 64 x 36 image; checkImage also proves that no pixel
    // outside it changed.
    const OfxRectI window{9, 5, 41, 22};
    const HostImage& image = renderOnce(window);
    EXPECT_GT(checkImage(image, plugin->pixels, window), 0);
    const std::string log = qltest::logText();
    EXPECT_NE(log.find("win=(9,5..41,22)"), std::string::npos);
    // Preview quality draws four sub-frames here.
    EXPECT_NE(log.find("qualitaet=Vorschau unterbilder=4 "), std::string::npos) << log;
}

TEST_F(RenderedInstance, WithoutAPackageTheWindowIsCleared) {
    create({kOfxBitDepthShort, kOfxImageComponentRGBA, {0, 0, 16, 8}, 6, false});
    // With the map file emptied, the reload leaves no scene.
    effect->param("mapFile")->text = "";
    plugin->reloadPackage();
    ASSERT_EQ(plugin->scene.load(), nullptr);
    const HostImage& image = renderOnce({2, 1, 10, 6});
    EXPECT_TRUE(image.guardsAndPaddingIntact());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inWindow = x >= 2 && x < 10 && y >= 1 && y < 6;
            // Inside the window the first byte is cleared to 0; outside it keeps the untouched
            // marker.
            EXPECT_EQ(image.pixel(x, y)[0], inWindow ? 0 : HostImage::kUntouchedByte);
        }
    EXPECT_NE(qltest::logText().find("render t=0.000: kein Paket ("), std::string::npos);
}

TEST_F(RenderedInstance, AnImageBeyondTheRenderersLimitIsClearedWithoutBuffer) {
    // 20000 x 1 pixels: one side beyond 16384.
    create({kOfxBitDepthByte, kOfxImageComponentAlpha, {0, 0, 20000, 1}, 0, false});
    const HostImage& image = renderOnce({0, 0, 20000, 1});
    // No float buffer is made for the oversized image, yet the window is cleared: its last pixel
    // is 0.
    EXPECT_TRUE(plugin->pixels.empty());
    EXPECT_EQ(image.pixel(19999, 0)[0], 0);
    EXPECT_NE(qltest::logText().find("render t=0.000: Ungueltige Bildgroesse"), std::string::npos);
}

// The renderer's start fails for good in a process, so this runs in a child of its own.
TEST_F(RenderedInstance, WithoutARendererTheWindowIsCleared) {
    // The threadsafe style runs the test in a newly started copy of the program, so the failed
    // renderer start stays in that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports by exit code: 0 only if the whole image, guards and padding included, was
    // cleared and the failure was logged.
    EXPECT_EXIT(
        {
            // glvnd finds no EGL driver at all.
            setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl.json", 1);
            unsetenv("__EGL_VENDOR_LIBRARY_DIRS");
            create({kOfxBitDepthFloat, kOfxImageComponentRGBA, {0, 0, 8, 4}, 0, false});
            const HostImage& image = renderOnce({0, 0, 8, 4});
            bool cleared = image.guardsAndPaddingIntact();
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x)
                    for (std::size_t b = 0; b < image.pixelBytes(); ++b)
                        cleared = cleared && image.pixel(x, y)[b] == 0;
            const bool logged =
                qltest::logText().find("render: Metal nicht verfuegbar: ") != std::string::npos;
            std::exit(cleared && logged ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The cards of a frame see the frames around it: the plug-in hands the renderer, with the
// centre sub-frame, the labels of the kLabelsAround frames before and after, each as that frame
// resolves them when it renders alone, with its stations. The camera turns two degrees a frame,
// so every frame's labels differ.
TEST_F(RenderedInstance, TheCardsSeeTheLabelsOfTheFramesAround) {
    create({kOfxImageComponentRGBA, kOfxBitDepthFloat});
    // An ASSERT in create only returns from create; this stops the test if one failed there.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    effect->param("labelsShow")->value = {1.0};
    effect->param("labelReveal")->value = {0.0};
    // The heading goes from 0 at frame 0 to 80 at frame 40: two degrees per frame.
    effect->param("camHeading")->keys = {{0.0, {0.0}}, {40.0, {80.0}}};
    effect->param("camHeading")->updateAnimating();
    ql3d::Renderer* renderer = ql3d::Renderer::shared();
    ASSERT_NE(renderer, nullptr);
    // The hook records the centre settings handed over with the first card of each render, then
    // draws the card as usual.
    std::vector<ql3d::FrameSettings> seen;
    renderer->impl().cardImages = [&seen](const ql3d::FrameSettings& centre,
                                          const ql3d::FrameSettings::Label& label, double size,
                                          ql3d::LabelImage* image) {
        if (seen.empty()) seen.push_back(centre);  // the first card of the render
        return ql3d::renderCardImage(centre, label, size, image);
    };
    // The destructor puts the normal card hook back even when an ASSERT ends the test early, so
    // later tests use the shared renderer unchanged.
    struct Restore {
        ql3d::Renderer* renderer;
        ~Restore() { renderer->impl().cardImages = ql3d::renderCardImage; }
    } restore{renderer};
    const OfxRectI all{0, 0, kWidth, kHeight};
    // Renders the full frame at the given time and returns the centre settings of its first card,
    // or empty settings if no card was drawn.
    const auto labelsAt = [&](double time) {
        seen.clear();
        EXPECT_EQ(host.render(*effect, time, all), kOfxStatOK);
        return seen.empty() ? ql3d::FrameSettings{} : seen.front();
    };
    const ql3d::FrameSettings centre = labelsAt(20.0);
    ASSERT_FALSE(centre.labels.empty());
    // One list per frame from -kLabelsAround to +kLabelsAround, the centre frame included.
    ASSERT_EQ(centre.labelsAround.size(), 2u * ql3d::kLabelsAround + 1u);
    for (int k = -ql3d::kLabelsAround; k <= ql3d::kLabelsAround; ++k) {
        SCOPED_TRACE(k);
        const ql3d::FrameSettings alone = labelsAt(20.0 + k);
        EXPECT_EQ(alone.labelsAround.size(), centre.labelsAround.size());
        // The index k + kLabelsAround maps k = -kLabelsAround to the first list.
        const auto& around = centre.labelsAround[static_cast<size_t>(k + ql3d::kLabelsAround)];
        ASSERT_EQ(around.size(), alone.labels.size());
        for (size_t i = 0; i < around.size(); ++i) {
            EXPECT_EQ(around[i].text.title, alone.labels[i].text.title);
            EXPECT_EQ(around[i].station, alone.labels[i].station);
            EXPECT_DOUBLE_EQ(around[i].x, alone.labels[i].x);
            EXPECT_DOUBLE_EQ(around[i].y, alone.labels[i].y);
            EXPECT_DOUBLE_EQ(around[i].alpha, alone.labels[i].alpha);
        }
        if (k != 0) {
            // Frames other than the centre show their first label elsewhere, since their heading
            // differs.
            EXPECT_NE(around.front().x, centre.labels.front().x);
        }
    }
}

TEST_F(RenderedInstance, OutputIsDeclaredPremultiplied) {
    create({kOfxBitDepthByte, kOfxImageComponentRGBA, {0, 0, 8, 4}, 0, false});
    ofxhost::PropertyStore out;
    // The clip preferences action fills out with the output properties.
    ASSERT_EQ(host.action(kOfxImageEffectActionGetClipPreferences, effect->handle(), nullptr, &out),
              kOfxStatOK);
    EXPECT_EQ(out.string(kOfxImageEffectPropPreMultiplication), kOfxImagePreMultiplied);
}

struct ComponentCase {
    float v;
    unsigned expected8;
    unsigned expected16;
};

void PrintTo(const ComponentCase& c, std::ostream* os) { *os << c.v; }

class Component : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(Component, ClampsScalesAndRoundsHalvesUp) {
    const ComponentCase& c = GetParam();
    EXPECT_EQ((toComponent<unsigned char, 255>(c.v)), c.expected8);
    EXPECT_EQ((toComponent<unsigned short, 65535>(c.v)), c.expected16);
}

// Rounds as std::lround does, at every float around each half step of either depth and at a
// million random ones.
template <typename T, int MAX>
std::size_t roundsLikeLround(std::mt19937& random) {
    std::size_t differ = 0;
    const auto check = [&differ](float v) {
        // A float times 255 or 65535 is exact in double, so lround gives the reference value.
        const auto expected = static_cast<T>(std::lround(static_cast<double>(v) * MAX));
        // Only the first three differences are reported, but every one is counted.
        if (toComponent<T, MAX>(v) != expected && ++differ <= 3)
            ADD_FAILURE() << v << " at " << MAX << " gives " << +toComponent<T, MAX>(v) << ", not "
                          << +expected;
    };
    // For each half step (k + 0.5) / MAX it steps three floats down, then checks seven floats in a
    // row: the three below, the nearest one and the three above.
    for (int k = 0; k < MAX; ++k) {
        float v = static_cast<float>((k + 0.5) / MAX);
        for (int i = 0; i < 3; ++i) v = std::nextafter(v, 0.0f);
        for (int i = 0; i < 7; ++i, v = std::nextafter(v, 2.0f)) check(v);
    }
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // A million uniform floats in [0, 1) as well.
    for (int i = 0; i < 1000000; ++i) check(unit(random));
    return differ;
}

TEST(Component, RoundsAsLroundEverywhere) {
    // A fixed seed gives the same random floats on every run; the second call goes on with the
    // same generator.
    std::mt19937 random(20261216);
    EXPECT_EQ((roundsLikeLround<unsigned char, 255>(random)), 0u);
    EXPECT_EQ((roundsLikeLround<unsigned short, 65535>(random)), 0u);
}

INSTANTIATE_TEST_SUITE_P(Values, Component,
                         ::testing::Values(ComponentCase{0.5f, 128, 32768},
                                           ComponentCase{1.2f, 255, 65535},
                                           ComponentCase{-0.1f, 0, 0},
                                           ComponentCase{std::numeric_limits<float>::quiet_NaN(), 0, 0},
                                           ComponentCase{std::numeric_limits<float>::infinity(), 255, 65535},
                                           ComponentCase{0.25f, 64, 16384}));

struct SubframeCase {
    double t;
    double s;
    int m;
    std::vector<double> expected;
};

void PrintTo(const SubframeCase& c, std::ostream* os) { *os << c.m << " over " << c.s; }

class SubframeTimes : public ::testing::TestWithParam<SubframeCase> {};

TEST_P(SubframeTimes, SpreadEvenlyAroundTheRenderTime) {
    const SubframeCase& c = GetParam();
    const std::vector<double> times = subframeTimes(c.t, c.s, c.m);
    ASSERT_EQ(times.size(), c.expected.size());
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_DOUBLE_EQ(times[i], c.expected[i]);
}

// The expected times are the centres of equal slices of the span around the time: 0.5 / 4 = 0.125,
// so the first is 10 − 0.25 + 0.0625 = 9.8125; a single sample sits on the time itself, and two
// over 1.0 around 0 fall at ±0.25.
INSTANTIATE_TEST_SUITE_P(
    Plans, SubframeTimes,
    ::testing::Values(SubframeCase{10.0, 0.5, 4, {9.8125, 9.9375, 10.0625, 10.1875}},
                      SubframeCase{3.0, 2.0, 1, {3.0}},
                      SubframeCase{0.0, 1.0, 2, {-0.25, 0.25}}));

}  // namespace
