#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ql3d/chunk.hpp"
#include "ql3d/road_height_index.hpp"
#include "ql3d/scene_layer.hpp"
#include "ql3d/vertex.hpp"

namespace ql3d {

struct Package3D;

// One layer's stretch of the index array.
struct LayerRange {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// The GPU-ready geometry of one package: one vertex and one index array in local metres, cut
// into layers, each layer sorted into square chunks, plus a coarse roof grid that keeps the
// camera above buildings and the heights of all drawn road lines. Built once by build(), then
// immutable and shared.
struct Scene3D {
    // Roof grid: per cell, the highest base and the tallest building whose footprint's bounding
    // box covers it (roofGround negative infinity where none).
    double roofCell = 10.0;
    double roofOriginX = 0.0;
    double roofOriginY = 0.0;
    std::int32_t roofCols = 0;
    std::int32_t roofRows = 0;
    std::vector<float> roofGround;
    std::vector<float> roofHeight;

    std::uint64_t geometryId = 0;  // the renderer uploads each id once
    std::shared_ptr<const Package3D> package;

    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::array<LayerRange, kLayerCount> ranges{};
    std::array<std::vector<Chunk>, kLayerCount> chunks;

    // Build statistics.
    std::uint32_t buildingCount = 0;
    std::array<std::uint32_t, 4> heightSources{};  // measured, from levels, type default, assumed
    std::uint32_t buildingParts = 0;
    std::uint32_t treeCount = 0;
    std::uint32_t railCount = 0;
    double treeSpacing = 0.0;
    std::uint32_t streetCount = 0;
    std::uint32_t bridgeCount = 0;
    std::uint32_t tunnelsSkipped = 0;
    std::uint32_t pathCount = 0;
    std::uint32_t polygonCount = 0;
    std::uint32_t failedPolygons = 0;
    std::uint64_t triangleCount = 0;
    std::uint64_t vertexCount = 0;
    double buildMs = 0.0;

    RoadHeightIndex roadHeights;
    float floorZ = 0.0f;             // terrain minimum - 0.5 m: skirt bottoms and base plate
    float maxBuildingHeight = 0.0f;  // metres

    // Builds the scene of a loaded package, which the scene keeps alive. Null with err set when
    // there is no package, building fails or the scene would exceed 20 million triangles.
    static std::shared_ptr<const Scene3D> build(std::shared_ptr<const Package3D> package,
                                                std::string* err = nullptr);

    // The lowest camera height that clears the roofs within 150 m of (x, y), with the frame's
    // terrain exaggeration and building height scale; negative infinity when none is near.
    double cameraFloor(double x, double y, double terrainScale, double heightScale) const;

    // Sorts each layer's triangles into chunks (stable within a chunk).
    void buildChunks();
};

// The next value of the process-wide geometry counter; the first is 1.
std::uint64_t nextGeometryId();

}  // namespace ql3d
