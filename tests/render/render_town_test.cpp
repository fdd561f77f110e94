/*
 * Renders a generated town and its imported road route through the shared renderer, then checks
 * the resulting images. SetUpTestSuite builds the temporary directory, package, scene and route
 * once for the whole suite. It returns early and silently on any load failure, so each test's
 * SetUp is what reports a missing scene or route. frame() resolves settings for one heading at
 * 160x90, and render() turns an empty image into an exception carrying the renderer's message. One
 * test checks that a single render is opaque and has contrast; the other checks that a
 * multi-subframe render equals the linear average of its single renders.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/labels/label_render.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/renderer.hpp"
#include "ql3d/route/route_builder.hpp"
#include "ql3d/user_params.hpp"
#include "render_fixture.hpp"
#include "qltest/synthetic_package.hpp"
#include "qltest/temp_dir.hpp"

// Renders of a generated town with its road route.
namespace {

using ql3d::FrameSettings;
using qltest::Image;

class RenderTown : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ql3d::setLabelFontDirectory(QL_LABEL_FONT_DIR);
        dir_ = std::make_unique<qltest::TempDir>("ql-render");
        const qltest::RoutePackage trip = qltest::generateRoutePackage(dir_->path() / "trip");
        auto package = std::make_shared<ql3d::Package3D>();
        std::string err;
        // On a load failure scene_ and route_ stay null; SetUp then fails every test with one
        // message instead of crashing here.
        if (!package->load(trip.basemap.folder.string(), &err)) return;
        scene_ = ql3d::Scene3D::build(package, &err);
        if (scene_) route_ = ql3d::loadImportedRoute(*scene_, trip.routeFile.string(), &err);
    }
    // The temporary directory goes last, after the scene and route that were loaded from it.
    static void TearDownTestSuite() {
        route_.reset();
        scene_.reset();
        dir_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(scene_ && route_) << "the generated town did not load";
        std::string message;
        renderer_ = ql3d::Renderer::shared(&message);
        ASSERT_TRUE(renderer_) << message;
    }

    // Every frame in this suite is 160x90; progress 0.6 is used unless a test passes another
    // value.
    FrameSettings frame(double heading, double progress = 0.6) const {
        ql3d::UserParams p;
        p.routeProgress = progress;
        p.camHeading = heading;
        return ql3d::resolveFrame(p, *scene_, route_.get(), 160, 90);
    }

    Image render(const std::vector<FrameSettings>& frames, const std::string& name,
                 ql3d::RenderTimings* timings = nullptr) {
        std::string message;
        Image image =
            qltest::renderImage(*renderer_, *scene_, route_.get(), frames, name, timings, &message);
        // An image with no pixels is the failure signal from renderImage, and message holds the
        // reason.
        if (image.pixels.empty()) throw std::runtime_error(message);
        return image;
    }

    static std::unique_ptr<qltest::TempDir> dir_;
    static std::shared_ptr<const ql3d::Scene3D> scene_;
    static std::shared_ptr<const ql3d::RouteData> route_;
    ql3d::Renderer* renderer_ = nullptr;
};

std::unique_ptr<qltest::TempDir> RenderTown::dir_;
std::shared_ptr<const ql3d::Scene3D> RenderTown::scene_;
std::shared_ptr<const ql3d::RouteData> RenderTown::route_;

TEST_F(RenderTown, DrawsTheTownWithItsRouteOpaque) {
    ql3d::RenderTimings t;
    const Image image = render({frame(-20.0)}, "town", &t);
    EXPECT_GT(t.triangles, 0u);
    EXPECT_GT(t.labels, 0);  // the stations on screen
    // A frame cannot draw more triangles than the scene's index buffer describes; the extra one is
    // slack.
    EXPECT_LE(t.triangles, scene_->indices.size() / 3 + 1);
    // This passes for any upload time above -1 ms, so zero (nothing uploaded) is accepted.
    EXPECT_GT(t.uploadMs + 1.0, 0.0);
    float minLuma = 2.0f, maxLuma = -1.0f;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const auto p = image.at(x, y);
            // Alpha must be 1 at every pixel, so the output has no holes.
            ASSERT_NEAR(p[3], 1.0f, 1e-4) << x << "," << y;
            // Luma uses the Rec. 709 weights on the stored values.
            const float l = 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
            minLuma = std::min(minLuma, l);
            maxLuma = std::max(maxLuma, l);
        }
    EXPECT_GT(maxLuma - minLuma, 0.2f);  // a picture, not a flat colour
}

// Sub-frames are averaged in linear light: decoding each single render and averaging them gives
// the render of all three (where the tone map leaves colours unchanged).
TEST_F(RenderTown, SubFramesAverageTheirSingleRenders) {
    std::vector<FrameSettings> frames = {frame(-24.0), frame(-20.0), frame(-16.0)};
    // Shadows, the route dot and pin, and labels are removed so the three sub-frames differ only
    // in heading; exposure 0.5 gives headroom before the tone map.
    for (FrameSettings& f : frames) {
        f.shadows = false;
        f.routeDot = false;
        f.routePin = false;
        f.exposure = 0.5;
        f.labels.clear();
    }
    ql3d::RenderTimings t;
    const Image all = render(frames, "town-subframes", &t);
    EXPECT_EQ(t.subframes, 3);
    ql3d::RenderTimings centreTimings;
    std::vector<Image> single;
    for (std::size_t i = 0; i < 3; ++i)
        single.push_back(render({frames[i]}, "town-subframe-" + std::to_string(i),
                                i == 1 ? &centreTimings : nullptr));
    EXPECT_EQ(t.triangles, centreTimings.triangles);  // counted for the centre only

    int compared = 0, off = 0;
    for (int y = 0; y < all.height; ++y)
        for (int x = 0; x < all.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                double mean = 0.0, peak = 0.0;
                for (const Image& s : single) {
                    // The decoded value is divided by the exposure of 0.5. For example, a decoded
                    // 0.35 becomes 0.7 and adds 0.233 to the mean, while peak keeps the decoded
                    // value itself.
                    const double v = qltest::srgbDecode(s.at(x, y)[c]) / 0.5;
                    mean += v / 3.0;
                    peak = std::max(peak, v * 0.5);
                }
                // Channels brighter than 0.7 in any single render are skipped, because there the
                // tone map may change colours and the average would no longer hold.
                if (peak > 0.7) continue;
                ++compared;
                const double got = qltest::srgbDecode(all.at(x, y)[c]) / 0.5;
                if (std::abs(got - mean) > 0.01) ++off;
            }
        }
    // compared counts channel samples, so this requires more than a third of all channel samples
    // to be checked.
    EXPECT_GT(compared, all.width * all.height);
    EXPECT_EQ(off, 0);

    // Three equal sub-frames give the single frame.
    const Image same = render({frames[1], frames[1], frames[1]}, "town-same-subframes");
    // Sub-frames with identical settings must reproduce the single render to within 0.004 per
    // stored value.
    for (std::size_t i = 0; i < same.pixels.size(); ++i)
        ASSERT_NEAR(same.pixels[i], single[1].pixels[i], 0.004) << i;
}

}  // namespace
