#pragma once

#include <optional>
#include <vector>

#include "ql3d/frame/frame_settings.hpp"
#include "ql3d/scene3d.hpp"
#include "render_fixture.hpp"
#include "shading_reference.hpp"

// A CPU ray tracer over the opaque layers of a small scene (terrain, green areas, water,
// buildings, trees):
// each pixel is traced, shaded with the surface formulas, shadowed by a ray towards the sun, and
// compared with the render where one surface covers the pixel evenly.
namespace qltest {

struct ReferenceTriangle {
    std::array<ql3d::Vec3, 3> p;  // placed as the vertex stage places them
    std::array<ql3d::Vec3, 3> n;
    std::array<double, 3> hag{};
    std::array<double, 3> v{};
    int kind = 1;
    Rgb colour{};
    Rgb colour2{};
    bool castsShadow = false;  // drawn into the shadow map
};

// The scene's terrain, green-area, water, building and tree layers placed for the frame, with the
// colours of look "Hell".
std::vector<ReferenceTriangle> placeScene(const ql3d::Scene3D& scene, const ql3d::FrameSettings& f);

struct ReferencePixel {
    int column = 0;
    int row = 0;
    SurfacePoint point;
    Rgb expected{};  // after the final pass
    std::array<float, 4> got{};
};

// The pixels that one surface covers evenly, in light or in shadow throughout (a grid of rays over
// the pixel and the shadow a metre around each hit agree), with the colour the formulas give.
std::vector<ReferencePixel> referencePixels(const std::vector<ReferenceTriangle>& scene,
                                            const ql3d::FrameSettings& f, const Image& image);

}  // namespace qltest
