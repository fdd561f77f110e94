#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "gl_worker.hpp"
#include "gpu/device.hpp"

namespace gpu {

// Copies small constant blocks into one uniform buffer, front to back. When it is full the
// buffer is orphaned, so that draws still in flight keep their data, and the blocks still
// bound are copied into the new storage, since a binding names the buffer, not its storage.
class GlUniformRing {
  public:
    GlUniformRing();
    ~GlUniformRing();
    GlUniformRing(const GlUniformRing&) = delete;
    GlUniformRing& operator=(const GlUniformRing&) = delete;
    // Copies the bytes and binds them to the uniform binding point.
    void bind(const void* bytes, std::size_t length, unsigned binding);

  private:
    void place(const void* bytes, std::size_t length, unsigned binding);

    GLuint buffer_ = 0;
    std::vector<std::vector<unsigned char>> bound_;  // by binding
    std::size_t size_ = 1u << 20;
    std::size_t offset_ = 0;
    std::size_t alignment_ = 256;
};

class GlDevice final : public Device {
  public:
    explicit GlDevice(std::shared_ptr<GlWorker> worker);
    ~GlDevice() override;

    void perform(const std::function<void()>& work) override;
    std::string name() const override { return name_; }
    std::unique_ptr<CommandQueue> newCommandQueue() override;
    std::shared_ptr<Library> newLibraryWithSource(std::string_view source,
                                                  std::string* error) override;
    std::shared_ptr<RenderPipelineState> newRenderPipelineState(
        const RenderPipelineDescriptor& descriptor, std::string* error) override;
    std::shared_ptr<DepthStencilState> newDepthStencilState(
        const DepthStencilDescriptor& descriptor) override;
    std::shared_ptr<SamplerState> newSamplerState(const SamplerDescriptor& descriptor) override;
    std::shared_ptr<Texture> newTexture(const TextureDescriptor& descriptor) override;
    std::shared_ptr<Buffer> newBuffer(const void* bytes, std::size_t length) override;
    bool supportsTextureSampleCount(int samples) const override;

    const std::shared_ptr<GlWorker>& worker() const { return worker_; }
    GlUniformRing& uniforms() { return *uniforms_; }

  private:
    std::shared_ptr<GlWorker> worker_;
    std::string name_;
    std::vector<int> sampleCounts_;
    GLint maxTextureSize_ = 0;
    std::unique_ptr<GlUniformRing> uniforms_;
};

std::unique_ptr<CommandQueue> makeGlCommandQueue(GlDevice& device);

}  // namespace gpu
