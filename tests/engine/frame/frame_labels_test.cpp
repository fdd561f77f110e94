#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame/frame_fixture.hpp"
#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/user_params.hpp"

// The station labels a frame places on screen.
namespace {

using ql3d::FrameSettings;
using ql3d::UserParams;

class FrameLabelsTest : public testing::Test {
  protected:
    // Straight down on a 1000 m route north through the origin, stations at its ends and in
    // its middle; the whole route in view.
    static UserParams above(double progress) {
        UserParams u;
        u.cameraMode = 0;
        u.camZoom = 0.0;
        u.camHeading = 0.0;
        u.camPitch = 90.0;
        u.routeProgress = progress;
        u.routeEasing = 0;
        u.routeRamp = 0.0;
        return u;
    }

    static std::shared_ptr<const ql3d::RouteData> northward() {
        return frametest::route({{0.0, -500.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 500.0, 0.0}},
                                {"Süd", "Mitte", "Nord"},
                                {{0.0, -500.0}, {0.0, 0.0}, {0.0, 500.0}});
    }

    static FrameSettings resolve(const UserParams& u, const ql3d::RouteData& r) {
        return ql3d::resolveFrame(u, frametest::flatScene(), &r, 1920, 1080);
    }

    // How much of a label shows at its anchor: all of it up to 1.2 half-images from the middle
    // on either axis, nothing at 1.6, smoothly between.
    static double edgeFade(const frametest::Projected& p) {
        const double t =
            std::clamp((std::max(std::fabs(p.x), std::fabs(p.y)) - 1.2) / 0.4, 0.0, 1.0);
        return 1.0 - t * t * (3.0 - 2.0 * t);
    }
};

TEST_F(FrameLabelsTest, AllStationsOnceTheHeadHasArrived) {
    const auto r = northward();
    UserParams u = above(1.0);
    u.labelTexts = "Anfang / Start||Ende";
    const FrameSettings f = resolve(u, *r);
    ASSERT_EQ(f.labels.size(), 3u);
    EXPECT_EQ(f.labels[0].text.title, "Anfang");
    EXPECT_EQ(f.labels[0].text.subtitle, "Start");
    EXPECT_EQ(f.labels[1].text.title, "Mitte");
    EXPECT_EQ(f.labels[2].text.title, "Ende");
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.labels[i].last, i == 2);
        // Anchored where the station projects: x in the middle, y by the distance north.
        const auto p = frametest::project(f, {0.0, -500.0 + 500.0 * i, 1.0});
        // The end stations lie beyond the edge and have begun to fade.
        EXPECT_NEAR(f.labels[i].alpha, edgeFade(p), 1e-12);
        EXPECT_EQ(f.labels[i].alpha == 1.0, i == 1);
        EXPECT_DOUBLE_EQ(f.labels[i].x, p.x);
        EXPECT_DOUBLE_EQ(f.labels[i].y, p.y);
        EXPECT_NEAR(f.labels[i].x, 0.0, 1e-9);
    }
    EXPECT_LT(f.labels[0].y, f.labels[1].y);
    EXPECT_LT(f.labels[1].y, f.labels[2].y);
    EXPECT_GT(f.labels[2].y, 1.0);  // beyond the edge, but within the margin
}

TEST_F(FrameLabelsTest, LabelsFadeInAsTheHeadApproaches) {
    const auto r = northward();
    // The fade is 40 m long (4 % of the route) and ends at the station.
    struct Case {
        double progress;
        size_t count;
        double middleAlpha;
    };
    for (const Case c : {Case{0.0, 1, 0.0}, Case{0.46, 1, 0.0}, Case{0.47, 2, 0.15625},
                         Case{0.48, 2, 0.5}, Case{0.5, 2, 1.0}, Case{0.7, 2, 1.0}}) {
        const FrameSettings f = resolve(above(c.progress), *r);
        ASSERT_EQ(f.labels.size(), c.count) << c.progress;
        // The first station never fades in; it lies beyond the edge and fades out there.
        EXPECT_NEAR(f.labels[0].alpha, edgeFade(frametest::project(f, {0.0, -500.0, 1.0})), 1e-12);
        EXPECT_EQ(f.labels[0].text.title, "Süd");
        EXPECT_FALSE(f.labels[0].last);
        if (c.count > 1) {
            EXPECT_NEAR(f.labels[1].alpha, c.middleAlpha, 1e-12) << c.progress;
        }
    }
    UserParams u = above(0.0);
    u.labelReveal = false;
    EXPECT_EQ(resolve(u, *r).labels.size(), 3u);
}

TEST_F(FrameLabelsTest, LabelsFadeOutAsTheirStationLeavesThePicture) {
    // The first station (which never fades in) at the origin, the other one far south. The
    // camera looks straight down and moves east, or north, in 2 m steps, carrying the station
    // out of the picture to the left, or out at the bottom.
    const auto r = frametest::route({{0.0, 0.0, 0.0}, {0.0, -5000.0, 0.0}}, {"Hier", "Fern"},
                                    {{0.0, 0.0}, {0.0, -5000.0}});
    struct Axis {
        double east;
        double north;
    };
    for (const Axis a : {Axis{1.0, 0.0}, Axis{0.0, 1.0}}) {
        SCOPED_TRACE(a.east > 0.0 ? "along x" : "along y");
        double previousAlpha = 1.0;
        double previousOut = 0.0;
        bool fading = false;
        bool gone = false;
        for (double d = 0.0; d <= 3000.0 && !gone; d += 2.0) {
            UserParams u = above(1.0);
            u.camEast = a.east * d;
            u.camNorth = a.north * d;
            const FrameSettings f = resolve(u, *r);
            const frametest::Projected p = frametest::project(f, {0.0, 0.0, 1.0});
            EXPECT_LT(std::fabs(a.east > 0.0 ? p.y : p.x), 1e-6) << d;
            const double out = std::max(std::fabs(p.x), std::fabs(p.y));
            const auto label = std::find_if(f.labels.begin(), f.labels.end(),
                                            [](const auto& l) { return l.text.title == "Hier"; });
            if (label == f.labels.end()) {
                // Gone only beyond the cut-off, and all but transparent the step before.
                gone = true;
                EXPECT_GT(out, 1.6) << d;
                EXPECT_LT(previousAlpha, 0.01) << d;
                continue;
            }
            EXPECT_LE(out, 1.6) << d;
            if (out <= 1.0) {
                EXPECT_EQ(label->alpha, 1.0) << d;
            }
            EXPECT_NEAR(label->alpha, edgeFade(p), 1e-12) << d;
            // No step: never faster than the fade's steepest slope, 1.5 / 0.4 per half-image.
            EXPECT_LE(std::fabs(label->alpha - previousAlpha), 3.75 * (out - previousOut) + 1e-9)
                << d;
            fading = fading || (label->alpha > 0.1 && label->alpha < 0.9);
            previousAlpha = label->alpha;
            previousOut = out;
        }
        EXPECT_TRUE(fading);
        EXPECT_TRUE(gone);
    }
}

TEST_F(FrameLabelsTest, NoLabelsWhenSwitchedOffOrWithoutARoute) {
    const auto r = northward();
    UserParams u = above(1.0);
    u.labelsShow = false;
    EXPECT_TRUE(resolve(u, *r).labels.empty());
    u = above(1.0);
    u.routeShow = false;
    EXPECT_TRUE(resolve(u, *r).labels.empty());
    EXPECT_TRUE(
        ql3d::resolveFrame(above(1.0), frametest::flatScene(), nullptr, 100, 100).labels.empty());
}

TEST_F(FrameLabelsTest, OffScreenAndEmptyLabelsAreLeftOut) {
    // Stations: behind the camera, in view, in view without a name, far east of the view.
    const std::vector<ql3d::Vec3> line{
        {0.0, -3000.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 500.0, 0.0}, {3000.0, 500.0, 0.0}};
    const std::vector<ql3d::P2> at{{0.0, -3000.0}, {0.0, 0.0}, {0.0, 500.0}, {3000.0, 500.0}};
    UserParams u = above(1.0);
    u.camPitch = 10.0;  // the eye stands about 985 m south of the origin, looking north
    const auto r = frametest::route(line, {"Hinten", "Vorn", "", "Osten"}, at);
    const FrameSettings f = resolve(u, *r);
    ASSERT_EQ(f.labels.size(), 1u);
    EXPECT_EQ(f.labels[0].text.title, "Vorn");
    EXPECT_FALSE(f.labels[0].last);
    const auto named = frametest::route(line, {"Hinten", "Vorn", "Brücke", "Osten"}, at);
    const FrameSettings g = resolve(u, *named);
    ASSERT_EQ(g.labels.size(), 2u);
    EXPECT_EQ(g.labels[1].text.title, "Brücke");

    // From above, a station 0.6 of the half-image beyond the edge is kept, further out not.
    const auto wide = frametest::route({{0.0, 0.0, 0.0}, {1000.0, 0.0, 0.0}, {2000.0, 0.0, 0.0}},
                                       {"A", "B", "C"}, {{0.0, 0.0}, {1000.0, 0.0}, {2000.0, 0.0}});
    const FrameSettings h = resolve(above(1.0), *wide);
    const double edge = frametest::project(h, {1000.0, 0.0, 1.0}).x;
    ASSERT_GT(edge, 1.0);
    ASSERT_LT(edge, 1.6);
    ASSERT_GT(frametest::project(h, {2000.0, 0.0, 1.0}).x, 1.6);
    ASSERT_EQ(h.labels.size(), 2u);
    EXPECT_EQ(h.labels[1].text.title, "B");
    EXPECT_FALSE(h.labels[1].last);
}

}  // namespace
