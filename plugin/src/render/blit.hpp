#pragma once

#include <cmath>
#include <cstring>

#include "ofx/clip.hpp"
#include "row_fits.hpp"

// One float value as a component of an integer image: clamped to 0..1, scaled, rounded half
// away from zero; NaN becomes 0. Inline, as std::lround is a call per component and the copy of a
// whole frame makes millions of them.
template <typename T, int MAX>
T toComponent(float v) {
    if (!(v > 0.0f)) return 0;
    if (v > 1.0f) v = 1.0f;
    const double x = static_cast<double>(v) * MAX;  // exact: 24 by at most 16 bits
    auto t = static_cast<long>(x + 0.5);
    // x + 0.5 may round up past a half it lies just below; t - x is exact.
    if (static_cast<double>(t) - x > 0.5) --t;
    return static_cast<T>(t);
}

// Copies the renderer's float buffer (width x height RGBA, top row first) into the render
// window of the host's image (rows bottom first). N 4 writes RGBA, N 1 the alpha only; MAX 1
// copies floats unchanged.
template <typename T, int N, int MAX>
void blit(const float* buffer, long long width, long long height, const OFX::Image& image,
          const OfxRectI& window, const OfxRectI& bounds) {
    if (!rowsFit(image)) return;
    for (int y = window.y1; y < window.y2; ++y) {
        const long long row = static_cast<long long>(bounds.y2) - 1 - y;
        if (row < 0 || row >= height) continue;
        auto* dst = static_cast<unsigned char*>(image.getPixelAddress(window.x1, y));
        if (dst == nullptr) continue;
        for (int x = window.x1; x < window.x2; ++x, dst += N * sizeof(T)) {
            const long long column = static_cast<long long>(x) - bounds.x1;
            if (column < 0 || column >= width) continue;
            const float* src = buffer + (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                                         static_cast<std::size_t>(column)) * 4;
            T out[N];
            for (int c = 0; c < N; ++c) {
                const float v = src[N == 1 ? 3 : c];
                if constexpr (MAX == 1) {
                    out[c] = static_cast<T>(v);
                } else {
                    out[c] = toComponent<T, MAX>(v);
                }
            }
            std::memcpy(dst, out, sizeof out);
        }
    }
}
