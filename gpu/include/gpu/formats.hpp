#pragma once

namespace gpu {

// Pixel formats the renderer uses; each maps to one sized GL internal format.
enum class PixelFormat {
    Invalid,
    RGBA8Unorm,
    RGBA16Float,
    RGBA32Float,
    Depth32Float,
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
