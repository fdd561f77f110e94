#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_device.hpp"
#include "ql3d/renderer.hpp"
#include "render_fixture.hpp"

// Which program each layer draw runs, on a device without a GPU: each layer the surface program
// of its kind, with the shadow lookup only where shadows are on and the kind shows them.
namespace {

using Programs = std::vector<std::string>;

struct ProgramCase {
    const char* name;
    bool shadows;
    bool transparent;
    Programs expected;  // every indexed draw of the render, in order
};

class SurfacePrograms : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(SurfacePrograms, EachLayerRunsTheProgramOfItsKind) {
    const ProgramCase& c = GetParam();
    auto device = std::make_shared<qltest::FakeDevice>();
    std::string message;
    auto renderer = ql3d::Renderer::create([device] { return device; }, &message);
    ASSERT_TRUE(renderer) << message;
    // One square as the base plane, the terrain, the water and the buildings.
    auto scene = qltest::flatScene(1000.0);
    const ql3d::LayerRange square = scene->ranges[ql3d::layerIndex(ql3d::Layer::Terrain)];
    for (ql3d::Layer layer : {ql3d::Layer::Base, ql3d::Layer::Water, ql3d::Layer::Buildings})
        scene->ranges[ql3d::layerIndex(layer)] = square;
    ql3d::FrameSettings frame = qltest::plainFrame(16, 8, 45.0);
    qltest::aimCamera(frame, {0.0, -1000.0, 150.0}, {0.0, 0.0, 150.0}, 40.0);
    frame.shadows = c.shadows;
    frame.transparent = c.transparent;
    std::vector<float> out(16 * 8 * 4);
    ASSERT_TRUE(renderer->render(*scene, nullptr, {frame}, out.data(), 64, nullptr, &message))
        << message;
    EXPECT_EQ(device->indexedDrawPrograms, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SurfacePrograms,
    ::testing::Values(
        // The shadow map (terrain and buildings, no fragment program), then the layers: the
        // base plane never reads the shadow.
        ProgramCase{"Shadows", true, false,
                    {"", "", "surfaceBaseNoShadowFS", "surfaceTerrainFS", "surfaceWaterFS",
                     "surfaceBuildingFS"}},
        ProgramCase{"NoShadows", false, false,
                    {"surfaceBaseNoShadowFS", "surfaceTerrainNoShadowFS",
                     "surfaceWaterNoShadowFS", "surfaceBuildingNoShadowFS"}},
        // A transparent frame has no base plane.
        ProgramCase{"TransparentShadows", true, true,
                    {"", "", "surfaceTerrainFS", "surfaceWaterFS", "surfaceBuildingFS"}}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

}  // namespace
