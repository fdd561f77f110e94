#pragma once

#include "ql3d/mat4.hpp"
#include "ql3d/vec3.hpp"

namespace ql3d {

// The sun's orthographic shadow camera over a square of 2 extent metres around the focus.
struct SunCamera {
    Mat4 viewProj;         // ordinary depth: 0 at 1 m from the light's eye, 1 at 2 dist
    double texel = 0.0;    // metres per shadow-map texel
    double distance = 0.0; // from the focus to the light's eye
    double bias = 0.0;     // depth offset in the map's 0..1 units
};

// sunDir: unit vector towards the sun; heightScale × maxBuildingHeight keeps tall buildings
// inside the depth range; mapSize: edge of the shadow map in texels. The focus is snapped to
// whole texels in the light's plane so that shadow edges stay still while the camera moves.
SunCamera sunCamera(const Vec3& sunDir, const Vec3& focus, double extent, double heightScale,
                    double maxBuildingHeight, int mapSize);

}  // namespace ql3d
