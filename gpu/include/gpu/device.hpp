#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "gpu/commands.hpp"
#include "gpu/descriptors.hpp"
#include "gpu/resources.hpp"

namespace gpu {

// A GPU with its own thread. Every call that touches the GPU runs inside perform(), which
// hands the work to that thread and waits for it; this keeps the host's own OpenGL state on
// its threads untouched. Creation calls return null on failure (out of memory included).
class Device {
  public:
    virtual ~Device() = default;

    // Runs work on the device's thread and returns when it is done; runs it directly when
    // called on that thread. Exceptions thrown by work reach the caller.
    virtual void perform(const std::function<void()>& work) = 0;

    virtual std::string name() const = 0;
    virtual std::unique_ptr<CommandQueue> newCommandQueue() = 0;
    // Compiles every entry of a shader source. An entry is a part of the source guarded by
    // "#ifdef VERTEX_<name>" or "#ifdef FRAGMENT_<name>"; VERTEX or FRAGMENT is defined for
    // the stage being compiled. error gets the compiler's log (empty when there is none).
    virtual std::shared_ptr<Library> newLibraryWithSource(std::string_view source,
                                                          std::string* error) = 0;
    virtual std::shared_ptr<RenderPipelineState> newRenderPipelineState(
        const RenderPipelineDescriptor& descriptor, std::string* error) = 0;
    virtual std::shared_ptr<DepthStencilState> newDepthStencilState(
        const DepthStencilDescriptor& descriptor) = 0;
    virtual std::shared_ptr<SamplerState> newSamplerState(const SamplerDescriptor& descriptor) = 0;
    virtual std::shared_ptr<Texture> newTexture(const TextureDescriptor& descriptor) = 0;
    // Contents copied at creation; null for length 0.
    virtual std::shared_ptr<Buffer> newBuffer(const void* bytes, std::size_t length) = 0;
    virtual bool supportsTextureSampleCount(int samples) const = 0;
};

// The system's GPU through headless EGL (the EGL device platform, else Mesa's surfaceless
// platform) with an OpenGL 4.5 core context. Null when there is none; the reason goes to
// detail (a technical text for logs).
std::shared_ptr<Device> createSystemDefaultDevice(std::string* detail = nullptr);

}  // namespace gpu
