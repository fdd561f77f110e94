#pragma once

#include <array>
#include <memory>
#include <vector>

#include "ql3d/scene3d.hpp"
#include "ql3d/scene_layer.hpp"
#include "ql3d/terrain.hpp"
#include "ql3d/vec3.hpp"
#include "ql3d/vertex.hpp"

// Small scenes put together by hand, one layer at a time, for render tests of single terms.
namespace qltest {

class HandScene {
  public:
    // A triangle list of the layer; indices count from the first of these vertices.
    void add(ql3d::Layer layer, const std::vector<ql3d::Vertex>& vertices,
             const std::vector<std::uint32_t>& indices);

    // A flat quad, corners in order around it, with one normal and per-corner u and v.
    void quad(ql3d::Layer layer, const std::array<ql3d::Vec3, 4>& corners, const ql3d::Vec3& normal,
              std::array<float, 4> u = {}, std::array<float, 4> v = {});

    // A flat rectangle of an area layer (terrain, green areas, water) at height 0.
    void area(ql3d::Layer layer, double x0, double y0, double x1, double y1);

    // Flat terrain at height 0 over the square of half side `half` around the origin.
    void ground(double half);

    // An axis-aligned box standing on the ground (z = 0) as the building layer stores it: base
    // points with u = height above the base and v = source class + 0.45 x spread.
    void building(double x0, double y0, double x1, double y1, double height, float v);

    // The contact ring around the footprint, `width` metres wide: v 0 at the foot, 1 outside.
    void contactRing(double x0, double y0, double x1, double y1, double width);

    // An axis-aligned crown box of the tree layer from z0 to z1 above its foot (u = height
    // above the foot), with the per-tree random value v.
    void crownBox(double x0, double y0, double x1, double y1, double z0, double z1, float v);

    // A straight road band of the layer from a to b (z = 0), of half-width factor `half`
    // (metres at road width 1) and importance v.
    void road(ql3d::Layer layer, const ql3d::Vec3& a, const ql3d::Vec3& b, double half, float v);

    // The terrain layer of a height grid as the scene builder draws it: each cell two triangles
    // split along its south-west to north-east diagonal, normals from the neighbouring samples.
    void terrain(const ql3d::Terrain& grid);

    std::shared_ptr<ql3d::Scene3D> build() const;

  private:
    struct Part {
        std::vector<ql3d::Vertex> vertices;
        std::vector<std::uint32_t> indices;
    };
    std::array<Part, ql3d::kLayerCount> layers_;
    float maxBuildingHeight_ = 0.0f;
};

}  // namespace qltest
