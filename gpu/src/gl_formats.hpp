/*
 * Maps the library's enums to GL values for texture storage, comparisons, stencil operations,
 * blend factors and primitives. Each switch falls back to a fixed value for unlisted input:
 * GL_NONE for formats (newTexture rejects it), GL_ALWAYS for comparisons, GL_KEEP for stencil
 * operations and GL_ONE for blend factors.
 */
#pragma once

#include <epoxy/gl.h>

#include "gpu/formats.hpp"

namespace gpu {

inline GLenum glInternalFormat(PixelFormat format) {
    switch (format) {
        case PixelFormat::RGBA8Unorm: return GL_RGBA8;
        case PixelFormat::RGBA16Float: return GL_RGBA16F;
        case PixelFormat::RGBA32Float: return GL_RGBA32F;
        case PixelFormat::Depth32Float: return GL_DEPTH_COMPONENT32F;
        case PixelFormat::Depth32FloatStencil8: return GL_DEPTH32F_STENCIL8;
        case PixelFormat::Invalid: break;
    }
    return GL_NONE;
}

// Both depth formats count as depth, including the one that also carries stencil.
inline bool isDepthFormat(PixelFormat format) {
    return format == PixelFormat::Depth32Float || format == PixelFormat::Depth32FloatStencil8;
}

inline GLenum glCompare(CompareFunction f) {
    switch (f) {
        // Never maps to GL_NEVER here, but newSamplerState treats Never as comparison off and
        // never passes it in.
        case CompareFunction::Never: return GL_NEVER;
        case CompareFunction::Less: return GL_LESS;
        case CompareFunction::Equal: return GL_EQUAL;
        case CompareFunction::LessEqual: return GL_LEQUAL;
        case CompareFunction::Greater: return GL_GREATER;
        case CompareFunction::NotEqual: return GL_NOTEQUAL;
        case CompareFunction::GreaterEqual: return GL_GEQUAL;
        case CompareFunction::Always: return GL_ALWAYS;
    }
    return GL_ALWAYS;
}

inline GLenum glStencilOperation(StencilOperation op) {
    switch (op) {
        case StencilOperation::Keep: return GL_KEEP;
        case StencilOperation::Zero: return GL_ZERO;
        case StencilOperation::Replace: return GL_REPLACE;
        // The clamp variants map to GL_INCR and GL_DECR, which saturate. The wrap variants map to
        // the _WRAP values.
        case StencilOperation::IncrementClamp: return GL_INCR;
        case StencilOperation::DecrementClamp: return GL_DECR;
        case StencilOperation::Invert: return GL_INVERT;
        case StencilOperation::IncrementWrap: return GL_INCR_WRAP;
        case StencilOperation::DecrementWrap: return GL_DECR_WRAP;
    }
    return GL_KEEP;
}

inline GLenum glBlend(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero: return GL_ZERO;
        case BlendFactor::One: return GL_ONE;
        case BlendFactor::SourceColor: return GL_SRC_COLOR;
        case BlendFactor::OneMinusSourceColor: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SourceAlpha: return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DestinationColor: return GL_DST_COLOR;
        case BlendFactor::OneMinusDestinationColor: return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::DestinationAlpha: return GL_DST_ALPHA;
        case BlendFactor::OneMinusDestinationAlpha: return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ONE;
}

inline GLenum glPrimitive(PrimitiveType type) {
    // Any type other than TriangleStrip is drawn as separate triangles.
    return type == PrimitiveType::TriangleStrip ? GL_TRIANGLE_STRIP : GL_TRIANGLES;
}

}  // namespace gpu
