/*
 * Exercises a headless GPU device end to end. One device and one shader library, compiled from
 * kSource, are made once per process and shared through the fixture, whose helpers build
 * pipelines, render-target textures and float read-backs. Most tests do their GPU work inside
 * device->perform: they encode passes into command buffers from a new queue, commit, wait for
 * completion and read pixels back. The read-backs check clears, blending, depth, stencil,
 * comparison sampling and multisample resolves. The last tests check refusals of invalid textures,
 * buffers and pipelines, releases made outside perform, and exceptions thrown from perform work.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gpu/device.hpp"

namespace {

// A small program set: a screen triangle, a coloured triangle list from vertex buffer 0, a
// shadow-compare probe and a uniform echo, each selected by its entry define.
constexpr const char* kSource = R"(
layout(std140, binding = 0) uniform Colour { vec4 colour; } u;
#ifdef VERTEX_screenVS
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef VERTEX_flatVS
layout(location = 0) in vec3 position;
void main() { gl_Position = vec4(position, 1.0); }
#endif
#ifdef FRAGMENT_colourFS
layout(location = 0) out vec4 result;
void main() { result = u.colour; }
#endif
#ifdef FRAGMENT_compareFS
layout(binding = 0) uniform sampler2DShadow map;
layout(location = 0) out vec4 result;
void main() { result = vec4(texture(map, vec3(0.5, 0.5, u.colour.x))); }
#endif
#ifdef FRAGMENT_rowFS
layout(location = 0) out vec4 result;
void main() { result = vec4(gl_FragCoord.y, 0.0, 0.0, 1.0); }
#endif
)";

// Holds the shared device and the library compiled from kSource; either may be null when creation
// failed.
struct Gpu {
    std::shared_ptr<gpu::Device> device;
    std::shared_ptr<gpu::Library> library;
};

// Builds the Gpu once per process through a function-local static, so every test reuses the same
// device and library; when no device exists the library stays null and SetUp fails each test.
Gpu& gpuOnce() {
    static Gpu g = [] {
        Gpu made;
        made.device = gpu::createSystemDefaultDevice();
        // The library is compiled inside perform, like the tests' GPU work, and is skipped when
        // there is no device.
        if (made.device)
            made.device->perform(
                [&] { made.library = made.device->newLibraryWithSource(kSource, nullptr); });
        return made;
    }();
    return g;
}

class GpuDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        // ASSERT in SetUp stops the test before its body runs, so without a device or library each
        // test fails with this message instead of dereferencing null.
        ASSERT_TRUE(gpuOnce().device) << "no headless OpenGL 4.5 device";
        ASSERT_TRUE(gpuOnce().library);
        // Raw pointers into the static Gpu, which lives until the process ends and so outlasts
        // every test.
        device = gpuOnce().device.get();
        library = gpuOnce().library.get();
    }

    // Builds a pipeline that draws into one RGBA32Float colour attachment with the given sample
    // count and depth format. All four blend factors are One, so with blend set each output is
    // added to the stored colour. A null result records only a non-fatal failure with the error
    // text.
    std::shared_ptr<gpu::RenderPipelineState> pipeline(const char* vs, const char* fs, int samples,
                                                       gpu::PixelFormat depth,
                                                       bool blend = false) {
        gpu::RenderPipelineDescriptor d;
        d.vertexFunction = library->newFunctionWithName(vs);
        d.fragmentFunction = library->newFunctionWithName(fs);
        d.rasterSampleCount = samples;
        d.colourAttachment0.pixelFormat = gpu::PixelFormat::RGBA32Float;
        d.colourAttachment0.blendingEnabled = blend;
        d.colourAttachment0.sourceRGBBlendFactor = gpu::BlendFactor::One;
        d.colourAttachment0.destinationRGBBlendFactor = gpu::BlendFactor::One;
        d.colourAttachment0.sourceAlphaBlendFactor = gpu::BlendFactor::One;
        d.colourAttachment0.destinationAlphaBlendFactor = gpu::BlendFactor::One;
        d.depthAttachmentPixelFormat = depth;
        // Only flatVS reads a vertex buffer: its position at location 0 is three floats, hence the
        // 12-byte stride; screenVS makes its vertices from gl_VertexID.
        if (std::string(vs) == "flatVS") {
            d.vertexAttributes = {{0, gpu::VertexFormat::Float3, 0}};
            d.vertexStride = 12;
        }
        std::string error;
        auto p = device->newRenderPipelineState(d, &error);
        EXPECT_TRUE(p) << error;
        return p;
    }

    // Each texture is made both a render target and shader readable, so it can be drawn into and
    // then sampled, as the comparison test does with its depth map.
    std::shared_ptr<gpu::Texture> texture(gpu::PixelFormat f, int w, int h, int samples = 1) {
        gpu::TextureDescriptor d = gpu::TextureDescriptor::texture2D(f, w, h);
        d.sampleCount = samples;
        d.usage = gpu::TextureUsageRenderTarget | gpu::TextureUsageShaderRead;
        return device->newTexture(d);
    }

    std::vector<float> read(const gpu::Texture& t) {
        // Four floats per pixel, prefilled with -1 so pixels that getBytes does not write stand
        // out; an 8 by 4 target gives 128 floats.
        std::vector<float> px(static_cast<size_t>(t.width()) * t.height() * 4, -1.0f);
        // The row stride is width times 16 bytes, one RGBA32Float pixel being four 4-byte floats,
        // so this helper fits only textures of that format.
        t.getBytes(px.data(), static_cast<size_t>(t.width()) * 16, 0, 0, t.width(), t.height());
        return px;
    }

    gpu::Device* device = nullptr;
    gpu::Library* library = nullptr;
};

TEST_F(GpuDevice, NamesItselfAndSupportsSingleSampling) {
    // A count of 3 must be refused, while 1 must be accepted.
    EXPECT_FALSE(device->name().empty());
    EXPECT_TRUE(device->supportsTextureSampleCount(1));
    EXPECT_FALSE(device->supportsTextureSampleCount(3));
}

TEST_F(GpuDevice, LibraryFindsEntriesAndReportsCompileErrors) {
    // Entry lookups go by the VERTEX_ and FRAGMENT_ blocks of the source, so a name with no block
    // yields null; source that fails to compile yields a null library and an error that names the
    // failing entry.
    device->perform([&] {
        EXPECT_TRUE(library->newFunctionWithName("screenVS"));
        EXPECT_TRUE(library->newFunctionWithName("compareFS"));
        EXPECT_FALSE(library->newFunctionWithName("missingFS"));
        std::string error;
        auto broken = device->newLibraryWithSource(
            "#ifdef FRAGMENT_badFS\nvoid main() { undefinedCall(); }\n#endif\n", &error);
        EXPECT_FALSE(broken);
        EXPECT_NE(error.find("badFS"), std::string::npos) << error;
    });
}

TEST_F(GpuDevice, ClearsDrawsWithBlendingAndReadsBackTopRowFirst) {
    device->perform([&] {
        // An 8 by 4 target, so rows and columns differ and the row order of the read-back can be
        // checked.
        auto target = texture(gpu::PixelFormat::RGBA32Float, 8, 4);
        auto blend = pipeline("screenVS", "colourFS", 1, gpu::PixelFormat::Invalid, true);
        auto rows = pipeline("screenVS", "rowFS", 1, gpu::PixelFormat::Invalid);
        auto queue = device->newCommandQueue();
        auto cb = queue->commandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colourAttachment0.texture = target;
        pass.colourAttachment0.loadAction = gpu::LoadAction::Clear;
        // Clear plus drawn colour under One, One: red 0.25 + 0.5 = 0.75, green 0 + 0.125, alpha
        // 0.5 + 0.25 = 0.75.
        pass.colourAttachment0.clearColour = {0.25, 0.0, 0.0, 0.5};
        auto enc = cb->renderCommandEncoder(pass);
        enc->setRenderPipelineState(blend);
        const float colour[4] = {0.5f, 0.125f, 0.0f, 0.25f};
        enc->setFragmentBytes(colour, sizeof colour, 0);
        // screenVS places vertices 0, 1 and 2 at (-1,-1), (3,-1) and (-1,3), a triangle that
        // covers the whole viewport.
        enc->drawPrimitives(gpu::PrimitiveType::Triangle, 0, 3);
        enc->endEncoding();
        // The timestamp is taken after the encoder ends, and the checks below require it to fall
        // between the buffer's GPU start and end times.
        const std::size_t mark = cb->addTimestamp();
        cb->commit();
        cb->waitUntilCompleted();
        // The status must be Completed before the pixels are checked; otherwise errorDescription
        // gives the reason.
        ASSERT_EQ(cb->status(), gpu::CommandBufferStatus::Completed) << cb->errorDescription();
        EXPECT_GE(cb->timestamp(mark), cb->gpuStartTime());
        EXPECT_GE(cb->gpuEndTime(), cb->timestamp(mark));
        EXPECT_GT(cb->gpuEndTime(), 0.0);
        std::vector<float> px = read(*target);
        EXPECT_FLOAT_EQ(px[0], 0.75f);  // One, One: clear + colour
        EXPECT_FLOAT_EQ(px[1], 0.125f);
        EXPECT_FLOAT_EQ(px[3], 0.75f);

        // The second buffer on the same queue overwrites every pixel, so the target's old contents
        // may be dropped with DontCare.
        auto cb2 = queue->commandBuffer();
        pass.colourAttachment0.loadAction = gpu::LoadAction::DontCare;
        auto enc2 = cb2->renderCommandEncoder(pass);
        enc2->setRenderPipelineState(rows);
        enc2->drawPrimitives(gpu::PrimitiveType::Triangle, 0, 3);
        enc2->endEncoding();
        cb2->commit();
        cb2->waitUntilCompleted();
        px = read(*target);
        // Row r of the read-back holds fragment y = r + 0.5: the top row comes first, as in
        // the fragment coordinates.
        for (int r = 0; r < 4; ++r) EXPECT_FLOAT_EQ(px[static_cast<size_t>(r) * 8 * 4], r + 0.5f);
        // Read-back rows further apart than the pixels, with a stride that is no whole number
        // of pixels.
        std::vector<float> wide(4 * 37, -1.0f);
        // The stride is 37 floats (148 bytes) per row. Row 3 starts at float 111, where red is
        // 3.5, and floats 32 to 36 of each row lie past the 8 pixels and keep -1.
        target->getBytes(wide.data(), 37 * 4, 0, 0, 8, 4);
        EXPECT_FLOAT_EQ(wide[37 * 3], 3.5f);
        EXPECT_FLOAT_EQ(wide[32], -1.0f);
    });
}

// Many small blocks fill the uniform buffer and start it again: a block bound before keeps its
// value.
TEST_F(GpuDevice, UniformBlocksOutliveTheRefillOfTheirBuffer) {
    // One 16-byte block goes to binding 0 for colourFS, then 20000 blocks of 16 bytes, 320000
    // bytes in all, go to binding 3 before the draw; the draw must still see the first block.
    device->perform([&] {
        auto target = texture(gpu::PixelFormat::RGBA32Float, 2, 2);
        auto p = pipeline("screenVS", "colourFS", 1, gpu::PixelFormat::Invalid);
        auto queue = device->newCommandQueue();
        auto cb = queue->commandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colourAttachment0.texture = target;
        auto enc = cb->renderCommandEncoder(pass);
        enc->setRenderPipelineState(p);
        const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        enc->setFragmentBytes(colour, sizeof colour, 0);
        const float other[4] = {9.0f, 9.0f, 9.0f, 9.0f};
        for (int i = 0; i < 20000; ++i) enc->setVertexBytes(other, sizeof other, 3);
        enc->drawPrimitives(gpu::PrimitiveType::Triangle, 0, 3);
        enc->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        const std::vector<float> px = read(*target);
        // Red and blue come from the first block, not from the 9.0 values written after it.
        EXPECT_FLOAT_EQ(px[0], 0.25f);
        EXPECT_FLOAT_EQ(px[2], 0.75f);
    });
}

// Reverse depth: cleared to 0, GreaterEqual keeps the nearer (larger) depth.
TEST_F(GpuDevice, DepthStatesCompareAndWrite) {
    // Each triangle spans the whole viewport at one depth: the near one (0.8) is drawn red first,
    // the far one (0.3) green after.
    device->perform([&] {
        auto colour = texture(gpu::PixelFormat::RGBA32Float, 4, 4);
        auto depth = texture(gpu::PixelFormat::Depth32Float, 4, 4);
        auto p = pipeline("flatVS", "colourFS", 1, gpu::PixelFormat::Depth32Float);
        gpu::DepthStencilDescriptor dd;
        dd.depthCompareFunction = gpu::CompareFunction::GreaterEqual;
        dd.depthWriteEnabled = true;
        // GreaterEqual with writes enabled: a fragment passes when its depth is at least the
        // stored one, and then stores its own depth.
        auto main = device->newDepthStencilState(dd);
        const float nearTri[] = {-1, -1, 0.8f, 3, -1, 0.8f, -1, 3, 0.8f};
        const float farTri[] = {-1, -1, 0.3f, 3, -1, 0.3f, -1, 3, 0.3f};
        auto nearBuf = device->newBuffer(nearTri, sizeof nearTri);
        auto farBuf = device->newBuffer(farTri, sizeof farTri);
        // One index buffer of 0, 1, 2 serves both draws; only the bound vertex buffer changes.
        const unsigned idx[] = {0, 1, 2};
        auto indices = device->newBuffer(idx, sizeof idx);
        ASSERT_TRUE(nearBuf && farBuf && indices);
        auto queue = device->newCommandQueue();
        auto cb = queue->commandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colourAttachment0.texture = colour;
        pass.colourAttachment0.loadAction = gpu::LoadAction::Clear;
        pass.depthAttachment.texture = depth;
        pass.depthAttachment.loadAction = gpu::LoadAction::Clear;
        // Clearing the depth to 0 lets the first triangle pass everywhere under GreaterEqual.
        pass.depthAttachment.clearDepth = 0.0;
        auto enc = cb->renderCommandEncoder(pass);
        enc->setRenderPipelineState(p);
        enc->setDepthStencilState(main);
        const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
        enc->setFragmentBytes(red, 16, 0);
        enc->setVertexBuffer(nearBuf, 0, 0);
        enc->drawIndexedPrimitives(gpu::PrimitiveType::Triangle, 3, indices, 0);
        enc->setFragmentBytes(green, 16, 0);
        enc->setVertexBuffer(farBuf, 0, 0);
        // The far triangle's depth is below the stored near depth, so it fails and each pixel
        // stays red: red 1, green 0.
        enc->drawIndexedPrimitives(gpu::PrimitiveType::Triangle, 3, indices, 0);
        enc->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        std::vector<float> px = read(*colour);
        EXPECT_FLOAT_EQ(px[0], 1.0f);
        EXPECT_FLOAT_EQ(px[1], 0.0f);
    });
}

// A stencil that lets the first fragment of each sample through: translucent triangles over the
// whole target, of either winding and added with One, One, give the colour once per pass, with
// one sample and with four; a triangle that fails the depth test first leaves the stencil as it
// was, and each pass starts from the cleared stencil.
TEST_F(GpuDevice, StencilLetsTheFirstFragmentOfEachSampleThrough) {
    // The same steps run twice: single-sampled, drawing straight into out, and with four samples,
    // drawing into a multisampled texture that is resolved into out.
    for (int samples : {1, 4}) {
        SCOPED_TRACE(samples);
        device->perform([&] {
            auto out = texture(gpu::PixelFormat::RGBA32Float, 4, 4);
            // With one sample, colour and out are the same texture.
            auto colour = samples > 1 ? texture(gpu::PixelFormat::RGBA32Float, 4, 4, samples) : out;
            auto depthStencil = texture(gpu::PixelFormat::Depth32FloatStencil8, 4, 4, samples);
            ASSERT_TRUE(out && colour && depthStencil);
            gpu::RenderPipelineDescriptor d;
            d.vertexFunction = library->newFunctionWithName("flatVS");
            d.fragmentFunction = library->newFunctionWithName("colourFS");
            d.rasterSampleCount = samples;
            d.colourAttachment0.pixelFormat = gpu::PixelFormat::RGBA32Float;
            d.colourAttachment0.blendingEnabled = true;
            d.colourAttachment0.destinationRGBBlendFactor = gpu::BlendFactor::One;
            d.colourAttachment0.destinationAlphaBlendFactor = gpu::BlendFactor::One;
            d.depthAttachmentPixelFormat = gpu::PixelFormat::Depth32FloatStencil8;
            d.stencilAttachmentPixelFormat = gpu::PixelFormat::Depth32FloatStencil8;
            d.vertexAttributes = {{0, gpu::VertexFormat::Float3, 0}};
            d.vertexStride = 12;
            std::string error;
            auto p = device->newRenderPipelineState(d, &error);
            ASSERT_TRUE(p) << error;
            gpu::StencilDescriptor first;
            first.stencilCompareFunction = gpu::CompareFunction::Equal;
            // Equal against the stencil cleared to 0 passes while a sample is untouched;
            // IncrementClamp raises the stencil on a depth and stencil pass, so later fragments of
            // that sample fail.
            first.depthStencilPassOperation = gpu::StencilOperation::IncrementClamp;
            gpu::DepthStencilDescriptor dd;
            dd.depthCompareFunction = gpu::CompareFunction::GreaterEqual;
            // Both faces share the rule, so the back-wound triangle is held back just like the
            // front one.
            dd.frontFaceStencil = dd.backFaceStencil = first;
            auto once = device->newDepthStencilState(dd);
            // Both windings: the stencil of either face counts.
            const float behind[] = {-1, -1, 0.25f, 3, -1, 0.25f, -1, 3, 0.25f};
            const float front[] = {-1, -1, 0.75f, 3, -1, 0.75f, -1, 3, 0.75f};
            // back lists the same corners as front with the last two swapped, which gives the
            // opposite winding.
            const float back[] = {-1, -1, 0.75f, -1, 3, 0.75f, 3, -1, 0.75f};
            auto behindBuf = device->newBuffer(behind, sizeof behind);
            auto frontBuf = device->newBuffer(front, sizeof front);
            auto backBuf = device->newBuffer(back, sizeof back);
            const unsigned idx[] = {0, 1, 2};
            auto indices = device->newBuffer(idx, sizeof idx);
            ASSERT_TRUE(behindBuf && frontBuf && backBuf && indices);
            auto queue = device->newCommandQueue();
            for (int pass = 0; pass < 2; ++pass) {
                auto cb = queue->commandBuffer();
                gpu::RenderPassDescriptor rp;
                rp.colourAttachment0.texture = colour;
                // The first pass clears the colour and the second loads it, so the second pass
                // adds its colour on top of the first pass's.
                rp.colourAttachment0.loadAction =
                    pass == 0 ? gpu::LoadAction::Clear : gpu::LoadAction::Load;
                if (samples > 1) {
                    rp.colourAttachment0.resolveTexture = out;
                    rp.colourAttachment0.storeAction = gpu::StoreAction::MultisampleResolve;
                }
                rp.depthAttachment.texture = depthStencil;
                // Depth and stencil are cleared in both passes, so each pass lets one fragment per
                // sample through again.
                rp.depthAttachment.loadAction = gpu::LoadAction::Clear;
                rp.depthAttachment.clearDepth = 0.5;
                rp.stencilAttachment.texture = depthStencil;
                rp.stencilAttachment.loadAction = gpu::LoadAction::Clear;
                rp.stencilAttachment.clearStencil = 0;
                auto enc = cb->renderCommandEncoder(rp);
                enc->setRenderPipelineState(p);
                enc->setDepthStencilState(once);
                const float c[4] = {0.25f, 0.125f, 0.0f, 0.25f};
                enc->setFragmentBytes(c, 16, 0);
                // behind fails the depth test against the cleared 0.5 and leaves the stencil at 0.
                // The first front passes and raises it. back and the second front then fail the
                // stencil test, so each sample gets one colour per pass.
                for (const auto& buffer : {behindBuf, frontBuf, backBuf, frontBuf}) {
                    enc->setVertexBuffer(buffer, 0, 0);
                    enc->drawIndexedPrimitives(gpu::PrimitiveType::Triangle, 3, indices, 0);
                }
                enc->endEncoding();
                cb->commit();
                cb->waitUntilCompleted();
                ASSERT_EQ(cb->status(), gpu::CommandBufferStatus::Completed)
                    << cb->errorDescription();
                const std::vector<float> px = read(*out);
                // Once in the first pass, once more in the second.
                for (std::size_t i = 0; i < px.size(); i += 4) {
                    // After pass 0, red is 0.25 and green is 0.125; pass 1 doubles them to 0.5 and
                    // 0.25 in every pixel.
                    ASSERT_FLOAT_EQ(px[i], 0.25f * (pass + 1)) << "pixel " << i / 4;
                    ASSERT_FLOAT_EQ(px[i + 1], 0.125f * (pass + 1)) << "pixel " << i / 4;
                }
            }
        });
    }
}

// A comparison sampler (LessEqual) on a depth map cleared to 0.5: the reference passes when it
// is not above the stored depth.
TEST_F(GpuDevice, ComparisonSamplerComparesAgainstTheStoredDepth) {
    device->perform([&] {
        // A 4 by 4 depth map is probed into a 1 by 1 target; only the map's cleared value matters.
        auto map = texture(gpu::PixelFormat::Depth32Float, 4, 4);
        auto colour = texture(gpu::PixelFormat::RGBA32Float, 1, 1);
        auto probe = pipeline("screenVS", "compareFS", 1, gpu::PixelFormat::Invalid);
        gpu::SamplerDescriptor sd;
        sd.minFilter = sd.magFilter = gpu::SamplerFilter::Linear;
        // With a comparison function, texture() returns the fraction of compared texels that pass.
        // Every texel holds 0.5 here, so linear filtering still yields exactly 1 or 0.
        sd.compareFunction = gpu::CompareFunction::LessEqual;
        auto sampler = device->newSamplerState(sd);
        ASSERT_TRUE(sampler);
        auto queue = device->newCommandQueue();
        for (float ref : {0.25f, 0.75f}) {
            auto cb = queue->commandBuffer();
            gpu::RenderPassDescriptor shadow;
            shadow.depthAttachment.texture = map;
            // The first encoder draws nothing. It only clears the map to 0.5 and, with Store,
            // keeps that value for the second encoder in the same command buffer.
            shadow.depthAttachment.loadAction = gpu::LoadAction::Clear;
            shadow.depthAttachment.storeAction = gpu::StoreAction::Store;
            shadow.depthAttachment.clearDepth = 0.5;
            auto enc = cb->renderCommandEncoder(shadow);
            enc->endEncoding();
            gpu::RenderPassDescriptor look;
            look.colourAttachment0.texture = colour;
            auto enc2 = cb->renderCommandEncoder(look);
            enc2->setRenderPipelineState(probe);
            // The reference travels in the first float of the uniform block, which compareFS reads
            // as u.colour.x.
            const float r[4] = {ref, 0, 0, 0};
            enc2->setFragmentBytes(r, 16, 0);
            enc2->setFragmentTexture(map, 0);
            enc2->setFragmentSamplerState(sampler, 0);
            enc2->drawPrimitives(gpu::PrimitiveType::Triangle, 0, 3);
            enc2->endEncoding();
            cb->commit();
            cb->waitUntilCompleted();
            ASSERT_EQ(cb->status(), gpu::CommandBufferStatus::Completed);
            // 0.25 is not above 0.5 and yields 1; 0.75 is above it and yields 0.
            EXPECT_FLOAT_EQ(read(*colour)[0], ref <= 0.5f ? 1.0f : 0.0f) << ref;
        }
    });
}

TEST_F(GpuDevice, MultisampledPassResolvesIntoASingleSampleTexture) {
    // OpenGL 4.5 requires at least four samples for colour formats, so every device offers them.
    ASSERT_TRUE(device->supportsTextureSampleCount(4));
    device->perform([&] {
        // The multisampled texture and the resolve target use RGBA16Float; out is never drawn here
        // and only has to be created.
        auto msaa = texture(gpu::PixelFormat::RGBA16Float, 4, 4, 4);
        auto resolve = texture(gpu::PixelFormat::RGBA16Float, 4, 4);
        auto out = texture(gpu::PixelFormat::RGBA32Float, 4, 4);
        ASSERT_TRUE(msaa && resolve && out);
        gpu::RenderPipelineDescriptor d;
        d.vertexFunction = library->newFunctionWithName("screenVS");
        d.fragmentFunction = library->newFunctionWithName("colourFS");
        d.rasterSampleCount = 4;
        d.colourAttachment0.pixelFormat = gpu::PixelFormat::RGBA16Float;
        auto p = device->newRenderPipelineState(d, nullptr);
        ASSERT_TRUE(p);
        auto queue = device->newCommandQueue();
        auto cb = queue->commandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colourAttachment0.texture = msaa;
        pass.colourAttachment0.resolveTexture = resolve;
        pass.colourAttachment0.loadAction = gpu::LoadAction::Clear;
        // MultisampleResolve writes the combined samples into resolveTexture; with a full-screen
        // flat colour, each pixel resolves to that colour.
        pass.colourAttachment0.storeAction = gpu::StoreAction::MultisampleResolve;
        auto enc = cb->renderCommandEncoder(pass);
        enc->setRenderPipelineState(p);
        const float c[4] = {0.5f, 0.25f, 1.0f, 1.0f};
        enc->setFragmentBytes(c, 16, 0);
        enc->drawPrimitives(gpu::PrimitiveType::Triangle, 0, 3);
        enc->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        ASSERT_EQ(cb->status(), gpu::CommandBufferStatus::Completed);
        std::vector<unsigned short> half(4 * 4 * 4);
        // The resolve is read back as raw 16-bit halves: 4 pixels of 8 bytes give a 32-byte row
        // stride, and half[0] and half[2] are red and blue of the first pixel.
        resolve->getBytes(half.data(), 4 * 8, 0, 0, 4, 4);
        EXPECT_EQ(half[0], 0x3800);  // 0.5 as a half float
        EXPECT_EQ(half[2], 0x3c00);  // 1.0
    });
}

TEST_F(GpuDevice, RefusesTexturesAndBuffersItCannotMake) {
    device->perform([&] {
        // A zero width, an oversized width, an unsupported sample count and an Invalid format each
        // yield a null texture.
        EXPECT_FALSE(texture(gpu::PixelFormat::RGBA16Float, 0, 4));
        EXPECT_FALSE(texture(gpu::PixelFormat::RGBA16Float, 1 << 20, 4));
        EXPECT_FALSE(texture(gpu::PixelFormat::RGBA16Float, 4, 4, 3));
        EXPECT_FALSE(texture(gpu::PixelFormat::Invalid, 4, 4));
        const float one = 1.0f;
        // A zero-length buffer and a null source pointer each yield null.
        EXPECT_FALSE(device->newBuffer(&one, 0));
        EXPECT_FALSE(device->newBuffer(nullptr, 4));
        gpu::RenderPipelineDescriptor d;
        // A fragment entry in the vertex slot must fail pipeline creation with a non-empty error.
        d.vertexFunction = library->newFunctionWithName("colourFS");  // wrong stage
        std::string error;
        EXPECT_FALSE(device->newRenderPipelineState(d, &error));
        EXPECT_FALSE(error.empty());
    });
}

TEST_F(GpuDevice, ObjectsReleasedOffTheDeviceThreadAreFreedLater) {
    std::shared_ptr<gpu::Texture> t;
    // The texture is made inside perform, but its last reference is dropped outside it.
    device->perform([&] { t = texture(gpu::PixelFormat::RGBA8Unorm, 2, 2); });
    ASSERT_TRUE(t);
    t.reset();  // on this thread: queued, freed by the next work item
    bool ran = false;
    // The next perform must still run after the queued release.
    device->perform([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(GpuDevice, ExceptionsOfTheWorkReachTheCaller) {
    // An exception thrown inside perform is rethrown to the caller, and the device still runs
    // later work.
    EXPECT_THROW(device->perform([] { throw std::runtime_error("x"); }), std::runtime_error);
    bool ran = false;
    device->perform([&] { ran = true; });
    EXPECT_TRUE(ran);
}

}  // namespace
