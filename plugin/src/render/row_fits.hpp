#pragma once

#include <cstdlib>

#include "ofx/clip.hpp"

// True when each of the image's rows holds its width in pixels of a declared layout; rows may
// run either way (negative row bytes). Images with shorter rows are never written.
inline bool rowsFit(const OFX::Image& image) {
    const std::size_t pixelBytes = image.pixelBytes();
    if (pixelBytes == 0) return false;
    const OfxRectI& b = image.getBounds();
    const long long width = static_cast<long long>(b.x2) - b.x1;
    if (width < 0) return false;
    return std::llabs(static_cast<long long>(image.getRowBytes())) >=
           width * static_cast<long long>(pixelBytes);
}
