#include <gtest/gtest.h>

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
        EXPECT_EQ(f.labels[i].alpha, 1.0);
        EXPECT_EQ(f.labels[i].last, i == 2);
        // Anchored where the station projects: x in the middle, y by the distance north.
        const auto p = frametest::project(f, {0.0, -500.0 + 500.0 * i, 1.0});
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
        // The first station never fades.
        EXPECT_EQ(f.labels[0].alpha, 1.0);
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
