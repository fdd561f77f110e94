/*
 * Drives Renderer::render through its input checks and failure paths on a FakeDevice, which
 * records what was made and fails on request. RenderFake builds a renderer whose device factory
 * hands back the shared fake, so tests can arm failures between renders. run clears the message
 * and renders into a 16 by 8 buffer that SetUp fills with 7.0, so untouched output can be told
 * apart. Parameterised suites cover image size limits and the multisample fallback; the rest cover
 * label targets, chunk culling and one upload per scene id.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "fake_device.hpp"
#include "ql3d/renderer.hpp"
#include "render_fixture.hpp"
#include "renderer_impl.hpp"

// The render's checks and failure paths, on a device without a GPU.
namespace {

using ql3d::FrameSettings;
using qltest::FakeDevice;

class RenderFake : public ::testing::Test {
  protected:
    void SetUp() override {
        device = std::make_shared<FakeDevice>();
        std::string message;
        // The factory holds a copy of the shared pointer, so the test and the renderer work on the
        // same fake.
        renderer = ql3d::Renderer::create([d = device] { return d; }, &message);
        ASSERT_TRUE(renderer) << message;
        scene = qltest::flatScene(1000.0);
        frame = qltest::plainFrame(16, 8, 45.0);
        qltest::aimCamera(frame, {0.0, -1000.0, 150.0}, {0.0, 0.0, 150.0}, 40.0);
        // 16 x 8 RGBA floats; 7.0 marks values render has not written.
        out.assign(16 * 8 * 4, 7.0f);
    }

    // rowFloats is the stride of an output row in floats; 64 is exactly 4 x 16.
    bool run(const std::vector<FrameSettings>& frames, unsigned rowFloats,
             ql3d::RenderTimings* timings = nullptr) {
        message.clear();
        return renderer->render(*scene, nullptr, frames, out.data(), rowFloats, timings, &message);
    }

    std::shared_ptr<FakeDevice> device;
    std::unique_ptr<ql3d::Renderer> renderer;
    std::shared_ptr<ql3d::Scene3D> scene;
    FrameSettings frame;
    std::vector<float> out;
    std::string message;
};

TEST_F(RenderFake, NothingToRender) {
    // A null output buffer and, below, an empty frame list fail with the same message.
    EXPECT_FALSE(renderer->render(*scene, nullptr, {frame}, nullptr, 64, nullptr, &message));
    EXPECT_EQ(message, "Nichts zu rendern");
    EXPECT_FALSE(run({}, 64));
    EXPECT_EQ(message, "Nichts zu rendern");
    // Without a message text the failure is still reported.
    EXPECT_FALSE(renderer->render(*scene, nullptr, {}, out.data(), 64, nullptr, nullptr));
}

// Image width and height, how many floats a row has beyond 4 x width, and whether render should
// accept the case.
struct SizeCase {
    int width;
    int height;
    long rowSlack;  // rowFloats - 4 * width
    bool ok;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << " row slack " << c.rowSlack;
}

class RenderSizes : public RenderFake, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(RenderSizes, AreCheckedBeforeAnyGpuWork) {
    const SizeCase c = GetParam();
    frame.width = c.width;
    frame.height = c.height;
    const long rowFloats = 4L * c.width + c.rowSlack;
    // At least 4 floats a row and one row, so rejected cases still pass real memory; width -3 with
    // slack 20 gives a stride of -12 + 20 = 8.
    out.assign(static_cast<std::size_t>(std::max(rowFloats, 4L)) * std::max(c.height, 1), 0.0f);
    EXPECT_EQ(run({frame}, static_cast<unsigned>(rowFloats)), c.ok) << message;
    if (!c.ok) {
        EXPECT_EQ(message, "Ungueltige Bildgroesse");
        // No texture made shows the size was refused before any GPU work.
        EXPECT_EQ(device->texturesMade, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, RenderSizes,
                         ::testing::Values(SizeCase{16384, 1, 0, true}, SizeCase{1, 16384, 0, true},
                                           SizeCase{16385, 1, 0, false}, SizeCase{1, 16385, 0, false},
                                           SizeCase{0, 8, 4, false}, SizeCase{16, 0, 0, false},
                                           SizeCase{-3, 8, 20, false}, SizeCase{16, 8, -1, false},
                                           SizeCase{16, 8, 3, true}));

TEST_F(RenderFake, SceneWithoutGeometryCannotBeDrawn) {
    // Empty vertices fail with the same message as a failing buffer allocation.
    scene->vertices.clear();
    EXPECT_FALSE(run({frame}, 64));
    EXPECT_EQ(message, "Szenenpuffer konnten nicht angelegt werden");
    scene = qltest::flatScene(1000.0);
    device->buffersFail = true;
    EXPECT_FALSE(run({frame}, 64));
    EXPECT_EQ(message, "Szenenpuffer konnten nicht angelegt werden");
}

TEST_F(RenderFake, GpuErrorsLeaveTheOutputAndTimingsUntouched) {
    ql3d::RenderTimings t;
    // 99 is a value render would not set, so it shows whether the timings were written.
    t.labels = 99;
    device->commandError = "Zeitueberschreitung";
    EXPECT_FALSE(run({frame}, 64, &t));
    EXPECT_EQ(message, "GPU-Fehler: Zeitueberschreitung");
    // The command buffer failed, yet the output still holds 7.0 and the timings 99.
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(t.labels, 99);
    device->commandError.clear();
    device->commandErrorWithoutText = true;
    EXPECT_FALSE(run({frame}, 64));
    // An error without text is reported as unknown.
    EXPECT_EQ(message, "GPU-Fehler: unbekannt");
}

TEST_F(RenderFake, TargetAndPipelineFailuresEndTheRender) {
    device->textureFails = [](const gpu::TextureDescriptor& d) {
        // Only the RGBA32Float targets fail, which is enough to end the render.
        return d.pixelFormat == gpu::PixelFormat::RGBA32Float;
    };
    EXPECT_FALSE(run({frame}, 64));
    EXPECT_EQ(message, "Renderziele konnten nicht angelegt werden (Speicher?)");
    device->textureFails = nullptr;
    device->failingFunctions = {"symbolFS"};
    EXPECT_FALSE(run({frame}, 64));
    // The device's pipeline error text follows the pipeline's name.
    EXPECT_EQ(message, "Hauptpipeline: Verknuepfung fehlgeschlagen");
    device->failingFunctions.clear();
    EXPECT_TRUE(run({frame}, 64)) << message;
    // With the failures cleared render succeeds and overwrites the 7.0 with the fake's zeros.
    EXPECT_EQ(out[0], 0.0f);  // the fake reads back zeros
}

// Sample counts the device offers, whether the frame is final, and the sample count and shadow map
// size render must report.
struct SampleCase {
    std::set<int> supported;
    bool final;
    int samples;
    int shadowSize;
};

void PrintTo(const SampleCase& c, std::ostream* os) {
    *os << (c.final ? "final" : "preview") << " on " << c.supported.size() << " sample counts";
}

class RenderSamples : public ::testing::TestWithParam<SampleCase> {};

TEST_P(RenderSamples, FallBackToWhatTheDeviceOffers) {
    auto device = std::make_shared<FakeDevice>();
    device->sampleCounts = GetParam().supported;
    std::string message;
    auto renderer = ql3d::Renderer::create([device] { return device; }, &message);
    ASSERT_TRUE(renderer);
    auto scene = qltest::flatScene(1000.0);
    FrameSettings f = qltest::plainFrame(16, 8, 45.0);
    f.final = GetParam().final;
    std::vector<float> out(16 * 8 * 4);
    ql3d::RenderTimings t;
    ASSERT_TRUE(renderer->render(*scene, nullptr, {f}, out.data(), 64, &t, &message)) << message;
    EXPECT_EQ(t.samples, GetParam().samples);
    EXPECT_EQ(t.shadowSize, GetParam().shadowSize);
    // The multisample colour target exists only when 2 or more samples are used.
    EXPECT_EQ(static_cast<bool>(renderer->impl().msaaColour), GetParam().samples >= 2);
}

INSTANTIATE_TEST_SUITE_P(Devices, RenderSamples,
                         ::testing::Values(SampleCase{{1, 2, 4}, false, 2, 2048},
                                           SampleCase{{1, 2, 4}, true, 4, 4096},
                                           SampleCase{{1, 4}, false, 4, 2048},
                                           SampleCase{{1}, false, 1, 2048},
                                           SampleCase{{1, 2}, true, 1, 4096}));

TEST_F(RenderFake, LabelsAreLeftOutWhenTheirTargetsCannotBeMade) {
    FrameSettings::Label label;
    label.alpha = 1.0;
    frame.labels = {label};
    // Every label gets a 4 by 2 card image with all bytes 255.
    renderer->impl().cardImages = [](const FrameSettings&, const FrameSettings::Label&, double,
                                     ql3d::LabelImage* image) {
        image->width = 4;
        image->height = 2;
        image->rgba.assign(4 * 2 * 4, 255);
        return true;
    };
    // The quarter-size blur targets of a 16 x 8 image are 4 x 2.
    device->textureFails = [](const gpu::TextureDescriptor& d) { return d.width == 4 && d.height == 2 && d.usage != gpu::TextureUsageShaderRead; };
    ql3d::RenderTimings t;
    // The frame still renders; only the labels are left out, with a message and a label count of
    // 0.
    EXPECT_TRUE(run({frame}, 64, &t));
    EXPECT_EQ(message, "Texteebene konnte nicht angelegt werden");
    EXPECT_EQ(t.labels, 0);
    device->textureFails = nullptr;
    EXPECT_TRUE(run({frame}, 64, &t));
    EXPECT_EQ(t.labels, 1);
}

TEST_F(RenderFake, ChunksOutsideTheViewAreNotDrawn) {
    // The ground as one chunk north of the camera.
    ql3d::Chunk chunk;
    chunk.firstIndex = 0;
    // Six indices, the flat ground's two triangles, bounded by the whole 2000 m square.
    chunk.indexCount = 6;
    chunk.minX = chunk.minY = -1000.0f;
    chunk.maxX = chunk.maxY = 1000.0f;
    scene->chunks[ql3d::layerIndex(ql3d::Layer::Terrain)] = {chunk};
    ql3d::RenderTimings t;
    ASSERT_TRUE(run({frame}, 64, &t));
    EXPECT_EQ(t.triangles, 2u);
    // Looking south, away from it (more than the margin).
    qltest::aimCamera(frame, {0.0, -3000.0, 150.0}, {0.0, -6000.0, 150.0}, 40.0);
    ASSERT_TRUE(run({frame}, 64, &t));
    EXPECT_EQ(t.triangles, 0u);
    // Without culling the layer is drawn whole.
    frame.cullChunks = false;
    ASSERT_TRUE(run({frame}, 64, &t));
    EXPECT_EQ(t.triangles, 2u);
}

TEST_F(RenderFake, GeometryIsUploadedOncePerId) {
    ql3d::RenderTimings t;
    ASSERT_TRUE(run({frame}, 64, &t));
    const int buffers = device->buffersMade;
    // The first render uploads the scene buffers, which takes measurable time.
    EXPECT_GT(t.uploadMs, 0.0);
    ASSERT_TRUE(run({frame, frame, frame}, 64, &t));
    // Three more frames of the same scene id make no new buffers and report no upload time.
    EXPECT_EQ(device->buffersMade, buffers);
    EXPECT_EQ(t.uploadMs, 0.0);
    EXPECT_EQ(t.subframes, 3);
}

}  // namespace
