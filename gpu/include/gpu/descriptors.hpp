#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/formats.hpp"

namespace gpu {

class Function;
class Texture;

// A texture without mipmaps: of type 2D multisample when sampleCount > 1, else 2D.
struct TextureDescriptor {
    PixelFormat pixelFormat = PixelFormat::RGBA8Unorm;
    int width = 1;
    int height = 1;
    int sampleCount = 1;
    StorageMode storageMode = StorageMode::Private;
    unsigned usage = TextureUsageShaderRead;

    static TextureDescriptor texture2D(PixelFormat format, int width, int height) {
        TextureDescriptor d;
        d.pixelFormat = format;
        d.width = width;
        d.height = height;
        return d;
    }
};

// One vertex input read from vertex buffer 0 at a byte offset of each element.
struct VertexAttribute {
    unsigned location = 0;
    VertexFormat format = VertexFormat::Float3;
    std::size_t offset = 0;
};

struct ColourAttachmentDescriptor {
    PixelFormat pixelFormat = PixelFormat::Invalid;  // Invalid: no colour attachment
    bool blendingEnabled = false;
    BlendFactor sourceRGBBlendFactor = BlendFactor::One;
    BlendFactor destinationRGBBlendFactor = BlendFactor::Zero;
    BlendFactor sourceAlphaBlendFactor = BlendFactor::One;
    BlendFactor destinationAlphaBlendFactor = BlendFactor::Zero;
};

struct RenderPipelineDescriptor {
    std::shared_ptr<const Function> vertexFunction;
    std::shared_ptr<const Function> fragmentFunction;  // null: depth only
    int rasterSampleCount = 1;
    ColourAttachmentDescriptor colourAttachment0;
    PixelFormat depthAttachmentPixelFormat = PixelFormat::Invalid;
    PixelFormat stencilAttachmentPixelFormat = PixelFormat::Invalid;
    // Layout of vertex buffer 0; empty when the program makes its vertices itself.
    std::vector<VertexAttribute> vertexAttributes;
    std::size_t vertexStride = 0;
};

// The stencil test of one face: the stored value, masked with readMask, is compared with the
// reference value 0 (the encoder has no other); the operation for the outcome writes the bits
// of writeMask. The default passes everything and changes nothing.
struct StencilDescriptor {
    CompareFunction stencilCompareFunction = CompareFunction::Always;
    StencilOperation stencilFailureOperation = StencilOperation::Keep;
    StencilOperation depthFailureOperation = StencilOperation::Keep;
    StencilOperation depthStencilPassOperation = StencilOperation::Keep;
    std::uint32_t readMask = 0xFF;
    std::uint32_t writeMask = 0xFF;
};

// Front and back faces have a stencil test each, which applies in passes with a stencil
// attachment.
struct DepthStencilDescriptor {
    CompareFunction depthCompareFunction = CompareFunction::Always;
    bool depthWriteEnabled = false;
    StencilDescriptor frontFaceStencil;
    StencilDescriptor backFaceStencil;
};

// compareFunction Never makes an ordinary sampler; any other a comparison sampler for depth
// textures.
struct SamplerDescriptor {
    SamplerFilter minFilter = SamplerFilter::Nearest;
    SamplerFilter magFilter = SamplerFilter::Nearest;
    CompareFunction compareFunction = CompareFunction::Never;
    AddressMode sAddressMode = AddressMode::ClampToEdge;
    AddressMode tAddressMode = AddressMode::ClampToEdge;
};

struct RenderPassColourAttachment {
    std::shared_ptr<Texture> texture;
    std::shared_ptr<Texture> resolveTexture;  // with StoreAction::MultisampleResolve
    LoadAction loadAction = LoadAction::DontCare;
    StoreAction storeAction = StoreAction::Store;
    std::array<double, 4> clearColour{0.0, 0.0, 0.0, 1.0};
};

struct RenderPassDepthAttachment {
    std::shared_ptr<Texture> texture;
    LoadAction loadAction = LoadAction::DontCare;
    StoreAction storeAction = StoreAction::DontCare;
    double clearDepth = 1.0;
};

// The stencil of a depth and stencil texture; the same texture may be the depth attachment.
struct RenderPassStencilAttachment {
    std::shared_ptr<Texture> texture;
    LoadAction loadAction = LoadAction::DontCare;
    StoreAction storeAction = StoreAction::DontCare;
    std::uint32_t clearStencil = 0;
};

struct RenderPassDescriptor {
    RenderPassColourAttachment colourAttachment0;
    RenderPassDepthAttachment depthAttachment;
    RenderPassStencilAttachment stencilAttachment;
};

}  // namespace gpu
