/*
 * Builds a soft shadow band on the terrain around each ground-level outline that buildings queued
 * in contacts. Each ring point gets an inner vertex at the footprint and an outer one pushed along
 * the mitred corner direction, and each edge becomes a quad between them. The queue is freed at
 * the end, so a second call emits nothing.
 */
#include <algorithm>
#include <cmath>

#include "ql3d/scene_builder.hpp"

namespace ql3d {

namespace {

struct Dir {
    double x = 0.0;
    double y = 0.0;
};

// Outward normal of the edge from a to b of a counter-clockwise ring.
Dir edgeNormal(const P2& a, const P2& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len = std::max(std::hypot(dx, dy), 1e-9);
    return {dy / len, -dx / len};
}

}  // namespace

// A soft band around every building standing on the ground: v runs from 0 at the footprint
// to 1 at the outer rim, which is mitred at the corners.
void SceneBuilder::contactShadows() {
    for (const Contact& contact : contacts) {
        const std::vector<P2>& ring = contact.ring;
        const std::size_t n = ring.size();
        if (n < 3) continue;
        // The band widens with height: 10 tall gives 3.5, and 40 tall hits the cap of 9.
        const double w = std::clamp(0.35 * contact.height, 2.5, 9.0);
        chargeIndices(6 * std::uint64_t{n});
        const std::uint32_t first = nextVertex();
        Dir previous = edgeNormal(ring[n - 1], ring[0]);
        for (std::size_t i = 0; i < n; ++i) {
            const Dir own = edgeNormal(ring[i], ring[(i + 1) % n]);
            Dir m{previous.x + own.x, previous.y + own.y};
            const double len = std::hypot(m.x, m.y);
            if (len > 1e-6) {
                m = {m.x / len, m.y / len};
            } else {
                // Opposite normals, as at a hairpin, cancel out, so the own edge's normal stands
                // in.
                m = own;
            }
            // Dividing by the cosine keeps the rim w from both edges. At a right angle the cosine
            // is about 0.707, so the corner reaches about 1.41 w; the 0.35 floor caps sharp spikes
            // at about 2.86 w.
            const double reach = w / std::max(m.x * own.x + m.y * own.y, 0.35);
            const P2& p = ring[i];
            const P2 q{p.x + reach * m.x, p.y + reach * m.y};
            scene->vertices.push_back(Vertex{static_cast<float>(p.x), static_cast<float>(p.y),
                                             static_cast<float>(groundHeight(p.x, p.y)), 0.0f, 0.0f,
                                             1.0f, 0.0f, 0.0f});
            scene->vertices.push_back(Vertex{static_cast<float>(q.x), static_cast<float>(q.y),
                                             static_cast<float>(groundHeight(q.x, q.y)), 0.0f, 0.0f,
                                             1.0f, 0.0f, 1.0f});
            previous = own;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t j = static_cast<std::uint32_t>((i + 1) % n);
            const std::uint32_t inner = first + 2 * i;
            const std::uint32_t innerNext = first + 2 * j;
            tri(inner, innerNext, innerNext + 1);
            tri(inner, innerNext + 1, inner + 1);
        }
    }
    std::vector<Contact>().swap(contacts);
}

}  // namespace ql3d
