/*
 * Checks that each uniform block's C++ layout matches what the GPU reads. The test compiles the
 * shared shader source with probe fragment entries appended, then draws into a one-row RGBA32Float
 * target with one pixel per float4 of the block. It passes the block as fragment bytes filled with
 * distinct values, reads the row back and compares it float for float with what was sent. Each
 * probe writes float4 i of its block to pixel i, so a field the shader reads at another offset
 * than the struct puts it shows up as a wrong value in that pixel.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gpu/device.hpp"
#include "ql3d/shader_source.hpp"
#include "ql3d/uniform_blocks.hpp"

namespace {

// Entries appended to the shader source for this test: pixel i of a one-row target shows
// float4 i of a block, so the C++ layout can be compared with what the GPU reads.
constexpr const char* kProbes = R"glsl(
#ifdef FRAGMENT_probeFrameFS
layout(location = 0) out vec4 o;
void main() {
    int i = int(gl_FragCoord.x);
    vec4 v[29] = vec4[29](F.viewProj[0], F.viewProj[1], F.viewProj[2], F.viewProj[3],
        F.shadowViewProj[0], F.shadowViewProj[1], F.shadowViewProj[2], F.shadowViewProj[3],
        F.skyRay[0], F.skyRay[1], F.skyRay[2], F.skyRay[3], F.eye, F.sunDir, F.sunColour,
        F.skyLight, F.bounce, F.fog, F.params, F.params2, F.shadow, F.route, F.routeColour,
        F.routeCasing, F.skyZenith, F.skyHorizon, F.viewport, F.style, F.tint);
    o = v[i];
}
#endif
#ifdef FRAGMENT_probeDrawFS
layout(location = 0) out vec4 o;
void main() { int i = int(gl_FragCoord.x); o = i == 0 ? D.colour : i == 1 ? D.colour2 : D.params; }
#endif
#ifdef FRAGMENT_probeSpriteFS
layout(location = 0) out vec4 o;
void main() {
    int i = int(gl_FragCoord.x);
    o = i == 0 ? S.anchor : i == 1 ? S.colour : i == 2 ? S.geom : S.extra;
}
#endif
#ifdef FRAGMENT_probeSymbolFS
layout(location = 0) out vec4 o;
void main() {
    vec4 v[7] = vec4[7](M.origin, M.axisX, M.axisY, M.axisZ, M.accent, M.pin, M.depth);
    o = v[int(gl_FragCoord.x)];
}
#endif
#ifdef FRAGMENT_probeLabelFS
layout(location = 0) out vec4 o;
void main() {
    vec4 v[6] = vec4[6](L.rect, L.card, L.anchor, L.style, L.colour, L.screen);
    o = v[int(gl_FragCoord.x)];
}
#endif
)glsl";

// One block under test: the probe entry to run, the fragment buffer slot its block binds to, and
// the C++ struct's size, which also sets the target's width.
struct ProbeCase {
    const char* entry;
    unsigned slot;
    std::size_t bytes;
};

// Lets gtest show a failing case by its entry name rather than as raw bytes.
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.entry; }

class ShaderBlocks : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ShaderBlocks, GpuReadsEveryFieldAtTheCppOffset) {
    const ProbeCase c = GetParam();
    auto device = gpu::createSystemDefaultDevice();
    ASSERT_TRUE(device);
    device->perform([&] {
        std::string error;
        auto library =
            device->newLibraryWithSource(std::string(ql3d::kShaderSource) + kProbes, &error);
        ASSERT_TRUE(library) << error;
        gpu::RenderPipelineDescriptor d;
        d.vertexFunction = library->newFunctionWithName("screenVS");
        d.fragmentFunction = library->newFunctionWithName(c.entry);
        d.colourAttachment0.pixelFormat = gpu::PixelFormat::RGBA32Float;
        auto pipeline = device->newRenderPipelineState(d, &error);
        ASSERT_TRUE(pipeline) << error;
        // One pixel per float4, so a 112-byte block gives a 7-pixel row.
        const int n = static_cast<int>(c.bytes / 16);
        gpu::TextureDescriptor td = gpu::TextureDescriptor::texture2D(gpu::PixelFormat::RGBA32Float, n, 1);
        td.usage = gpu::TextureUsageRenderTarget;
        td.storageMode = gpu::StorageMode::Shared;
        auto target = device->newTexture(td);
        ASSERT_TRUE(target);
        // One float per 4 bytes, so the vector holds exactly the block's bytes.
        std::vector<float> block(c.bytes / 4);
        // Each float gets i + 0.5, distinct and non-zero, so a shifted read shows a different
        // number: float 5 holds 5.5 and must land in pixel 1's second channel.
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<float>(i) + 0.5f;
        auto queue = device->newCommandQueue();
        auto cb = queue->commandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colourAttachment0.texture = target;
        auto enc = cb->renderCommandEncoder(pass);
        enc->setRenderPipelineState(pipeline);
        // The slot must be the one the entry's block binds; the sprite and symbol probes both use
        // slot 3.
        enc->setFragmentBytes(block.data(), c.bytes, c.slot);
        enc->drawPrimitives(gpu::PrimitiveType::Triangle, 0, 3);
        enc->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        ASSERT_EQ(cb->status(), gpu::CommandBufferStatus::Completed) << cb->errorDescription();
        // Starting at -1 keeps a read-back that writes nothing from matching the block, whose
        // values are all at least 0.5.
        std::vector<float> got(block.size(), -1.0f);
        // Reads the whole n-by-1 row from the origin, the same byte count that was sent.
        target->getBytes(got.data(), c.bytes, 0, 0, n, 1);
        EXPECT_EQ(got, block);
    });
}

// Tests are named by entry; slots and sizes come from the C++ structs, so a change to either side
// is caught here.
INSTANTIATE_TEST_SUITE_P(
    AllBlocks, ShaderBlocks,
    ::testing::Values(ProbeCase{"probeFrameFS", 1, sizeof(ql3d::FrameU)},
                      ProbeCase{"probeDrawFS", 2, sizeof(ql3d::DrawU)},
                      ProbeCase{"probeSpriteFS", 3, sizeof(ql3d::SpriteU)},
                      ProbeCase{"probeSymbolFS", 3, sizeof(ql3d::SymbolU)},
                      ProbeCase{"probeLabelFS", 0, sizeof(ql3d::LabelU)}),
    [](const auto& info) { return std::string(info.param.entry); });

}  // namespace
