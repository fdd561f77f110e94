#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ql3d/local_frame.hpp"

namespace ql3d {

// The height grid of a package. Samples sit on the cell corners:
//
//   row rows-1  (maxLat)  o---o---o
//                         |  /|  /|     each cell is drawn as two triangles split
//                         | / | / |     along its south-west to north-east diagonal
//   row 0       (minLat)  o---o---o
//                      col 0     col cols-1
//                     (minLon)   (maxLon)
//
// heights[row * cols + col]. After bind() a sample lies at
// (originX + col * cellX, originY + row * cellY) in local metres.
struct Terrain {
    std::int32_t cols = 0;
    std::int32_t rows = 0;
    double minLon = 0.0;
    double minLat = 0.0;
    double maxLon = 0.0;
    double maxLat = 0.0;
    float minHeight = 0.0f;
    float maxHeight = 0.0f;
    std::uint32_t filledCount = 0;
    bool flat = true;
    std::string meta;
    std::vector<float> heights;
    double originX = 0.0;
    double originY = 0.0;
    double cellX = 1.0;
    double cellY = 1.0;

    // Reads a terrain file with its gaps filled, unbound. On failure the grid is reset and err
    // receives "<path>: <message>".
    bool load(const std::string& path, std::string* err = nullptr);

    // Takes over a grid of cols x rows finite heights; leaves the Terrain unchanged on failure.
    bool assign(std::int32_t cols, std::int32_t rows, double minLon, double minLat, double maxLon,
                double maxLat, std::vector<float> heights, std::string* err = nullptr);

    // The 2 x 2 grid at one height used when a package has no terrain file.
    void makeFlat(double minLon, double minLat, double maxLon, double maxLat, float height);

    void bind(const LocalFrame& frame);

    // The height the terrain mesh shows at local (x, y); outside the grid the edge is extended.
    float heightOnMesh(double x, double y) const;
    // The same height for a point at fraction (fx, fy) of cell (col, row), for callers that
    // found the cell themselves; the grid must be usable and the cell inside it.
    float heightInCell(std::size_t col, std::size_t row, double fx, double fy) const;
    float heightBilinear(double x, double y) const;

    // The highest sample in the square window of samples around the sample nearest to (x, y).
    float maxAround(double x, double y, double radius) const;
};

}  // namespace ql3d
