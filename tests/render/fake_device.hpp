#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gpu/device.hpp"

namespace qltest {

// A gpu::Device without a GPU: it makes objects that remember their descriptors, counts what
// was made and fails on request, so the renderer's policies can be checked without drawing.
class FakeDevice final : public gpu::Device {
  public:
    // Failures to play.
    std::string libraryError;                  // non-empty: the library does not compile
    bool libraryFailsSilently = false;         // no library and no error text
    std::set<std::string> failingFunctions;    // pipelines using one of these cannot be made
    std::string pipelineError = "Verknuepfung fehlgeschlagen";
    std::function<bool(const gpu::TextureDescriptor&)> textureFails;
    bool buffersFail = false;
    std::set<int> sampleCounts = {1, 2, 4};
    std::string commandError;  // non-empty: command buffers end in this error
    bool commandErrorWithoutText = false;

    // What was made.
    int texturesMade = 0;
    int buffersMade = 0;
    int pipelinesMade = 0;
    int draws = 0;
    // Per indexed draw, in order, the fragment program it ran ("" for none).
    std::vector<std::string> indexedDrawPrograms;
    std::vector<std::weak_ptr<gpu::Texture>> textures;

    int liveTextures() const;

    void perform(const std::function<void()>& work) override { work(); }
    std::string name() const override { return "Fake GPU"; }
    std::unique_ptr<gpu::CommandQueue> newCommandQueue() override;
    std::shared_ptr<gpu::Library> newLibraryWithSource(std::string_view source,
                                                       std::string* error) override;
    std::shared_ptr<gpu::RenderPipelineState> newRenderPipelineState(
        const gpu::RenderPipelineDescriptor& descriptor, std::string* error) override;
    std::shared_ptr<gpu::DepthStencilState> newDepthStencilState(
        const gpu::DepthStencilDescriptor& descriptor) override {
        return std::make_shared<gpu::DepthStencilState>(descriptor);
    }
    std::shared_ptr<gpu::SamplerState> newSamplerState(
        const gpu::SamplerDescriptor& descriptor) override {
        return std::make_shared<gpu::SamplerState>(descriptor);
    }
    std::shared_ptr<gpu::Texture> newTexture(const gpu::TextureDescriptor& descriptor) override;
    std::shared_ptr<gpu::Buffer> newBuffer(const void* bytes, std::size_t length) override;
    bool supportsTextureSampleCount(int samples) const override {
        return sampleCounts.count(samples) > 0;
    }
};

}  // namespace qltest
