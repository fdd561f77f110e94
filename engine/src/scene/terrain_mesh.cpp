/*
 * Meshes the terrain height grid into the scene. terrainIndexCount predicts the index count and
 * terrainNormals fills one normal per sample. terrainMesh writes a vertex per sample, two
 * triangles per cell and vertical skirts down to floorZ, and basePlate adds a large square at
 * floorZ. terrainMesh uses the normals only when their count matches the grid, and otherwise
 * points every normal straight up.
 */
#include <algorithm>
#include <cmath>

#include "ql3d/scene_builder.hpp"
#include "ql3d/terrain.hpp"
#include "terrain_grid.hpp"

namespace ql3d {

namespace {

Vertex vertexAt(double x, double y, double z, double nx, double ny, double nz) {
    // Narrows every value to float; the two fields after the normal are set to zero.
    return Vertex{static_cast<float>(x),
                  static_cast<float>(y),
                  static_cast<float>(z),
                  static_cast<float>(nx),
                  static_cast<float>(ny),
                  static_cast<float>(nz),
                  0.0f,
                  0.0f};
}

}  // namespace

std::uint64_t SceneBuilder::terrainIndexCount() const {
    if (!meshableGrid(*terrain)) return 0;
    const std::uint64_t c = static_cast<std::uint64_t>(terrain->cols) - 1;
    const std::uint64_t r = static_cast<std::uint64_t>(terrain->rows) - 1;
    // Six indices per cell plus six per skirt step, with 2 (c + r) steps around the border. A 4 by
    // 3 sample grid (c 3, r 2) gives 36 + 60 = 96.
    return 6 * c * r + 6 * 2 * (c + r);
}

// Sobel gradient of the unexaggerated heights, neighbours clamped into the grid.
void SceneBuilder::terrainNormals() {
    normals.clear();
    if (!meshableGrid(*terrain)) return;
    const int cols = terrain->cols;
    const int rows = terrain->rows;
    normals.assign(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows),
                   Vec3{0.0, 0.0, 1.0});
    // Flat terrain keeps every normal pointing straight up.
    if (!hasTerrain) return;
    const std::vector<float>& heights = terrain->heights;
    auto h = [&](int r, int c) -> double {
        r = std::clamp(r, 0, rows - 1);
        c = std::clamp(c, 0, cols - 1);
        return heights[static_cast<std::size_t>(r) * cols + c];
    };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const double gx = (h(r - 1, c + 1) + 2 * h(r, c + 1) + h(r + 1, c + 1) -
                               h(r - 1, c - 1) - 2 * h(r, c - 1) - h(r + 1, c - 1)) /
                              (8 * terrain->cellX);
            const double gy = (h(r + 1, c - 1) + 2 * h(r + 1, c) + h(r + 1, c + 1) -
                               h(r - 1, c - 1) - 2 * h(r - 1, c) - h(r - 1, c + 1)) /
                              (8 * terrain->cellY);
            const double len = std::sqrt(gx * gx + gy * gy + 1.0);
            if (len > 1e-300) {
                // Heights rising 1 m per metre eastward give gx 1 and gy 0, so the normal is
                // (-0.707, 0, 0.707).
                normals[static_cast<std::size_t>(r) * cols + c] = {-gx / len, -gy / len, 1.0 / len};
            }
        }
    }
}

// Two triangles far beyond any package, at floorZ, counter-clockwise seen from above.
void SceneBuilder::basePlate() {
    chargeIndices(6);
    const std::uint32_t b = nextVertex();
    const double z = scene->floorZ;
    for (const auto& [x, y] : {std::pair{-100000.0, -100000.0}, std::pair{100000.0, -100000.0},
                               std::pair{100000.0, 100000.0}, std::pair{-100000.0, 100000.0}}) {
        scene->vertices.push_back(vertexAt(x, y, z, 0.0, 0.0, 1.0));
    }
    tri(b, b + 1, b + 2);
    tri(b, b + 2, b + 3);
}

// One vertex per sample, each cell split along its south-west to north-east diagonal as
// heightOnMesh assumes, and skirts down to floorZ along the four edges.
void SceneBuilder::terrainMesh() {
    // chargeIndices only checks the limit, so repeating the check made in run costs nothing and
    // still enforces the limit when terrainMesh is called on its own.
    chargeIndices(terrainIndexCount());
    if (!meshableGrid(*terrain)) return;
    const Terrain& t = *terrain;
    const std::uint32_t cols = static_cast<std::uint32_t>(t.cols);
    const std::uint32_t rows = static_cast<std::uint32_t>(t.rows);
    const bool haveNormals = normals.size() == sampleCount(t);
    const std::size_t skirtSteps = 2 * (std::size_t{cols} - 1 + rows - 1);
    scene->vertices.reserve(scene->vertices.size() + sampleCount(t) + 4 * skirtSteps);
    scene->indices.reserve(scene->indices.size() + terrainIndexCount());

    // Sample (r, c) gets vertex index base + r * cols + c, and the skirts add four vertices per
    // border step after all samples.
    const std::uint32_t base = nextVertex();
    auto samplePosition = [&](std::uint32_t r, std::uint32_t c) {
        return P2{t.originX + t.cellX * c, t.originY + t.cellY * r};
    };
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
            const std::size_t k = std::size_t{r} * cols + c;
            const Vec3 n = haveNormals ? normals[k] : Vec3{0.0, 0.0, 1.0};
            const P2 p = samplePosition(r, c);
            scene->vertices.push_back(vertexAt(p.x, p.y, t.heights[k], n.x, n.y, n.z));
        }
    }
    for (std::uint32_t r = 0; r + 1 < rows; ++r) {
        for (std::uint32_t c = 0; c + 1 < cols; ++c) {
            // Rows grow along y, so b + cols + 1 is the north-east neighbour, and both triangles
            // share the diagonal from b to it.
            const std::uint32_t b = base + r * cols + c;
            tri(b, b + 1, b + cols + 1);
            tri(b, b + cols + 1, b + cols);
        }
    }

    // Each edge walked from one corner with its outward normal.
    struct Edge {
        std::uint32_t row, col;  // start sample
        int dRow, dCol;          // step
        std::uint32_t steps;
        double nx, ny;
    };
    const Edge edges[] = {
        {0, 0, 0, 1, cols - 1, 0.0, -1.0},                // south, eastward
        {rows - 1, cols - 1, 0, -1, cols - 1, 0.0, 1.0},  // north, westward
        {rows - 1, 0, -1, 0, rows - 1, -1.0, 0.0},        // west, southward
        {0, cols - 1, 1, 0, rows - 1, 1.0, 0.0},          // east, northward
    };
    const double floorZ = scene->floorZ;
    for (const Edge& e : edges) {
        std::uint32_t r = e.row;
        std::uint32_t c = e.col;
        for (std::uint32_t s = 0; s < e.steps; ++s) {
            // A step of -1 is added to unsigned indices by wrap-around, which still lands on the
            // index one lower.
            const std::uint32_t r2 = r + e.dRow;
            const std::uint32_t c2 = c + e.dCol;
            const P2 a = samplePosition(r, c);
            const P2 b = samplePosition(r2, c2);
            const double za = t.heights[std::size_t{r} * cols + c];
            const double zb = t.heights[std::size_t{r2} * cols + c2];
            const std::uint32_t v = nextVertex();
            // Each skirt quad has its own four vertices, so its horizontal outward normal does not
            // replace the surface normals of the border samples.
            scene->vertices.push_back(vertexAt(a.x, a.y, za, e.nx, e.ny, 0.0));
            scene->vertices.push_back(vertexAt(b.x, b.y, zb, e.nx, e.ny, 0.0));
            scene->vertices.push_back(vertexAt(b.x, b.y, floorZ, e.nx, e.ny, 0.0));
            scene->vertices.push_back(vertexAt(a.x, a.y, floorZ, e.nx, e.ny, 0.0));
            tri(v, v + 1, v + 2);
            tri(v, v + 2, v + 3);
            r = r2;
            c = c2;
        }
    }
}

}  // namespace ql3d
