#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "grid_index.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/scene3d.hpp"

namespace ql3d {

namespace {

constexpr std::int64_t kKeyBias = std::int64_t{1} << 20;

// key = (row + 2^20) * 2^32 + (column + 2^20): rows south to north, columns west to east.
// Cells are clamped to +-2^20 so that stray vertices cannot overflow the key.
std::uint64_t chunkKey(double cx, double cy, double edge) {
    const std::int64_t col = clampToIndex(std::floor(cx / edge), -kKeyBias, kKeyBias - 1);
    const std::int64_t row = clampToIndex(std::floor(cy / edge), -kKeyBias, kKeyBias - 1);
    return static_cast<std::uint64_t>(row + kKeyBias) * (std::uint64_t{1} << 32) +
           static_cast<std::uint64_t>(col + kKeyBias);
}

Chunk chunkOf(const std::vector<Vertex>& vertices, const std::uint32_t* indices,
              std::uint32_t firstIndex, std::uint32_t count, bool withTop) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    Chunk chunk{firstIndex, count, kInf, kInf, kInf, -kInf, -kInf, -kInf, -kInf};
    for (std::uint32_t k = 0; k < count; ++k) {
        const Vertex& v = vertices[indices[k]];
        chunk.minX = std::min(chunk.minX, v.px);
        chunk.minY = std::min(chunk.minY, v.py);
        chunk.minZ = std::min(chunk.minZ, v.pz);
        chunk.maxX = std::max(chunk.maxX, v.px);
        chunk.maxY = std::max(chunk.maxY, v.py);
        chunk.maxZ = std::max(chunk.maxZ, v.pz);
        chunk.top = std::max(chunk.top, v.u);
    }
    if (!withTop) chunk.top = 0.0f;
    return chunk;
}

}  // namespace

// Each layer's triangles are ordered by the square cell of their centroid, keeping their build
// order within a cell (a counting sort over the distinct cells), and every cell becomes a chunk.
void Scene3D::buildChunks() {
    const double maxHalf = package ? std::max(package->halfX, package->halfY) : 0.0;
    const double edge = std::max(2.0 * maxHalf / 24.0, 400.0);
    std::vector<std::uint32_t> slotOf;
    std::vector<std::uint32_t> sorted;
    for (std::size_t l = 0; l < kLayerCount; ++l) {
        chunks[l].clear();
        const LayerRange range = ranges[l];
        if (range.count < 3) continue;
        const std::size_t triangles = range.count / 3;
        std::uint32_t* tri = indices.data() + range.first;

        // Distinct cells in order of first appearance, and each triangle's cell.
        std::unordered_map<std::uint64_t, std::uint32_t> slots;
        std::vector<std::uint64_t> keys;
        std::vector<std::uint32_t> sizes;
        slotOf.resize(triangles);
        for (std::size_t t = 0; t < triangles; ++t) {
            const Vertex& a = vertices[tri[3 * t]];
            const Vertex& b = vertices[tri[3 * t + 1]];
            const Vertex& c = vertices[tri[3 * t + 2]];
            const double cx = (static_cast<double>(a.px) + b.px + c.px) / 3.0;
            const double cy = (static_cast<double>(a.py) + b.py + c.py) / 3.0;
            const std::uint64_t key = chunkKey(cx, cy, edge);
            auto [it, added] = slots.try_emplace(key, static_cast<std::uint32_t>(keys.size()));
            if (added) {
                keys.push_back(key);
                sizes.push_back(0);
            }
            slotOf[t] = it->second;
            sizes[it->second] += 1;
        }

        // Start of each cell's run, cells in key order.
        std::vector<std::uint32_t> order(keys.size());
        for (std::uint32_t s = 0; s < order.size(); ++s) order[s] = s;
        std::sort(order.begin(), order.end(),
                  [&](std::uint32_t x, std::uint32_t y) { return keys[x] < keys[y]; });
        std::vector<std::uint32_t> start(keys.size());
        std::uint32_t next = 0;
        for (std::uint32_t s : order) {
            start[s] = next;
            next += sizes[s];
        }

        sorted.resize(std::size_t{range.count});
        std::vector<std::uint32_t> fill = start;
        for (std::size_t t = 0; t < triangles; ++t) {
            const std::size_t to = 3 * std::size_t{fill[slotOf[t]]++};
            sorted[to] = tri[3 * t];
            sorted[to + 1] = tri[3 * t + 1];
            sorted[to + 2] = tri[3 * t + 2];
        }
        std::copy(sorted.begin(), sorted.begin() + 3 * triangles, tri);

        const bool withTop = l == layerIndex(Layer::Buildings) || l == layerIndex(Layer::Trees);
        chunks[l].reserve(order.size());
        for (std::uint32_t s : order) {
            const std::uint32_t first = range.first + 3 * start[s];
            chunks[l].push_back(
                chunkOf(vertices, indices.data() + first, first, 3 * sizes[s], withTop));
        }
    }
}

}  // namespace ql3d
