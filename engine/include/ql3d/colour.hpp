#pragma once

namespace ql3d {

// Linear or sRGB colour as the GPU takes it: red, green, blue, alpha.
struct Colour {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

}  // namespace ql3d
