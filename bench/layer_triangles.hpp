#pragma once

#include <cstdio>

#include "ql3d/scene3d.hpp"
#include "ql3d/scene_layer.hpp"

// A scene's triangles per layer in one line, in build order.
namespace qlbench {

inline void printLayerTriangles(const char* label, const ql3d::Scene3D& scene) {
    std::printf("%s triangles per layer:", label);
    const char* separator = " ";
    for (const ql3d::Layer layer : ql3d::kLayerBuildOrder) {
        std::printf("%s%s %u", separator, ql3d::layerName(layer),
                    scene.ranges[ql3d::layerIndex(layer)].count / 3);
        separator = ", ";
    }
    std::printf("\n");
}

}  // namespace qlbench
