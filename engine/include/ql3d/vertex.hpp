#pragma once

#include <cstddef>

namespace ql3d {

// The GPU vertex of every scene layer, 32 bytes, tightly packed:
//
//    0 px   4 py   8 pz    position in local metres, height unexaggerated
//   12 nx  16 ny  20 nz    normal, or the layer's direction
//   24 u   28 v            per-layer attributes
//
// What normal, u and v carry depends on the layer (see scene_layer.hpp).
struct Vertex {
    float px = 0.0f;
    float py = 0.0f;
    float pz = 0.0f;
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

static_assert(sizeof(Vertex) == 32);
static_assert(offsetof(Vertex, nx) == 12);
static_assert(offsetof(Vertex, u) == 24);

}  // namespace ql3d
