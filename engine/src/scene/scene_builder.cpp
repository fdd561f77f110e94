/*
 * Drives the construction of a Scene3D. run calls each layer's builder in a fixed order and wraps
 * it in beginLayer and endLayer, so each layer's indices form one contiguous range of the shared
 * index array. Before geometry is added, chargeIndices is called with the number of indices to
 * come; it throws TooLarge with per-layer counts when the scene would pass kMaxIndices. local and
 * polygons turn the package's encoded rings into local metre coordinates, grouped into polygons
 * with their holes.
 */
#include "ql3d/scene_builder.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "polygon_index.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/terrain.hpp"
#include "reserve_untouched.hpp"

namespace ql3d {

namespace {

// Layers of ql::RegionalMap::layers.
constexpr std::size_t kWaterLayer = 1;
constexpr std::size_t kParksLayer = 2;
constexpr std::size_t kBuildingsLayer = 3;

}  // namespace

// The builder keeps pointers into scene and package, so both must outlive it.
SceneBuilder::SceneBuilder(Scene3D& scene, const Package3D& package)
    : scene(&scene),
      package(&package),
      terrain(&package.terrain),
      frame(&package.frame),
      hasTerrain(!package.terrain.flat) {}

SceneBuilder::~SceneBuilder() = default;

void SceneBuilder::run() {
    const Package3D& pkg = *package;
    // floorZ lies half a metre below the lowest terrain height, and the base plate and terrain
    // skirts are built down to it.
    scene->floorZ = static_cast<float>(static_cast<double>(terrain->minHeight) - 0.5);
    // Room for the largest scene the build accepts (no layer adds more vertices than indices),
    // so that neither array is copied while it grows; only what is written takes memory.
    reserveUntouched(scene->indices, kMaxIndices);
    reserveUntouched(scene->vertices, kMaxIndices);

    beginLayer(Layer::Base);
    basePlate();
    endLayer();

    beginLayer(Layer::Terrain);
    // Charged before the normals take their memory: a terrain too large for the scene is
    // refused without building anything of it.
    chargeIndices(terrainIndexCount());
    terrainNormals();
    terrainMesh();
    endLayer();

    beginLayer(Layer::Landuse);
    groundAreas(pkg.landuse);
    endLayer();
    beginLayer(Layer::Green);
    groundAreas(pkg.layers[kParksLayer]);
    endLayer();
    beginLayer(Layer::Water);
    groundAreas(pkg.layers[kWaterLayer]);
    endLayer();

    // Layers 5, 6 and 10: the road ribbons, built beside the road height index.
    buildRoadLayers();

    roofGrid();

    const bool buildings3d = !pkg.buildings3d.records.empty();
    beginLayer(Layer::Buildings);
    buildings(buildings3d ? pkg.buildings3d : pkg.layers[kBuildingsLayer], buildings3d);
    endLayer();

    beginLayer(Layer::Trees);
    trees(pkg.layers[kParksLayer], pkg.layers[kWaterLayer]);
    endLayer();

    beginLayer(Layer::Contact);
    contactShadows();
    endLayer();

    scene->vertexCount = scene->vertices.size();
    scene->triangleCount = scene->indices.size() / 3;
}

void SceneBuilder::local(const ql::Dataset& dataset, const ql::RingRecord& ring,
                         std::vector<P2>& out) {
    out.clear();
    dataset.decodeRing(ring, &ringPoints);
    out.reserve(ringPoints.size());
    for (const ql::Point& p : ringPoints) {
        // Offsets from the frame origin are scaled by metres per degree, so x runs east and y
        // north in metres. A point equal to the one before it is dropped.
        const P2 q{(p.lon - frame->lon0) * frame->metresPerDegreeLon,
                   (p.lat - frame->lat0) * frame->metresPerDegreeLat};
        if (!out.empty() && out.back() == q) continue;
        out.push_back(q);
    }
}

void SceneBuilder::polygons(const ql::Dataset& dataset, const ql::CountryRecord& record,
                            const PolygonCallback& callback) {
    constexpr std::uint32_t kLine = 2;
    constexpr std::uint32_t kHole = 1;
    std::vector<std::vector<P2>> rings;
    std::uint32_t group = 0xFFFFFFFFu;
    // The sum is taken in 64 bits so that firstRing plus ringCount cannot wrap, and the loop also
    // stops at the end of the dataset's rings.
    const std::uint64_t end = std::uint64_t{record.firstRing} + record.ringCount;
    for (std::uint64_t i = record.firstRing; i < end && i < dataset.rings.size(); ++i) {
        const ql::RingRecord& ring = dataset.rings[i];
        if (ring.kind & kLine) continue;
        if (ring.kind & kHole) {
            // A hole before any outer ring is dropped, unless its group says it has none.
            if (rings.empty() && ring.group != group) continue;
        } else {
            // An outer ring closes the polygon before it, and the callback gets the outer ring
            // first, followed by its holes.
            if (!rings.empty()) callback(rings);
            rings.clear();
            group = ring.group;
        }
        rings.emplace_back();
        local(dataset, ring, rings.back());
    }
    if (!rings.empty()) callback(rings);
}

double SceneBuilder::groundHeight(double x, double y) const {
    return hasTerrain ? terrain->heightOnMesh(x, y) : terrain->minHeight;
}

std::uint32_t SceneBuilder::nextVertex() const {
    const std::size_t n = scene->vertices.size();
    if (n > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("zu viele Eckpunkte");
    }
    return static_cast<std::uint32_t>(n);
}

void SceneBuilder::beginLayer(Layer layer) {
    layer_ = layer;
    LayerRange& range = scene->ranges[layerIndex(layer)];
    // Layers must be begun and ended in pairs. endLayer measures from this index count, so every
    // index added between the two calls belongs to this layer.
    range.first = static_cast<std::uint32_t>(scene->indices.size());
    range.count = 0;
}

void SceneBuilder::endLayer() {
    LayerRange& range = scene->ranges[layerIndex(layer_)];
    range.count = static_cast<std::uint32_t>(scene->indices.size() - range.first);
}

void SceneBuilder::chargeIndices(std::uint64_t count) {
    const std::uint64_t have = scene->indices.size();
    // Written as a subtraction so that have plus count cannot overflow. The call only checks and
    // reserves nothing.
    if (have <= kMaxIndices && count <= kMaxIndices - have) return;
    TooLarge tooLarge;
    for (std::size_t l = 0; l < kLayerCount; ++l) tooLarge.indexCounts[l] = scene->ranges[l].count;
    // The current layer's count stays 0 until endLayer, so its size is measured from range.first.
    // For example, 1,000 indices built plus 5,000 requested report 6,000, saturating instead of
    // wrapping.
    const std::uint64_t built = have - scene->ranges[layerIndex(layer_)].first;
    tooLarge.indexCounts[layerIndex(layer_)] =
        count > std::numeric_limits<std::uint64_t>::max() - built
            ? std::numeric_limits<std::uint64_t>::max()
            : built + count;
    throw tooLarge;
}

}  // namespace ql3d
