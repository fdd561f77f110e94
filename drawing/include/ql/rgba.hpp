#pragma once

#include "gfx/rgba32.hpp"

namespace ql {

// A straight (not premultiplied) colour, each channel in 0..1.
struct Rgba {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;
};

// The canvas value of a colour whose alpha is first multiplied by `alphaFactor`: every channel
// clamped to 0..1 (negative or NaN gives 0) and rounded to 255 · c.
gfx::Rgba32 toRgba32(const Rgba& color, double alphaFactor = 1.0);

}  // namespace ql
