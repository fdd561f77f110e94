/*
 * Builds a Scene3D by hand from quads, boxes, road bands and height grids, keeping one vertex and
 * index list per layer. Each shape helper ends in add, which appends the shape's vertices and
 * shifts its local indices by the layer's vertex count so far. build then concatenates the layers
 * in kLayerBuildOrder into one vertex and one index buffer, records each layer's index range and
 * stamps a fresh geometry id. Shapes can be added in any order, and each build call yields a
 * separate scene with its own id.
 */
#include "hand_scene.hpp"

#include <algorithm>
#include <cmath>

namespace qltest {

using ql3d::Layer;
using ql3d::Vec3;
using ql3d::Vertex;

namespace {

// Narrows the double position and normal to the vertex's float fields, then appends u and v.
Vertex vertex(const Vec3& p, const Vec3& n, float u, float v) {
    return {static_cast<float>(p.x),
            static_cast<float>(p.y),
            static_cast<float>(p.z),
            static_cast<float>(n.x),
            static_cast<float>(n.y),
            static_cast<float>(n.z),
            u,
            v};
}

}  // namespace

void HandScene::add(Layer layer, const std::vector<Vertex>& vertices,
                    const std::vector<std::uint32_t>& indices) {
    Part& part = layers_[ql3d::layerIndex(layer)];
    // Example: a second quad in the layer gets base 4, so its indices 0..3 become 4..7.
    const auto base = static_cast<std::uint32_t>(part.vertices.size());
    part.vertices.insert(part.vertices.end(), vertices.begin(), vertices.end());
    for (std::uint32_t i : indices) part.indices.push_back(base + i);
}

void HandScene::quad(Layer layer, const std::array<Vec3, 4>& c, const Vec3& n,
                     std::array<float, 4> u, std::array<float, 4> v) {
    // Two triangles sharing the 0 to 2 diagonal: 0, 1, 2 and 0, 2, 3.
    add(layer,
        {vertex(c[0], n, u[0], v[0]), vertex(c[1], n, u[1], v[1]), vertex(c[2], n, u[2], v[2]),
         vertex(c[3], n, u[3], v[3])},
        {0, 1, 2, 0, 2, 3});
}

void HandScene::area(Layer layer, double x0, double y0, double x1, double y1) {
    quad(layer, {Vec3{x0, y0, 0.0}, {x1, y0, 0.0}, {x1, y1, 0.0}, {x0, y1, 0.0}}, {0.0, 0.0, 1.0});
}

void HandScene::ground(double h) {
    area(Layer::Terrain, -h, -h, h, h);
}

void HandScene::building(double x0, double y0, double x1, double y1, double height, float v) {
    const auto h = static_cast<float>(height);
    const Vec3 a{x0, y0, 0.0}, b{x1, y0, 0.0}, c{x1, y1, 0.0}, d{x0, y1, 0.0};
    // Walls: two base points at u = 0, two at u = height, all at z = 0.
    const std::array<std::array<Vec3, 2>, 4> walls = {{{a, b}, {b, c}, {c, d}, {d, a}}};
    const Vec3 normals[4] = {{0.0, -1.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0}};
    // The walls are flat at z = 0: each has two corner pairs at the same point, told apart only by
    // u 0 and u = height, so the vertex stage must raise them; normals face out of the -y, +x, +y
    // and -x sides in that order.
    for (int i = 0; i < 4; ++i)
        quad(Layer::Buildings, {walls[i][0], walls[i][1], walls[i][1], walls[i][0]}, normals[i],
             {0.0f, 0.0f, h, h}, {v, v, v, v});
    // The roof also lies at z = 0, but every corner carries u = height.
    quad(Layer::Buildings, {a, b, c, d}, {0.0, 0.0, 1.0}, {h, h, h, h}, {v, v, v, v});
    // The largest height seen so far, copied into the scene by build.
    maxBuildingHeight_ = std::max(maxBuildingHeight_, h);
}

void HandScene::contactRing(double x0, double y0, double x1, double y1, double w) {
    const Vec3 in[4] = {{x0, y0, 0.0}, {x1, y0, 0.0}, {x1, y1, 0.0}, {x0, y1, 0.0}};
    const Vec3 out[4] = {
        {x0 - w, y0 - w, 0.0}, {x1 + w, y0 - w, 0.0}, {x1 + w, y1 + w, 0.0}, {x0 - w, y1 + w, 0.0}};
    for (int i = 0; i < 4; ++i) {
        // j wraps from the last corner back to the first so the four strips close the ring.
        const int j = (i + 1) % 4;
        // u stays zero; v runs from 0 on the footprint edge to 1 on the outer edge.
        quad(Layer::Contact, {in[i], in[j], out[j], out[i]}, {0.0, 0.0, 1.0}, {},
             {0.0f, 0.0f, 1.0f, 1.0f});
    }
}

void HandScene::crownBox(double x0, double y0, double x1, double y1, double z0, double z1,
                         float v) {
    const auto lo = static_cast<float>(z0), hi = static_cast<float>(z1);
    const Vec3 a{x0, y0, 0.0}, b{x1, y0, 0.0}, c{x1, y1, 0.0}, d{x0, y1, 0.0};
    const std::array<std::array<Vec3, 2>, 4> sides = {{{a, b}, {b, c}, {c, d}, {d, a}}};
    const Vec3 normals[4] = {{0.0, -1.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0}};
    for (int i = 0; i < 4; ++i)
        quad(Layer::Trees, {sides[i][0], sides[i][1], sides[i][1], sides[i][0]}, normals[i],
             {lo, lo, hi, hi}, {v, v, v, v});
    // Top and bottom caps at u = z1 and u = z0, facing up and down.
    quad(Layer::Trees, {a, b, c, d}, {0.0, 0.0, 1.0}, {hi, hi, hi, hi}, {v, v, v, v});
    quad(Layer::Trees, {a, b, c, d}, {0.0, 0.0, -1.0}, {lo, lo, lo, lo}, {v, v, v, v});
}

void HandScene::road(Layer layer, const Vec3& a, const Vec3& b, double half, float v) {
    const Vec3 d{b.x - a.x, b.y - a.y, 0.0};
    // Clamped so a zero-length band does not divide by zero; side then becomes the zero vector.
    const double l = std::max(std::hypot(d.x, d.y), 1e-9);
    // The unit direction turned 90 degrees counter-clockwise, stored as each vertex's normal.
    const Vec3 side{-d.y / l, d.x / l, 0.0};
    const auto h = static_cast<float>(half);
    // All four vertices lie on the centre line; u = +half or -half says which side each one moves
    // to, so the band has no width until the vertex stage widens it.
    add(layer,
        {vertex(a, side, h, v), vertex(a, side, -h, v), vertex(b, side, -h, v),
         vertex(b, side, h, v)},
        {0, 1, 2, 0, 2, 3});
}

void HandScene::terrain(const ql3d::Terrain& grid) {
    // Negative sizes count as 0; grids under 2 by 2, or with fewer heights than cells, add
    // nothing.
    const auto cols = static_cast<std::size_t>(std::max(grid.cols, 0));
    const auto rows = static_cast<std::size_t>(std::max(grid.rows, 0));
    if (cols < 2 || rows < 2 || grid.heights.size() < cols * rows) return;
    // Neighbours past the grid clamp to the last row or column.
    const auto h = [&](std::size_t c, std::size_t r) {
        return static_cast<double>(
            grid.heights[std::min(r, rows - 1) * cols + std::min(c, cols - 1)]);
    };
    std::vector<Vertex> vertices;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            // Central difference over two cells; at an edge the clamped neighbour is the sample
            // itself, so only one cell's rise is divided by two cells.
            const double gx = (h(c + 1, r) - h(c > 0 ? c - 1 : 0, r)) / (2.0 * grid.cellX);
            const double gy = (h(c, r + 1) - h(c, r > 0 ? r - 1 : 0)) / (2.0 * grid.cellY);
            const double l = std::sqrt(gx * gx + gy * gy + 1.0);
            const Vec3 p{grid.originX + static_cast<double>(c) * grid.cellX,
                         grid.originY + static_cast<double>(r) * grid.cellY, h(c, r)};
            // The normal of the surface z = h(x, y) is (-gx, -gy, 1) normalised.
            vertices.push_back(vertex(p, {-gx / l, -gy / l, 1.0 / l}, 0.0f, 0.0f));
        }
    }
    std::vector<std::uint32_t> indices;
    for (std::size_t r = 0; r + 1 < rows; ++r) {
        for (std::size_t c = 0; c + 1 < cols; ++c) {
            const auto sw = static_cast<std::uint32_t>(r * cols + c);
            const auto se = sw + 1, nw = static_cast<std::uint32_t>(sw + cols), ne = nw + 1;
            // sw, se, ne then sw, ne, nw: both triangles share the sw to ne diagonal.
            indices.insert(indices.end(), {sw, se, ne, sw, ne, nw});
        }
    }
    add(Layer::Terrain, vertices, indices);
}

std::shared_ptr<ql3d::Scene3D> HandScene::build() const {
    auto scene = std::make_shared<ql3d::Scene3D>();
    // A new id on each build, so a renderer that uploads once per id treats the result as new
    // geometry.
    scene->geometryId = ql3d::nextGeometryId();
    scene->maxBuildingHeight = maxBuildingHeight_;
    for (Layer layer : ql3d::kLayerBuildOrder) {
        const Part& part = layers_[ql3d::layerIndex(layer)];
        const auto base = static_cast<std::uint32_t>(scene->vertices.size());
        // first is the number of indices earlier layers already emitted; count is this layer's
        // index count.
        scene->ranges[ql3d::layerIndex(layer)] = {static_cast<std::uint32_t>(scene->indices.size()),
                                                  static_cast<std::uint32_t>(part.indices.size())};
        scene->vertices.insert(scene->vertices.end(), part.vertices.begin(), part.vertices.end());
        // Layer-local indices shift by the vertices already in the scene.
        for (std::uint32_t i : part.indices) scene->indices.push_back(base + i);
    }
    return scene;
}

}  // namespace qltest
