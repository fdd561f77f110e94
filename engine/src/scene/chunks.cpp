#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

#include "grid_index.hpp"
#include "reserve_untouched.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/scene3d.hpp"

namespace ql3d {

namespace {

constexpr std::int64_t kKeyBias = std::int64_t{1} << 20;

// The cell of a point along one axis, clamped to +-2^20 so that stray vertices cannot overflow
// the key.
std::int64_t chunkCell(double v, double edge) {
    return clampToIndex(std::floor(v / edge), -kKeyBias, kKeyBias - 1);
}

// key = (row + 2^20) * 2^32 + (column + 2^20): rows south to north, columns west to east.
std::uint64_t chunkKey(std::int64_t col, std::int64_t row) {
    return static_cast<std::uint64_t>(row + kKeyBias) * (std::uint64_t{1} << 32) +
           static_cast<std::uint64_t>(col + kKeyBias);
}

constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

// The slot of each chunk cell of a layer, numbered in order of first appearance. The cells over
// the package sit in a direct grid; the rare cell beyond it (a stray vertex) goes to a map.
class ChunkSlots {
  public:
    ChunkSlots(double maxHalf, double edge)
        : reach_(clampToIndex(std::ceil(maxHalf / edge), 0, 64) + 2),
          side_(static_cast<std::size_t>(2 * reach_)),
          grid_(side_ * side_, kNoSlot) {}

    void clear() {
        std::fill(grid_.begin(), grid_.end(), kNoSlot);
        beyond_.clear();
        keys.clear();
        sizes.clear();
    }

    // The slot of the cell, counting the triangle in it.
    std::uint32_t add(std::int64_t col, std::int64_t row) {
        std::uint32_t* slot = nullptr;
        if (col >= -reach_ && col < reach_ && row >= -reach_ && row < reach_) {
            slot = &grid_[static_cast<std::size_t>(row + reach_) * side_ +
                          static_cast<std::size_t>(col + reach_)];
        } else {
            slot = &beyond_.try_emplace(chunkKey(col, row), kNoSlot).first->second;
        }
        if (*slot == kNoSlot) {
            *slot = static_cast<std::uint32_t>(keys.size());
            keys.push_back(chunkKey(col, row));
            sizes.push_back(0);
        }
        sizes[*slot] += 1;
        return *slot;
    }

    std::vector<std::uint64_t> keys;   // per slot
    std::vector<std::uint32_t> sizes;  // triangles per slot

  private:
    std::int64_t reach_;
    std::size_t side_;
    std::vector<std::uint32_t> grid_;
    std::unordered_map<std::uint64_t, std::uint32_t> beyond_;
};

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
    ChunkSlots slots(maxHalf, edge);

    // Scratch for the largest layer, written before it is read: fresh pages, never zero-filled,
    // on huge pages where the kernel grants them, as the scene's own arrays are.
    std::size_t most = 0;
    for (const LayerRange& range : ranges) most = std::max(most, std::size_t{range.count});
    const auto slotOf = std::make_unique_for_overwrite<std::uint32_t[]>(most / 3);
    const auto sorted = std::make_unique_for_overwrite<std::uint32_t[]>(most);
    if (QL3D_RESERVE_UNTOUCHED) {
        adviseHugePages(slotOf.get(), most / 3 * sizeof(std::uint32_t));
        adviseHugePages(sorted.get(), most * sizeof(std::uint32_t));
    }
    for (std::size_t l = 0; l < kLayerCount; ++l) {
        chunks[l].clear();
        const LayerRange range = ranges[l];
        if (range.count < 3) continue;
        const std::size_t triangles = range.count / 3;
        std::uint32_t* tri = indices.data() + range.first;

        // Distinct cells in order of first appearance, and each triangle's cell.
        slots.clear();
        const std::vector<std::uint64_t>& keys = slots.keys;
        const std::vector<std::uint32_t>& sizes = slots.sizes;
        for (std::size_t t = 0; t < triangles; ++t) {
            const Vertex& a = vertices[tri[3 * t]];
            const Vertex& b = vertices[tri[3 * t + 1]];
            const Vertex& c = vertices[tri[3 * t + 2]];
            const double cx = (static_cast<double>(a.px) + b.px + c.px) / 3.0;
            const double cy = (static_cast<double>(a.py) + b.py + c.py) / 3.0;
            slotOf[t] = slots.add(chunkCell(cx, edge), chunkCell(cy, edge));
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

        std::vector<std::uint32_t> fill = start;
        for (std::size_t t = 0; t < triangles; ++t) {
            const std::size_t to = 3 * std::size_t{fill[slotOf[t]]++};
            sorted[to] = tri[3 * t];
            sorted[to + 1] = tri[3 * t + 1];
            sorted[to + 2] = tri[3 * t + 2];
        }
        std::copy(sorted.get(), sorted.get() + 3 * triangles, tri);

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
