#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "ql3d/terrain.hpp"

namespace ql3d {

namespace {

// A grid that the queries can index: at least 2 x 2 and as many heights as samples.
bool usable(const Terrain& t) {
    return t.cols >= 2 && t.rows >= 2 &&
           t.heights.size() >= std::size_t(t.cols) * std::size_t(t.rows);
}

// Clamps a grid coordinate into 0..last. NaN fails the second test and lands on 0, so a NaN
// position counts as outside the grid on its low side instead of reaching an integer conversion.
double clampIndex(double g, double last) {
    if (g > last) g = last;
    if (!(g >= 0.0)) g = 0.0;
    return g;
}

struct Cell {
    double fx, fy;
    double h00, h10, h01, h11;
};

// Inline: the scene builder asks for millions of mesh heights, and the calls cost more than
// the arithmetic.
inline Cell cellAt(const Terrain& t, double x, double y) {
    const double gx = clampIndex((x - t.originX) / t.cellX, t.cols - 1);
    const double gy = clampIndex((y - t.originY) / t.cellY, t.rows - 1);
    const std::int32_t i = std::min(t.cols - 2, std::int32_t(gx));
    const std::int32_t j = std::min(t.rows - 2, std::int32_t(gy));
    const std::size_t cols = std::size_t(t.cols);
    const std::size_t south = std::size_t(j) * cols + std::size_t(i);
    const std::size_t north = south + cols;
    return {gx - i,           gy - j,
            t.heights[south], t.heights[south + 1],
            t.heights[north], t.heights[north + 1]};
}

inline float meshHeight(const Cell& c) {
    // The cell's two triangles meet along the diagonal from (0, 0) to (1, 1).
    if (c.fx >= c.fy) {
        return float(std::fma(c.fy, c.h11 - c.h10, std::fma(c.fx, c.h10 - c.h00, c.h00)));
    }
    return float(std::fma(c.fx, c.h11 - c.h01, std::fma(c.fy, c.h01 - c.h00, c.h00)));
}

}  // namespace

float Terrain::heightOnMesh(double x, double y) const {
    if (!usable(*this)) return 0.0f;
    return meshHeight(cellAt(*this, x, y));
}

float Terrain::heightInCell(std::size_t col, std::size_t row, double fx, double fy) const {
    const std::size_t south = row * std::size_t(cols) + col;
    const std::size_t north = south + std::size_t(cols);
    return meshHeight(
        {fx, fy, heights[south], heights[south + 1], heights[north], heights[north + 1]});
}

float Terrain::heightBilinear(double x, double y) const {
    if (!usable(*this)) return 0.0f;
    const Cell c = cellAt(*this, x, y);
    const double a = c.h00 * (1.0 - c.fx) + c.fx * c.h10;
    const double b = c.h01 * (1.0 - c.fx) + c.fx * c.h11;
    return float(a * (1.0 - c.fy) + b * c.fy);
}

float Terrain::maxAround(double x, double y, double radius) const {
    if (!usable(*this)) return 0.0f;
    const double ry = std::ceil(radius / std::fabs(cellY));
    const double rx = std::ceil(radius / std::fabs(cellX));
    // A NaN reach (NaN radius, or 0 / 0) gives no window, like a negative one.
    if (!(ry >= 0.0) || !(rx >= 0.0)) return -std::numeric_limits<float>::infinity();
    const double cr = std::round((y - originY) / cellY);
    const double cc = std::round((x - originX) / cellX);
    // Clamping every index of the window into the grid visits the same samples as walking the
    // clamped ends, and that walk stays finite for any reach.
    const double lastRow = rows - 1;
    const double lastCol = cols - 1;
    const auto r0 = std::size_t(clampIndex(cr - ry, lastRow));
    const auto r1 = std::size_t(clampIndex(cr + ry, lastRow));
    const auto c0 = std::size_t(clampIndex(cc - rx, lastCol));
    const auto c1 = std::size_t(clampIndex(cc + rx, lastCol));
    float best = -std::numeric_limits<float>::infinity();
    for (std::size_t r = r0; r <= r1; ++r) {
        const float* row = heights.data() + r * std::size_t(cols);
        for (std::size_t c = c0; c <= c1; ++c) best = std::max(best, row[c]);
    }
    return best;
}

}  // namespace ql3d
