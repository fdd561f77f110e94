/*
 * Drives Renderer creation and its Impl internals against a FakeDevice whose switches make shader
 * library compilation, pipeline linking, texture creation or buffer creation fail. start() wraps
 * Renderer::create with a factory that returns the given fake. The tests check the error message
 * for each failure point and the depth, stencil, sampler and blend states made at start-up. They
 * also cover the per-sample-count scene pipeline cache, when render targets are remade or dropped,
 * the quarter-size UI targets, and the four-entry geometry cache. The final test uses the real
 * shared renderer on the system GPU.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "fake_device.hpp"
#include "ql3d/renderer.hpp"
#include "renderer_impl.hpp"

namespace {

using qltest::FakeDevice;

// The factory lambda captures the shared_ptr, so every call hands back the same fake, and the test
// keeps access to its counters.
std::unique_ptr<ql3d::Renderer> start(const std::shared_ptr<FakeDevice>& device,
                                      std::string* message) {
    return ql3d::Renderer::create([device] { return device; }, message);
}

TEST(RendererSetup, WithoutADeviceTheStartFails) {
    std::string message;
    // A factory returning null makes create return null and write the no-device message.
    EXPECT_FALSE(ql3d::Renderer::create([] { return nullptr; }, &message));
    EXPECT_EQ(message, "Kein Metal-Geraet verfuegbar");
}

TEST(RendererSetup, ShaderCompileFailuresCarryTheCompilerText) {
    auto device = std::make_shared<FakeDevice>();
    // The compiler's text is appended verbatim after the shader-compile prefix.
    device->libraryError = "0:12(3): error: syntax error";
    std::string message;
    EXPECT_FALSE(start(device, &message));
    EXPECT_EQ(message, "Shader uebersetzen fehlgeschlagen: 0:12(3): error: syntax error");

    auto silent = std::make_shared<FakeDevice>();
    // A library failure that reports no text ends the message with the unknown marker instead.
    silent->libraryFailsSilently = true;
    EXPECT_FALSE(start(silent, &message));
    EXPECT_EQ(message, "Shader uebersetzen fehlgeschlagen: unbekannt");
}

struct PipelineFailure {
    const char* function;
    const char* word;
};

// PrintTo labels each parameter by its shader function in gtest output.
void PrintTo(const PipelineFailure& c, std::ostream* os) { *os << c.function; }

class RendererInitPipelines : public ::testing::TestWithParam<PipelineFailure> {};

// Failing any one start-up pipeline's function fails create, and the message names that pipeline's
// word.
TEST_P(RendererInitPipelines, EachPipelineFailsWithItsWord) {
    auto device = std::make_shared<FakeDevice>();
    device->failingFunctions = {GetParam().function};
    std::string message;
    EXPECT_FALSE(start(device, &message));
    EXPECT_EQ(message, std::string(GetParam().word) + ": Verknuepfung fehlgeschlagen");
}

INSTANTIATE_TEST_SUITE_P(All, RendererInitPipelines,
                         ::testing::Values(PipelineFailure{"shadowVS", "Schattenpipeline"},
                                           PipelineFailure{"accumulateFS", "Akkumulation"},
                                           PipelineFailure{"finalFS", "Ausgabe"},
                                           PipelineFailure{"downsampleFS", "Verkleinern"},
                                           PipelineFailure{"blurFS", "Weichzeichnen"},
                                           PipelineFailure{"labelFS", "Stationstexte"}));

TEST(RendererSetup, APipelineErrorWithoutTextSaysUnknown) {
    auto device = std::make_shared<FakeDevice>();
    device->failingFunctions = {"finalFS"};
    // With the device's pipeline error text cleared, the message falls back to the unknown marker
    // after the pipeline word.
    device->pipelineError.clear();
    std::string message;
    EXPECT_FALSE(start(device, &message));
    EXPECT_EQ(message, "Ausgabe: unbekannt");
}

class RendererSetupFake : public ::testing::Test {
  protected:
    // Each test gets a fresh fake and renderer; impl is borrowed from renderer and is valid only
    // while renderer lives.
    void SetUp() override {
        device = std::make_shared<FakeDevice>();
        std::string message;
        renderer = start(device, &message);
        ASSERT_TRUE(renderer) << message;
        impl = &renderer->impl();
    }
    std::shared_ptr<FakeDevice> device;
    std::unique_ptr<ql3d::Renderer> renderer;
    ql3d::Renderer::Impl* impl = nullptr;
};

TEST_F(RendererSetupFake, StartsWithTheDeviceNameAndEveryState) {
    EXPECT_EQ(renderer->deviceName(), "Fake GPU");
    EXPECT_GE(renderer->shaderCompileMs(), 0.0);
    EXPECT_EQ(impl->depthMain->descriptor().depthCompareFunction, gpu::CompareFunction::GreaterEqual);
    EXPECT_TRUE(impl->depthMain->descriptor().depthWriteEnabled);
    EXPECT_FALSE(impl->depthTest->descriptor().depthWriteEnabled);
    // depthBehind uses Less, the opposite of depthMain's GreaterEqual, so it passes on exactly the
    // samples where depthMain would fail.
    EXPECT_EQ(impl->depthBehind->descriptor().depthCompareFunction, gpu::CompareFunction::Less);
    // The hidden route blends each sample once: it passes where the stencil is still 0 and
    // raises it; every other state leaves the stencil alone.
    for (const gpu::StencilDescriptor& face : {impl->depthBehind->descriptor().frontFaceStencil,
                                               impl->depthBehind->descriptor().backFaceStencil}) {
        EXPECT_EQ(face.stencilCompareFunction, gpu::CompareFunction::Equal);
        EXPECT_EQ(face.depthStencilPassOperation, gpu::StencilOperation::IncrementClamp);
        EXPECT_EQ(face.depthFailureOperation, gpu::StencilOperation::Keep);
        EXPECT_EQ(face.stencilFailureOperation, gpu::StencilOperation::Keep);
    }
    // Only the front faces of these three states are inspected.
    for (const auto* state : {&impl->depthMain, &impl->depthTest, &impl->depthAlways}) {
        const gpu::StencilDescriptor& face = (*state)->descriptor().frontFaceStencil;
        EXPECT_EQ(face.stencilCompareFunction, gpu::CompareFunction::Always);
        EXPECT_EQ(face.depthStencilPassOperation, gpu::StencilOperation::Keep);
    }
    EXPECT_EQ(impl->depthAlways->descriptor().depthCompareFunction, gpu::CompareFunction::Always);
    EXPECT_EQ(impl->depthShadow->descriptor().depthCompareFunction, gpu::CompareFunction::Less);
    EXPECT_TRUE(impl->depthShadow->descriptor().depthWriteEnabled);
    // The shadow sampler compares with LessEqual; the linear sampler keeps Never.
    EXPECT_EQ(impl->shadowSampler->descriptor().compareFunction, gpu::CompareFunction::LessEqual);
    EXPECT_EQ(impl->linearSampler->descriptor().compareFunction, gpu::CompareFunction::Never);
    // Labels are blended over the image, with the destination weighted by one minus source alpha.
    const auto& label = impl->labelPipeline->descriptor().colourAttachment0;
    EXPECT_TRUE(label.blendingEnabled);
    EXPECT_EQ(label.destinationRGBBlendFactor, gpu::BlendFactor::OneMinusSourceAlpha);
    // The final pipeline writes RGBA32Float, the same format as the output target checked in the
    // targets test.
    EXPECT_EQ(impl->finalPipeline->descriptor().colourAttachment0.pixelFormat,
              gpu::PixelFormat::RGBA32Float);
    EXPECT_EQ(impl->blurPipeline->descriptor().fragmentFunction->name(), "blurFS");
}

TEST_F(RendererSetupFake, ScenePipelinesAreMadeOncePerSampleCountAndRetriedAfterFailure) {
    // A failing contact shader fails the whole scene set under the main-pipeline word.
    device->failingFunctions = {"contactFS"};
    std::string message;
    EXPECT_EQ(impl->pipelinesFor(2, &message), nullptr);
    EXPECT_EQ(message, "Hauptpipeline: Verknuepfung fehlgeschlagen");
    // A failed build stores nothing, so the next request for that sample count rebuilds from
    // scratch.
    EXPECT_TRUE(impl->pipelines.empty());

    device->failingFunctions.clear();
    ql3d::Pipelines* two = impl->pipelinesFor(2, &message);
    ASSERT_NE(two, nullptr);
    const auto& contact = two->contact->descriptor().colourAttachment0;
    // Source factor zero and destination factor source colour multiply what is already drawn by
    // the contact colour, e.g. 0.8 under 0.5 becomes 0.4; destination alpha is kept with factor
    // One.
    EXPECT_EQ(contact.sourceRGBBlendFactor, gpu::BlendFactor::Zero);
    EXPECT_EQ(contact.destinationRGBBlendFactor, gpu::BlendFactor::SourceColor);
    EXPECT_EQ(contact.destinationAlphaBlendFactor, gpu::BlendFactor::One);
    EXPECT_EQ(two->route->descriptor().colourAttachment0.destinationAlphaBlendFactor,
              gpu::BlendFactor::OneMinusSourceAlpha);
    // The route's depth and stencil attachments share one combined format, matching the depth
    // target made by ensureTargets.
    EXPECT_EQ(two->route->descriptor().depthAttachmentPixelFormat,
              gpu::PixelFormat::Depth32FloatStencil8);
    EXPECT_EQ(two->route->descriptor().stencilAttachmentPixelFormat,
              gpu::PixelFormat::Depth32FloatStencil8);
    // One surface program per draw kind, its fragment part with and without the shadow lookup;
    // the base plane never reads the shadow.
    const char* const entries[7][3] = {
        {"surfaceAreaVS", "surfaceAreaNoShadowFS", "surfaceAreaFS"},
        {"surfaceTerrainVS", "surfaceTerrainNoShadowFS", "surfaceTerrainFS"},
        {"surfaceBaseVS", "surfaceBaseNoShadowFS", nullptr},
        {"surfaceRoadVS", "surfaceRoadNoShadowFS", "surfaceRoadFS"},
        {"surfaceBuildingVS", "surfaceBuildingNoShadowFS", "surfaceBuildingFS"},
        {"surfaceWaterVS", "surfaceWaterNoShadowFS", "surfaceWaterFS"},
        {"surfaceTreeVS", "surfaceTreeNoShadowFS", "surfaceTreeFS"}};
    // surface[kind][0] is the variant without the shadow lookup and surface[kind][1] the one with
    // it; for the base plane the shadowed slot must stay null.
    for (std::size_t kind = 0; kind < 7; ++kind) {
        for (std::size_t shadowed = 0; shadowed < 2; ++shadowed) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", shadowed " << shadowed);
            const auto& state = two->surface[kind][shadowed];
            const char* fragment = entries[kind][1 + shadowed];
            if (!fragment) {
                EXPECT_EQ(state, nullptr);
                continue;
            }
            ASSERT_NE(state, nullptr);
            EXPECT_EQ(state->descriptor().vertexFunction->name(), entries[kind][0]);
            EXPECT_EQ(state->descriptor().fragmentFunction->name(), fragment);
            // Surface draws are opaque and take the sample count that was requested.
            EXPECT_FALSE(state->descriptor().colourAttachment0.blendingEnabled);
            EXPECT_EQ(state->descriptor().rasterSampleCount, 2);
        }
    }
    EXPECT_EQ(two->lambert->descriptor().vertexFunction->name(), "surfaceVS");
    EXPECT_EQ(two->lambert->descriptor().fragmentFunction->name(), "surfaceLambertFS");

    // Sky, route, sprite, contact, symbol, 13 surface programs and the Lambert floor.
    const int made = device->pipelinesMade;
    // A new sample count builds a full set of 19 pipeline states; asking for 2 again returns the
    // cached pointer and builds nothing.
    ASSERT_NE(impl->pipelinesFor(4, &message), nullptr);
    EXPECT_EQ(device->pipelinesMade, made + 19);
    EXPECT_EQ(impl->pipelinesFor(2, &message), two);
    EXPECT_EQ(device->pipelinesMade, made + 19);
}

TEST_F(RendererSetupFake, AMissingSurfaceVariantFailsTheScenePipelines) {
    // A single missing surface variant fails the whole set and caches nothing.
    device->failingFunctions = {"surfaceWaterNoShadowFS"};
    std::string message;
    EXPECT_EQ(impl->pipelinesFor(2, &message), nullptr);
    EXPECT_EQ(message, "Hauptpipeline: Verknuepfung fehlgeschlagen");
    EXPECT_TRUE(impl->pipelines.empty());
}

TEST_F(RendererSetupFake, TargetsAreRemadeWhenSizeOrSampleCountChanges) {
    std::string message;
    // At 2 samples a multisampled colour target exists, the output is shared RGBA32Float, and no
    // accumulation buffer is made unless requested.
    ASSERT_TRUE(impl->ensureTargets(1920, 1080, 2, 2048, false, &message));
    EXPECT_TRUE(impl->msaaColour);
    EXPECT_EQ(impl->msaaColour->sampleCount(), 2);
    EXPECT_EQ(impl->depth->pixelFormat(), gpu::PixelFormat::Depth32FloatStencil8);
    EXPECT_EQ(impl->output->pixelFormat(), gpu::PixelFormat::RGBA32Float);
    EXPECT_EQ(impl->output->descriptor().storageMode, gpu::StorageMode::Shared);
    EXPECT_FALSE(impl->accumulation);
    EXPECT_EQ(impl->shadowSize, 2048);
    const int made = device->texturesMade;
    // Identical arguments reuse every target, so no texture is made.
    ASSERT_TRUE(impl->ensureTargets(1920, 1080, 2, 2048, false, &message));
    EXPECT_EQ(device->texturesMade, made);

    ASSERT_TRUE(impl->ensureTargets(1920, 1080, 4, 2048, true, &message));
    EXPECT_EQ(impl->targetSamples, 4);
    EXPECT_TRUE(impl->accumulation);
    EXPECT_EQ(device->texturesMade, made + 6);  // four main targets, accumulation, shadow map
    // Going to one sample drops the multisampled colour target, and the shadow map is remade at
    // the new size of 4096, leaving four live textures on the fake.
    ASSERT_TRUE(impl->ensureTargets(1920, 1080, 1, 4096, false, &message));
    EXPECT_FALSE(impl->msaaColour);
    EXPECT_FALSE(impl->accumulation);  // dropped with the main targets
    EXPECT_EQ(impl->shadowMap->width(), 4096);
    EXPECT_EQ(device->liveTextures(), 4);
}

// fails picks which texture descriptors the fake refuses; mainTargetsKept says whether width and
// sample count survive the failure.
struct TargetFailure {
    const char* name;
    std::function<bool(const gpu::TextureDescriptor&)> fails;
    bool accumulate;
    const char* message;
    bool mainTargetsKept;
};

void PrintTo(const TargetFailure& c, std::ostream* os) { *os << c.name; }

class RendererTargetFailures : public ::testing::TestWithParam<TargetFailure> {};

TEST_P(RendererTargetFailures, FailWithTheirMessage) {
    auto device = std::make_shared<FakeDevice>();
    std::string message;
    auto renderer = start(device, &message);
    ASSERT_TRUE(renderer);
    auto& impl = renderer->impl();
    device->textureFails = GetParam().fails;
    EXPECT_FALSE(impl.ensureTargets(64, 32, 2, 2048, GetParam().accumulate, &message));
    EXPECT_EQ(message, GetParam().message);
    // When a main target fails, width and samples reset to 0 and every texture is freed. When only
    // the shadow map fails, the main targets stay but shadowSize remains 0.
    EXPECT_EQ(impl.targetWidth, GetParam().mainTargetsKept ? 64 : 0);
    EXPECT_EQ(impl.targetSamples, GetParam().mainTargetsKept ? 2 : 0);
    EXPECT_EQ(impl.shadowSize, 0);
    if (!GetParam().mainTargetsKept) {
        EXPECT_EQ(device->liveTextures(), 0);
    }
    // Nothing is remembered: the next call with a working device succeeds.
    device->textureFails = nullptr;
    EXPECT_TRUE(impl.ensureTargets(64, 32, 2, 2048, GetParam().accumulate, &message));
}

INSTANTIATE_TEST_SUITE_P(
    All, RendererTargetFailures,
    ::testing::Values(
        TargetFailure{"Output",
                      [](const gpu::TextureDescriptor& d) {
                          // Each predicate singles out one target by its descriptor. The output is
                          // the only RGBA32Float target, multisample colour is 2-sample
                          // RGBA16Float, and the resolve target is single-sample private
                          // RGBA16Float.
                          return d.pixelFormat == gpu::PixelFormat::RGBA32Float;
                      },
                      false, "Renderziele konnten nicht angelegt werden (Speicher?)", false},
        TargetFailure{"Msaa",
                      [](const gpu::TextureDescriptor& d) { return d.sampleCount == 2 &&
                                                                   d.pixelFormat == gpu::PixelFormat::RGBA16Float; },
                      false, "Renderziele konnten nicht angelegt werden (Speicher?)", false},
        TargetFailure{"Resolve",
                      [](const gpu::TextureDescriptor& d) {
                          return d.pixelFormat == gpu::PixelFormat::RGBA16Float &&
                                 d.sampleCount == 1 &&
                                 d.storageMode == gpu::StorageMode::Private;
                      },
                      false, "Renderziele konnten nicht angelegt werden (Speicher?)", false},
        TargetFailure{"ShadowMap",
                      [](const gpu::TextureDescriptor& d) { return d.width == 2048; }, false,
                      "Schattenkarte konnte nicht angelegt werden", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RendererSetupFake, AccumulationFailureHasItsOwnMessage) {
    std::string message;
    ASSERT_TRUE(impl->ensureTargets(64, 32, 2, 2048, false, &message));
    // Every texture creation now fails, but the call still reaches the accumulation step and keeps
    // width 64. So unchanged main targets are not remade, and only the new accumulation buffer is
    // attempted.
    device->textureFails = [](const gpu::TextureDescriptor&) { return true; };
    EXPECT_FALSE(impl->ensureTargets(64, 32, 2, 2048, true, &message));
    EXPECT_EQ(message, "Akkumulationspuffer konnte nicht angelegt werden");
    EXPECT_EQ(impl->targetWidth, 64);
}

TEST_F(RendererSetupFake, UiTargetsAreQuarterSizeAtLeastOneTexel) {
    std::string message;
    // At 3x5 the quarter sizes round down to 0 and 1, and both are raised to at least 1 texel; the
    // UI layer stays full size.
    ASSERT_TRUE(impl->ensureTargets(3, 5, 1, 2048, false, &message));
    ASSERT_TRUE(impl->ensureUiTargets(&message));
    EXPECT_EQ(impl->uiQuarterA->width(), 1);
    EXPECT_EQ(impl->uiQuarterB->height(), 1);
    EXPECT_EQ(impl->uiLayer->width(), 3);
    EXPECT_EQ(impl->uiLayer->height(), 5);

    // Resizing the main targets drops the UI layer, so ensureUiTargets must be called again.
    ASSERT_TRUE(impl->ensureTargets(64, 32, 1, 2048, false, &message));
    EXPECT_FALSE(impl->uiLayer);
    // Only the full-size 64-wide layer fails, and the quarter targets are not kept either.
    device->textureFails = [](const gpu::TextureDescriptor& d) { return d.width == 64; };
    EXPECT_FALSE(impl->ensureUiTargets(&message));
    EXPECT_EQ(message, "Texteebene konnte nicht angelegt werden");
    EXPECT_FALSE(impl->uiQuarterA);
    EXPECT_FALSE(impl->uiQuarterB);
}

TEST_F(RendererSetupFake, GeometryCacheKeepsFourAndEvictsTheLeastRecentlyUsed) {
    const std::vector<ql3d::Vertex> vertices(3);
    const std::vector<std::uint32_t> indices = {0, 1, 2};
    double ms = 0.0;
    // Each upload makes two buffers, so four distinct ids give eight.
    for (std::uint64_t id = 1; id <= 4; ++id)
        ASSERT_NE(impl->upload(id, vertices, indices, &ms), nullptr);
    EXPECT_EQ(device->buffersMade, 8);
    // A hit refreshes id 1's recency without making buffers; id 5 then evicts id 2, the least
    // recently used.
    ASSERT_NE(impl->upload(1, vertices, indices, &ms), nullptr);  // 2 is now the oldest
    EXPECT_EQ(device->buffersMade, 8);
    ASSERT_NE(impl->upload(5, vertices, indices, &ms), nullptr);
    EXPECT_EQ(impl->geometry.size(), 4u);
    EXPECT_EQ(impl->geometry.count(2), 0u);
    EXPECT_EQ(impl->geometry.count(1), 1u);
    EXPECT_GT(ms, 0.0);

    const double before = ms;
    ASSERT_NE(impl->upload(5, vertices, indices, &ms), nullptr);
    EXPECT_EQ(ms, before);  // a cache hit is not timed
}

TEST_F(RendererSetupFake, EmptyOrUnmadeGeometryGivesNothing) {
    const std::vector<ql3d::Vertex> vertices(3);
    const std::vector<std::uint32_t> indices = {0, 1, 2};
    // Empty vertices or empty indices give null, and a buffer failure gives null without caching
    // anything.
    EXPECT_EQ(impl->upload(1, {}, indices, nullptr), nullptr);
    EXPECT_EQ(impl->upload(1, vertices, {}, nullptr), nullptr);
    device->buffersFail = true;
    EXPECT_EQ(impl->upload(1, vertices, indices, nullptr), nullptr);
    EXPECT_TRUE(impl->geometry.empty());
}

// shared() builds one renderer on the real GPU and returns the same pointer afterwards, with or
// without a message argument.
TEST(RendererShared, TheSharedRendererIsMadeOnceOnTheSystemGpu) {
    std::string message;
    ql3d::Renderer* first = ql3d::Renderer::shared(&message);
    ASSERT_NE(first, nullptr) << message;
    EXPECT_EQ(ql3d::Renderer::shared(), first);
    EXPECT_FALSE(first->deviceName().empty());
    EXPECT_GT(first->shaderCompileMs(), 0.0);
}

}  // namespace
