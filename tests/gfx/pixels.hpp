#pragma once

#include <cstdint>

#include "gfx/image.hpp"

namespace gfxtest {

inline unsigned alphaOf(std::uint32_t pixel) {
    return pixel >> 24;
}

// Bounds of the pixels with any coverage; empty (x1 < x0) when there are none.
struct Ink {
    int x0 = 1 << 30;
    int y0 = 1 << 30;
    int x1 = -1;
    int y1 = -1;
    int count = 0;
    bool empty() const { return count == 0; }
};

inline Ink inkOf(const gfx::Image& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (alphaOf(image.pixel(x, y)) == 0) continue;
            ink.x0 = ink.x0 < x ? ink.x0 : x;
            ink.y0 = ink.y0 < y ? ink.y0 : y;
            ink.x1 = ink.x1 > x ? ink.x1 : x;
            ink.y1 = ink.y1 > y ? ink.y1 : y;
            ++ink.count;
        }
    }
    return ink;
}

// Summed alpha in whole pixels: the covered area.
inline double coverage(const gfx::Image& image) {
    double sum = 0.0;
    for (std::uint32_t pixel : image.pixels()) sum += alphaOf(pixel) / 255.0;
    return sum;
}

// Largest difference of any channel between two images of the same size.
inline unsigned maxDifference(const gfx::Image& a, const gfx::Image& b) {
    unsigned worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const std::uint32_t pa = a.pixel(x, y), pb = b.pixel(x, y);
            for (int shift = 0; shift < 32; shift += 8) {
                const int ca = static_cast<int>((pa >> shift) & 0xFF);
                const int cb = static_cast<int>((pb >> shift) & 0xFF);
                const unsigned d = static_cast<unsigned>(ca > cb ? ca - cb : cb - ca);
                worst = d > worst ? d : worst;
            }
        }
    }
    return worst;
}

}  // namespace gfxtest
