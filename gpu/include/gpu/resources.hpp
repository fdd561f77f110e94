#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "gpu/descriptors.hpp"

namespace gpu {

// GPU objects are shared: whoever holds a pointer keeps the object alive. They may be released
// on any thread; the backend frees them on its own.

class Buffer {
  public:
    virtual ~Buffer() = default;
    virtual std::size_t length() const = 0;
};

class Texture {
  public:
    explicit Texture(const TextureDescriptor& descriptor) : descriptor_(descriptor) {}
    virtual ~Texture() = default;
    const TextureDescriptor& descriptor() const { return descriptor_; }
    int width() const { return descriptor_.width; }
    int height() const { return descriptor_.height; }
    int sampleCount() const { return descriptor_.sampleCount; }
    PixelFormat pixelFormat() const { return descriptor_.pixelFormat; }

    // Writes rows of a single-sample colour texture from CPU memory. Call inside Device::perform.
    virtual void replaceRegion(int x, int y, int width, int height, const void* bytes,
                               std::size_t bytesPerRow) = 0;
    // Reads rows of a single-sample colour texture, top row first. Call inside Device::perform
    // after the command buffer that wrote it has completed.
    virtual void getBytes(void* bytes, std::size_t bytesPerRow, int x, int y, int width,
                          int height) const = 0;

  private:
    TextureDescriptor descriptor_;
};

enum class FunctionStage {
    Vertex,
    Fragment,
};

// One entry of a shader library.
class Function {
  public:
    Function(std::string name, FunctionStage stage) : name_(std::move(name)), stage_(stage) {}
    virtual ~Function() = default;
    const std::string& name() const { return name_; }
    FunctionStage stage() const { return stage_; }

  private:
    std::string name_;
    FunctionStage stage_;
};

class Library {
  public:
    virtual ~Library() = default;
    // Null when the library has no entry of that name.
    virtual std::shared_ptr<const Function> newFunctionWithName(const std::string& name) const = 0;
};

class RenderPipelineState {
  public:
    explicit RenderPipelineState(const RenderPipelineDescriptor& descriptor)
        : descriptor_(descriptor) {}
    virtual ~RenderPipelineState() = default;
    const RenderPipelineDescriptor& descriptor() const { return descriptor_; }

  private:
    RenderPipelineDescriptor descriptor_;
};

class DepthStencilState {
  public:
    explicit DepthStencilState(const DepthStencilDescriptor& descriptor)
        : descriptor_(descriptor) {}
    virtual ~DepthStencilState() = default;
    const DepthStencilDescriptor& descriptor() const { return descriptor_; }

  private:
    DepthStencilDescriptor descriptor_;
};

class SamplerState {
  public:
    explicit SamplerState(const SamplerDescriptor& descriptor) : descriptor_(descriptor) {}
    virtual ~SamplerState() = default;
    const SamplerDescriptor& descriptor() const { return descriptor_; }

  private:
    SamplerDescriptor descriptor_;
};

}  // namespace gpu
