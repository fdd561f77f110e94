#include "fake_device.hpp"

#include <cstring>

namespace qltest {

namespace {

// Keeps only its length; no bytes are stored.
class FakeBuffer final : public gpu::Buffer {
  public:
    explicit FakeBuffer(std::size_t length) : length_(length) {}
    std::size_t length() const override { return length_; }

  private:
    std::size_t length_;
};

class FakeTexture final : public gpu::Texture {
  public:
    using gpu::Texture::Texture;
    void replaceRegion(int, int, int, int, const void*, std::size_t) override {}
    // Readback always yields zeros: 16 bytes per pixel for RGBA32Float, otherwise 8, with any row
    // padding beyond width left untouched.
    void getBytes(void* bytes, std::size_t bytesPerRow, int, int, int width,
                  int height) const override {
        const std::size_t pixel = pixelFormat() == gpu::PixelFormat::RGBA32Float ? 16 : 8;
        for (int r = 0; r < height; ++r)
            std::memset(static_cast<char*>(bytes) + static_cast<std::size_t>(r) * bytesPerRow, 0,
                        pixel * static_cast<std::size_t>(width));
    }
};

class FakeLibrary final : public gpu::Library {
  public:
    std::shared_ptr<const gpu::Function> newFunctionWithName(const std::string& name) const override {
        // A name ending in "VS" makes a vertex function, and any other name a fragment one; a name
        // of exactly "VS" is fragment because of the length test.
        const bool vertex = name.size() > 2 && name.compare(name.size() - 2, 2, "VS") == 0;
        return std::make_shared<gpu::Function>(
            name, vertex ? gpu::FunctionStage::Vertex : gpu::FunctionStage::Fragment);
    }
};

class FakeEncoder final : public gpu::RenderCommandEncoder {
  public:
    // Holds a reference to the device's draw counter, so the counts outlive the encoder.
    explicit FakeEncoder(FakeDevice& device) : draws_(device.draws), device_(device) {}
    void setRenderPipelineState(const std::shared_ptr<gpu::RenderPipelineState>& state) override {
        // The program is the fragment function's name, or empty when there is no state or no
        // fragment function.
        const auto& fragment = state ? state->descriptor().fragmentFunction : nullptr;
        program_ = fragment ? fragment->name() : std::string();
    }
    void setDepthStencilState(const std::shared_ptr<gpu::DepthStencilState>&) override {}
    void setVertexBuffer(const std::shared_ptr<gpu::Buffer>&, std::size_t, unsigned) override {}
    void setVertexBytes(const void*, std::size_t, unsigned) override {}
    void setFragmentBytes(const void*, std::size_t, unsigned) override {}
    void setFragmentTexture(const std::shared_ptr<gpu::Texture>&, unsigned) override {}
    void setFragmentSamplerState(const std::shared_ptr<gpu::SamplerState>&, unsigned) override {}
    void drawPrimitives(gpu::PrimitiveType, std::size_t, std::size_t) override { ++draws_; }
    void drawIndexedPrimitives(gpu::PrimitiveType, std::size_t, const std::shared_ptr<gpu::Buffer>&,
                               std::size_t) override {
        ++draws_;
        // Only indexed draws record the program; plain draws just add to the count.
        device_.indexedDrawPrograms.push_back(program_);
    }
    void endEncoding() override {}

  private:
    int& draws_;
    FakeDevice& device_;
    std::string program_;
};

class FakeCommandBuffer final : public gpu::CommandBuffer {
  public:
    explicit FakeCommandBuffer(FakeDevice& device) : device_(device) {}
    std::unique_ptr<gpu::RenderCommandEncoder> renderCommandEncoder(
        const gpu::RenderPassDescriptor&) override {
        return std::make_unique<FakeEncoder>(device_);
    }
    void commit() override { status_ = gpu::CommandBufferStatus::Committed; }
    // The outcome is settled at the wait, not at commit. With commandErrorWithoutText set, the
    // status is Error while errorDescription stays empty.
    void waitUntilCompleted() override {
        const bool error = !device_.commandError.empty() || device_.commandErrorWithoutText;
        status_ = error ? gpu::CommandBufferStatus::Error : gpu::CommandBufferStatus::Completed;
    }
    gpu::CommandBufferStatus status() const override { return status_; }
    std::string errorDescription() const override { return device_.commandError; }
    // Fixed GPU times 2 ms apart; timestamps step 0.1 ms per index handed out by addTimestamp.
    double gpuStartTime() const override { return 1.0; }
    double gpuEndTime() const override { return 1.002; }
    std::size_t addTimestamp() override { return marks_++; }
    double timestamp(std::size_t index) const override { return 1.0 + 0.0001 * static_cast<double>(index); }

  private:
    FakeDevice& device_;
    gpu::CommandBufferStatus status_ = gpu::CommandBufferStatus::NotCommitted;
    std::size_t marks_ = 0;
};

class FakeQueue final : public gpu::CommandQueue {
  public:
    explicit FakeQueue(FakeDevice& device) : device_(device) {}
    std::unique_ptr<gpu::CommandBuffer> commandBuffer() override {
        return std::make_unique<FakeCommandBuffer>(device_);
    }

  private:
    FakeDevice& device_;
};

}  // namespace

// Counts the weak references whose texture is still held somewhere.
int FakeDevice::liveTextures() const {
    int n = 0;
    for (const auto& t : textures) n += t.expired() ? 0 : 1;
    return n;
}

std::unique_ptr<gpu::CommandQueue> FakeDevice::newCommandQueue() {
    return std::make_unique<FakeQueue>(*this);
}

std::shared_ptr<gpu::Library> FakeDevice::newLibraryWithSource(std::string_view, std::string* error) {
    // The silent failure wins over libraryError and leaves error untouched.
    if (libraryFailsSilently) return nullptr;
    if (!libraryError.empty()) {
        if (error) *error = libraryError;
        return nullptr;
    }
    return std::make_shared<FakeLibrary>();
}

std::shared_ptr<gpu::RenderPipelineState> FakeDevice::newRenderPipelineState(
    const gpu::RenderPipelineDescriptor& d, std::string* error) {
    // Either stage's name listed in failingFunctions refuses the pipeline with pipelineError.
    for (const auto* f : {d.vertexFunction.get(), d.fragmentFunction.get()}) {
        if (f && failingFunctions.count(f->name())) {
            if (error) *error = pipelineError;
            return nullptr;
        }
    }
    // An unsupported sample count refuses without error text and without counting.
    if (!supportsTextureSampleCount(d.rasterSampleCount)) return nullptr;
    ++pipelinesMade;
    return std::make_shared<gpu::RenderPipelineState>(d);
}

std::shared_ptr<gpu::Texture> FakeDevice::newTexture(const gpu::TextureDescriptor& d) {
    // The test's hook runs before the size and sample checks and can refuse any descriptor.
    if (textureFails && textureFails(d)) return nullptr;
    if (d.width < 1 || d.height < 1 || !supportsTextureSampleCount(d.sampleCount)) return nullptr;
    ++texturesMade;
    auto t = std::make_shared<FakeTexture>(d);
    textures.push_back(t);
    return t;
}

std::shared_ptr<gpu::Buffer> FakeDevice::newBuffer(const void* bytes, std::size_t length) {
    // A null pointer or zero length refuses, as does the buffersFail switch.
    if (buffersFail || !bytes || length == 0) return nullptr;
    ++buffersMade;
    return std::make_shared<FakeBuffer>(length);
}

}  // namespace qltest
