#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "gpu/descriptors.hpp"
#include "gpu/resources.hpp"

namespace gpu {

// Records the draws of one render pass. Byte slot n of either stage is uniform block binding n
// of the program, which both stages share: a block used by both stages gets the same bytes at
// the same slot in each. Call inside Device::perform.
class RenderCommandEncoder {
  public:
    virtual ~RenderCommandEncoder() = default;
    virtual void setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& pipeline) = 0;
    virtual void setDepthStencilState(const std::shared_ptr<DepthStencilState>& state) = 0;
    // Slot 0 is the vertex buffer of the pipeline's attribute layout.
    virtual void setVertexBuffer(const std::shared_ptr<Buffer>& buffer, std::size_t offset,
                                 unsigned slot) = 0;
    // Small constant blocks, copied at the call.
    virtual void setVertexBytes(const void* bytes, std::size_t length, unsigned slot) = 0;
    virtual void setFragmentBytes(const void* bytes, std::size_t length, unsigned slot) = 0;
    virtual void setFragmentTexture(const std::shared_ptr<Texture>& texture, unsigned slot) = 0;
    // A texture slot without a sampler of its own is sampled with sampler 0.
    virtual void setFragmentSamplerState(const std::shared_ptr<SamplerState>& sampler,
                                         unsigned slot) = 0;
    virtual void drawPrimitives(PrimitiveType type, std::size_t vertexStart,
                                std::size_t vertexCount) = 0;
    // 32-bit indices.
    virtual void drawIndexedPrimitives(PrimitiveType type, std::size_t indexCount,
                                       const std::shared_ptr<Buffer>& indexBuffer,
                                       std::size_t indexBufferOffset) = 0;
    virtual void endEncoding() = 0;
};

enum class CommandBufferStatus {
    NotCommitted,
    Committed,
    Completed,
    Error,
};

// The work of one render. The GL backend executes commands as they are encoded; commit
// flushes, waitUntilCompleted waits for the GPU and fills status, error and GPU times.
class CommandBuffer {
  public:
    virtual ~CommandBuffer() = default;
    virtual std::unique_ptr<RenderCommandEncoder> renderCommandEncoder(
        const RenderPassDescriptor& pass) = 0;
    virtual void commit() = 0;
    virtual void waitUntilCompleted() = 0;
    virtual CommandBufferStatus status() const = 0;
    // Empty when there is no error object.
    virtual std::string errorDescription() const = 0;
    // Seconds on the GPU clock.
    virtual double gpuStartTime() const = 0;
    virtual double gpuEndTime() const = 0;
    // Notes the GPU time at this point of the stream (for splitting the time by pass); the
    // time, in seconds on the GPU clock, is known once the buffer has completed.
    virtual std::size_t addTimestamp() = 0;
    virtual double timestamp(std::size_t index) const = 0;
};

class CommandQueue {
  public:
    virtual ~CommandQueue() = default;
    virtual std::unique_ptr<CommandBuffer> commandBuffer() = 0;
};

}  // namespace gpu
