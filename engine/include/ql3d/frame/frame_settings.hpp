#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ql3d/colour.hpp"
#include "ql3d/labels/label_text.hpp"
#include "ql3d/mat4.hpp"
#include "ql3d/vec3.hpp"

namespace ql3d {

// How many frames before and after its own a frame's label cards look at: far enough to see
// two changes of place of one card that come close together on either side of this frame.
inline constexpr int kLabelsAround = 15;

// Everything the renderer needs for one (sub-)frame, resolved from the parameters, the scene and
// the route: camera and matrices, sun, shading, layer switches, route drawing and the station
// labels on screen. The renderer reads nothing else. Pixel sizes are given for an image of 1080
// lines; angles are degrees except the field of view.
struct FrameSettings {
    // One station label placed on screen.
    struct Label {
        LabelText text;
        double x = 0.0;  // anchor in normalised device coordinates, -1..1, y up
        double y = 0.0;
        double alpha = 0.0;  // 0..1
        bool last = false;   // the final station of a route with more than one label
        // The station's index on the route: the same station in every frame, whatever its title.
        std::size_t station = 0;
    };

    std::int32_t width = 0;
    std::int32_t height = 0;
    bool final = false;  // Final quality
    std::int32_t look = 0;

    Vec3 eye;
    Vec3 target;
    double fov = 0.7;          // vertical, radians
    double distance = 1000.0;  // orbit distance before the eye is lifted over the ground
    double nearPlane = 1.0;
    double farPlane = 200000.0;
    Mat4 view;        // world to camera
    Mat4 projection;  // camera to clip space, reverse depth: 1 at the near plane, 0 at the far
    Mat4 viewProj;    // projection * view
    Mat4 skyRay;      // (ndc x, ndc y, 0, 1) to a world-space view ray, not normalised

    Vec3 sunDir{0.0, 0.0, 1.0};  // unit vector towards the sun
    double sunElevation = 45.0;
    double sunAzimuth = 180.0;  // compass
    double sunStrength = 1.0;
    bool shadows = true;
    double shadowStrength = 0.75;
    Vec3 shadowFocus;
    double shadowExtent = 1000.0;  // half the side of the square the shadow map covers, metres
    double aoStrength = 0.6;
    double fogDensity = 0.0;  // per metre
    double exposure = 1.0;    // linear factor
    double vignetteStrength = 0.0;
    double vignetteRadius = 0.5;
    double vignetteSoftness = 0.5;

    bool terrainShow = true;
    bool buildingsShow = true;
    bool roadsShow = true;
    bool waterShow = true;
    bool parksShow = true;
    bool treesShow = true;
    double terrainExaggeration = 1.0;  // 0 when the terrain is off
    double buildingHeightScale = 1.0;
    double roadWidth = 1.0;
    bool buildingProvenance = false;  // colour buildings by the source of their height

    bool routeShown = false;
    double headDistance = 0.0;  // metres along the route
    double routeWidth = 14.0;   // pixels
    Colour routeColour;         // linear, like the three below
    Colour casingColour;
    Colour pinColour;
    Colour headColour;
    bool routeCasing = true;
    bool routeXray = true;
    bool routeDot = true;
    bool routePin = true;
    Vec3 headPosition;                              // z exaggerated, 1 m above the route
    Vec3 pinPosition;                               // the last route point, same z rule
    std::int32_t routeSymbol = 0;                   // GPS dot, arrow, car, train, plane
    double symbolSize = 16.0;                       // radius in pixels
    std::array<double, 2> headScreenDir{0.0, 1.0};  // unit, in pixels
    Vec3 headDirection{0.0, 1.0, 0.0};              // unit, z exaggerated
    bool cullChunks = true;

    std::vector<Label> labels;
    // The labels of the frames around this one, a frame apart: kLabelsAround frames before,
    // this one, as many after; empty where they are not known. The label cards see a change of
    // place coming in them and make it while faint.
    std::vector<std::vector<Label>> labelsAround;
    // The label size of each of those frames (see labelSize), in the same order; empty where
    // they have this frame's.
    std::vector<double> labelSizesAround;
    std::int32_t labelStyle = 0;
    std::int32_t labelFont = 0;
    double labelSize = 30.0;  // title size in pixels
    double routeGlow = 1.0;
    bool transparent = false;  // sky and surroundings transparent
    double edgeFade = 350.0;   // width of the fade at the package border, metres
    std::array<double, 2> halfExtent{1000.0, 1000.0};  // package half extents in x and y
};

}  // namespace ql3d
