#pragma once

#include <cstdint>

namespace ql {

// How a 2D map is framed in a raster. Screen pixels run x to the right and y downwards; angles
// are degrees. Callers set every field; the defaults only make an unset view harmless.
struct View {
    uint32_t projection = 0;  // 0 plate carree, 1 Web Mercator, 2 orthographic globe; else 0
    double centerLon = 0.0;   // shown at the anchor
    double centerLat = 0.0;
    double zoom = 1.0;  // 1: 360 degrees of longitude span the width; globe radius 0.45 height
    double rotation = 0.0;
    double tiltX = 0.0;    // fraction of 65 degrees about the horizontal axis; > 0: top recedes
    double tiltY = 0.0;    // fraction of 65 degrees about the vertical axis; > 0: right recedes
    double offsetX = 0.0;  // anchor shift from the raster's centre, fraction of the width
    double offsetY = 0.0;  // fraction of the height
    int32_t width = 0;
    int32_t height = 0;
};

}  // namespace ql
