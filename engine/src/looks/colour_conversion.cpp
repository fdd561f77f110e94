/*
 * Converts sRGB-encoded colour channels to linear light with the sRGB transfer curve, leaving
 * alpha unchanged.
 */
#include "ql3d/looks/colour_conversion.hpp"

#include <cmath>

namespace ql3d {

namespace {

float toLinear(float c) {
    if (c <= 0.04045f) return c / 12.92f;
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

Colour linear(Colour c) { return {toLinear(c.r), toLinear(c.g), toLinear(c.b), c.a}; }

}  // namespace ql3d
