#pragma once

#include <cstdint>

namespace ql3d {

// A run of one layer's triangles that fall into the same square cell of the scene, with the
// bounds of their vertices (unexaggerated). top is the largest u of the run for buildings and
// trees (the highest point above base or foot before scaling), 0 for every other layer.
struct Chunk {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    float minX = 0.0f;
    float minY = 0.0f;
    float minZ = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    float maxZ = 0.0f;
    float top = 0.0f;
};

}  // namespace ql3d
