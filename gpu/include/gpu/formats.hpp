#pragma once

namespace gpu {

// Pixel formats the renderer uses; each maps to one sized GL internal format.
enum class PixelFormat {
    Invalid,
    RGBA8Unorm,
    RGBA16Float,
    RGBA32Float,
    Depth32Float,
    Depth32FloatStencil8,  // depth as Depth32Float with an 8-bit stencil beside it
};

// Where a texture's texels live. The GL backend keeps every texture in GPU memory; Shared only
// promises that read-back and CPU uploads are allowed, Memoryless that they never happen.
enum class StorageMode {
    Shared,
    Private,
    Memoryless,
};

// Bit set of what a texture is used for.
enum TextureUsage : unsigned {
    TextureUsageShaderRead = 1u,
    TextureUsageRenderTarget = 2u,
};

enum class CompareFunction {
    Never,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always,
};

// What a stencil test does to the stored value; the clamped ones stop at 0 and 255.
enum class StencilOperation {
    Keep,
    Zero,
    Replace,
    IncrementClamp,
    DecrementClamp,
    Invert,
    IncrementWrap,
    DecrementWrap,
};

enum class BlendFactor {
    Zero,
    One,
    SourceColor,
    OneMinusSourceColor,
    SourceAlpha,
    OneMinusSourceAlpha,
    DestinationColor,
    OneMinusDestinationColor,
    DestinationAlpha,
    OneMinusDestinationAlpha,
};

enum class SamplerFilter {
    Nearest,
    Linear,
};

enum class AddressMode {
    ClampToEdge,
    Repeat,
};

enum class LoadAction {
    DontCare,
    Load,
    Clear,
};

enum class StoreAction {
    DontCare,
    Store,
    MultisampleResolve,
};

enum class PrimitiveType {
    Triangle,
    TriangleStrip,
};

enum class VertexFormat {
    Float2,
    Float3,
    Float4,
};

}  // namespace gpu
