/*
 * Checks three pieces of per-frame preparation without drawing: the uniform block the renderer
 * fills from a frame and its look, the sun's shadow camera with its texel snapping and bias, and
 * where label cards are placed. The fixture builds a renderer on a FakeDevice and a flat 1000 m
 * scene whose buildings reach at most 40 m.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "card_layout.hpp"
#include "fake_device.hpp"
#include "ql3d/looks/colour_conversion.hpp"
#include "ql3d/looks/look.hpp"
#include "ql3d/sun_camera.hpp"
#include "ql3d/vec3_ops.hpp"
#include "render_fixture.hpp"
#include "renderer_impl.hpp"

namespace {

using ql3d::FrameSettings;
using ql3d::Vec3;
using ql3d::operator*;

class FrameUniforms : public ::testing::Test {
  protected:
    void SetUp() override {
        auto device = std::make_shared<qltest::FakeDevice>();
        std::string message;
        renderer = ql3d::Renderer::create([device] { return device; }, &message);
        ASSERT_TRUE(renderer) << message;
        scene = qltest::flatScene(1000.0);
        scene->maxBuildingHeight = 40.0f;
        frame = qltest::plainFrame(1920, 1080, 30.0);
        // The last argument is the 40 degree angle whose half, 20 degrees, appears in the route
        // width check below.
        qltest::aimCamera(frame, {100.0, -900.0, 300.0}, {0.0, 0.0, 0.0}, 40.0);
    }
    std::unique_ptr<ql3d::Renderer> renderer;
    std::shared_ptr<ql3d::Scene3D> scene;
    FrameSettings frame;
};

TEST_F(FrameUniforms, FillTheLanesFromTheFrameAndTheLook) {
    frame.routeWidth = 14.0;
    frame.transparent = true;
    frame.look = 1;
    ql3d::Mat4 sun;
    double texel = 0.0;
    // A shadow map of 2048 texels; the sun matrix and texel size come back through the two out
    // pointers, which the second call passes as null.
    const ql3d::FrameU u = renderer->impl().frameUniforms(frame, *scene, &sun, &texel, 2048);
    // Route width over the 1080 rows, scaled by tan of 20 degrees: 14 / 1080 = 0.012963, times
    // 0.36397 gives 0.004718, which the next line pins.
    EXPECT_NEAR(u.route.y, 14.0 / 1080.0 * std::tan(20.0 * std::numbers::pi / 180.0), 1e-7);
    EXPECT_NEAR(u.route.y, 0.004718, 1e-6);
    EXPECT_EQ(u.viewport.z, 1.0f);
    EXPECT_EQ(u.viewport.x, 1920.0f);
    // 2 tan(fov / 2) is the view height at unit distance, so eye.w is the height of one of the
    // 1080 rows there.
    EXPECT_NEAR(u.eye.w, 2.0 * std::tan(frame.fov / 2.0) / 1080.0, 1e-9);
    const ql3d::Look& look = ql3d::lookFor(1);
    EXPECT_EQ(u.skyZenith.x, ql3d::linear(look.skyZenith).r);
    EXPECT_EQ(u.skyZenith.w, 1.0f);
    EXPECT_EQ(u.style.x, look.contactShadow);
    EXPECT_EQ(u.tint.w, look.tintShare);
    EXPECT_EQ(u.sunColour.w, 0.75f);
    EXPECT_EQ(u.shadow.x, 1.0f);
    EXPECT_EQ(u.shadow.w, 0.0f);
    // The 2000 m wide scene over 2048 texels gives about 0.977 m per texel.
    EXPECT_NEAR(texel, 2000.0 / 2048.0, 1e-12);
    EXPECT_EQ(u.shadowViewProj[0], static_cast<float>(sun.m[0]));
    frame.transparent = false;
    frame.shadows = false;
    // With transparency and shadows off, viewport.z and shadow.x drop to 0, and null out pointers
    // are accepted.
    const ql3d::FrameU opaque = renderer->impl().frameUniforms(frame, *scene, nullptr, nullptr, 2048);
    EXPECT_EQ(opaque.viewport.z, 0.0f);
    EXPECT_EQ(opaque.shadow.x, 0.0f);
}

TEST(SunCamera, TheFocusLandsInTheMiddleOfTheMap) {
    // Three unit sun directions, straight up, oblique and near the horizon (z 0.141), must all put
    // the focus at the map's centre with a depth strictly between 0 and 1.
    for (const Vec3& sun : {Vec3{0.0, 0.0, 1.0}, Vec3{0.6, -0.48, 0.64}, Vec3{0.0, 0.99, 0.141}}) {
        const ql3d::SunCamera cam = ql3d::sunCamera(sun, {0.0, 0.0, 0.0}, 1000.0, 1.0, 40.0, 2048);
        for (double v : cam.viewProj.m) ASSERT_TRUE(std::isfinite(v));
        const auto c = ql3d::transformPoint(cam.viewProj, {0.0, 0.0, 0.0});
        EXPECT_NEAR(c[0], 0.0, 1e-9);
        EXPECT_NEAR(c[1], 0.0, 1e-9);
        EXPECT_GT(c[2], 0.0);
        EXPECT_LT(c[2], 1.0);
        // A point towards the sun is nearer the light: smaller depth.
        const auto up = ql3d::transformPoint(cam.viewProj, sun * 100.0);
        EXPECT_LT(up[2], c[2]);
    }
}

TEST(SunCamera, SnapsTheFocusToWholeTexels) {
    const Vec3 sun{0.6, -0.48, 0.64};
    const ql3d::SunCamera a = ql3d::sunCamera(sun, {0.0, 0.0, 0.0}, 1000.0, 1.0, 40.0, 2048);
    // Offsets of 0.3 and 0.2 texel snap back to the same whole texel, so the map's x and y rows
    // must equal those of a.
    const ql3d::SunCamera b = ql3d::sunCamera(sun, {0.3 * a.texel, 0.2 * a.texel, 0.0}, 1000.0,
                                              1.0, 40.0, 2048);
    // The map's x and y rows stay; only the depth follows the focus along the light.
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(a.viewProj.at(0, c), b.viewProj.at(0, c), 1e-12) << c;
        EXPECT_NEAR(a.viewProj.at(1, c), b.viewProj.at(1, c), 1e-12) << c;
    }
    // 1.5 texels no longer snaps back to the origin, so the x translation must change.
    const ql3d::SunCamera moved = ql3d::sunCamera(sun, {1.5 * a.texel, 0.0, 0.0}, 1000.0, 1.0,
                                                  40.0, 2048);
    EXPECT_GT(std::abs(moved.viewProj.at(0, 3) - a.viewProj.at(0, 3)), 1e-6);
    const ql3d::SunCamera big = ql3d::sunCamera(sun, {0.0, 0.0, 0.0}, 1000.0, 1.0, 40.0, 4096);
    // Doubling the map size halves the texel and, through the formula below, shrinks the bias.
    EXPECT_DOUBLE_EQ(big.texel, a.texel / 2.0);
    EXPECT_LT(big.bias, a.bias);
    // With texel 2000 / 2048 = 0.9766 and distance 2540 this is (0.586 + 0.15) / 5080, about
    // 1.45e-4.
    EXPECT_DOUBLE_EQ(a.bias, (0.6 * a.texel + 0.15) / (2.0 * a.distance));
    // Twice the 1000 passed in, plus the 40 m height limit, plus a further 500.
    EXPECT_DOUBLE_EQ(a.distance, 2000.0 + 40.0 + 500.0);
}

TEST(CardLayout, TheLastStationClearsThePinAndCardsAvoidEachOther) {
    // Cards are laid out in pixels of a 1920 by 1080 picture; a default label anchors at row 540,
    // the middle.
    FrameSettings f = qltest::plainFrame(1920, 1080, 30.0);
    f.routePin = true;
    FrameSettings::Label label;
    label.alpha = 1.0;
    // Each call replaces the frame's labels and asks for one card per label, in label order, with
    // the sizes 200 and 60.
    const auto lay = [&f](const std::vector<FrameSettings::Label>& labels) {
        f.labels = labels;
        std::vector<ql3d::CardRequest> requests;
        for (size_t i = 0; i < labels.size(); ++i) requests.push_back({i, 200, 60});
        return ql3d::layoutCards(f, requests);
    };
    const ql3d::PlacedCard a = lay({label}).front();
    EXPECT_DOUBLE_EQ(a.bounds.bottom, 540.0 - 16.0);
    FrameSettings::Label last = label;
    last.last = true;
    const ql3d::PlacedCard pinned = lay({last}).front();
    // The last station's card sits a further 46 pixels up, clear of the route pin switched on
    // above.
    EXPECT_DOUBLE_EQ(pinned.bounds.bottom, 540.0 - 16.0 - 46.0);
    const ql3d::PlacedCard b = lay({label, label}).back();
    // A second card at the same anchor stacks above the first with an 8 pixel gap.
    EXPECT_DOUBLE_EQ(b.bounds.bottom, a.bounds.top - 8.0);
    // Near the top edge the second card goes below the first.
    label.y = 0.8;  // anchor at row 108
    const std::vector<ql3d::PlacedCard> top = lay({label, label});
    EXPECT_DOUBLE_EQ(top[1].bounds.top, top[0].bounds.bottom + 8.0);
    EXPECT_DOUBLE_EQ(top[1].shown, 1.0);
    // Cards stay inside the picture.
    label.x = 1.0;
    const ql3d::PlacedCard edge = lay({label}).front();
    EXPECT_DOUBLE_EQ(edge.bounds.right, 1920.0 - 20.0);
    // min(1.05 x 30, 30) = min(31.5, 30) = 30.
    EXPECT_FLOAT_EQ(edge.block.style.y, std::min(1.05f * 30.0f, 30.0f));
    EXPECT_FLOAT_EQ(edge.block.anchor.w, 1.0f);
}

}  // namespace
