/*
 * Plants trees on green-area polygons and writes their meshes into the builder's shared scene
 * output. Water polygons are indexed and building footprints taken over first. The treed area,
 * less holes and treeless classes, then sets a grid spacing that spreads the tree budget over it.
 * Each grid cell offers one hash-jittered candidate, dropped if it falls outside its polygon, in
 * water or in a building; the rest become two-cone conifers or round crowns. Tree vertices keep
 * the foot's ground height in z and carry their height above the foot in the u slot.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <utility>

#include "grid_index.hpp"
#include "polygon_index.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/ring.hpp"
#include "ql3d/scene_builder.hpp"
#include "scene_hash.hpp"
#include "tree_crowns.hpp"

namespace ql3d {

namespace {

// Above this larger half extent a package gets the bigger budget and only coarse, single crowns.
constexpr double kLargePackageHalf = 4000.0;
constexpr std::uint32_t kLargeBudget = 150000;
constexpr std::uint32_t kSmallBudget = 60000;
constexpr double kMinSpacing = 13.0;
constexpr std::uint32_t kConeSides = 7;

// Green areas too low or wet for trees.
bool treeless(const char* cls) {
    return std::strcmp(cls, "grass") == 0 || std::strcmp(cls, "wetland") == 0 ||
           std::strcmp(cls, "meadow") == 0;
}

// Compared in plant with a per-tree hash draw to pick a conifer.
double coniferShareOf(const char* cls) {
    return std::strcmp(cls, "wood") == 0 || std::strcmp(cls, "forest") == 0 ? 0.35 : 0.12;
}

// One tree's place and its shared vertex values.
struct TreeFoot {
    double x, y, z;
    float spread;
};

Vertex treeVertex(double x, double y, double z, double nx, double ny, double nz, double u,
                  float spread) {
    return Vertex{static_cast<float>(x),  static_cast<float>(y),
                  static_cast<float>(z),  static_cast<float>(nx),
                  static_cast<float>(ny), static_cast<float>(nz),
                  static_cast<float>(u),  spread};
}

}  // namespace

void SceneBuilder::trees(const ql::Dataset& green, const ql::Dataset& water) {
    PolygonIndex waterIndex;
    for (const ql::CountryRecord& record : water.records) {
        polygons(water, record,
                 [&](const std::vector<std::vector<P2>>& rings) { waterIndex.add(rings); });
    }
    // No tree grows through a building; the outlines are not needed afterwards.
    const std::unique_ptr<PolygonIndex> buildingOutlines = std::move(footprints);

    // For example halfX 5000 makes a large package: budget 150000, crowns left at 12 points.
    const bool large = std::max(package->halfX, package->halfY) > kLargePackageHalf;
    const std::uint32_t budget = large ? kLargeBudget : kSmallBudget;
    crownPoints = icosahedronPoints();
    crownFaces.assign(kIcosahedronFaces.begin(), kIcosahedronFaces.end());
    if (!large) subdivideCrown(crownPoints, crownFaces);

    // A polygon's holes can add up to more than its outer ring; such a polygon counts as no
    // area rather than a negative one.
    double area = 0.0;
    for (const ql::CountryRecord& record : green.records) {
        if (treeless(green.str(record.featureClass))) continue;
        polygons(green, record, [&](const std::vector<std::vector<P2>>& rings) {
            double polygonArea = std::abs(signedArea(rings[0]));
            for (std::size_t r = 1; r < rings.size(); ++r) {
                polygonArea -= std::abs(signedArea(rings[r]));
            }
            area += std::max(polygonArea, 0.0);
        });
    }
    // Each s by s cell holds at most one tree. For example area 60,000,000 over budget 60000 gives
    // s ≈ 31.6, while 6,000,000 gives 10, raised to 13.
    const double s = std::max(std::sqrt(area / budget), kMinSpacing);
    scene->treeSpacing = s;

    // A round crown: an ellipsoid flattened to 0.85 of its radius, centred `centre` above foot.
    auto roundCrown = [&](const TreeFoot& foot, double x, double y, double centre, double radius,
                          bool detailed) {
        // The coarse case uses the first 12 crown points with the icosahedron's faces, so those
        // points must lead crownPoints.
        const std::size_t pointCount = detailed ? crownPoints.size() : kIcosahedronPoints;
        const std::uint32_t* faces = detailed ? crownFaces.data() : kIcosahedronFaces.data();
        const std::size_t faceIndices = detailed ? crownFaces.size() : kIcosahedronFaces.size();
        const std::uint32_t first = nextVertex();
        for (std::size_t k = 0; k < pointCount; ++k) {
            // Only the plan position scales by radius; the flattened height goes into u, and the
            // unit point itself serves as the normal.
            const Vec3& p = crownPoints[k];
            scene->vertices.push_back(treeVertex(x + radius * p.x, y + radius * p.y, foot.z, p.x,
                                                 p.y, p.z, centre + 0.85 * radius * p.z,
                                                 foot.spread));
        }
        for (std::size_t k = 0; k + 2 < faceIndices; k += 3) {
            tri(first + faces[k], first + faces[k + 1], first + faces[k + 2]);
        }
    };
    auto cone = [&](const TreeFoot& foot, double bottom, double top, double radius) {
        // The side normal is unit length and square to the slant: a rise of 3 over radius 4 gives
        // slant 5 and normal (0.6 cos, 0.6 sin, 0.8).
        const double slant = std::sqrt((top - bottom) * (top - bottom) + radius * radius);
        // Rim indices are computed as apex + 1 + k, so the rim vertices must follow the apex
        // directly.
        const std::uint32_t apex = nextVertex();
        scene->vertices.push_back(treeVertex(foot.x, foot.y, foot.z, 0, 0, 1, top, foot.spread));
        for (std::uint32_t k = 0; k < kConeSides; ++k) {
            const double a = 2.0 * std::numbers::pi * k / kConeSides;
            const double c = std::cos(a);
            const double sn = std::sin(a);
            scene->vertices.push_back(treeVertex(
                foot.x + radius * c, foot.y + radius * sn, foot.z, (top - bottom) * c / slant,
                (top - bottom) * sn / slant, radius / slant, bottom, foot.spread));
        }
        const std::uint32_t centre = nextVertex();
        scene->vertices.push_back(
            treeVertex(foot.x, foot.y, foot.z, 0, 0, -1, bottom, foot.spread));
        for (std::uint32_t k = 0; k < kConeSides; ++k) {
            const std::uint32_t rim = apex + 1 + k;
            const std::uint32_t next = apex + 1 + (k + 1) % kConeSides;
            tri(apex, rim, next);
            // The reversed rim order winds the base the other way, matching its downward normal.
            tri(centre, next, rim);
        }
    };
    // Charged per tree: a cone is 14 triangles, or 42 indices, and a conifer 84. A round tree is
    // 60 when large, else 240 for the subdivided crown plus 120 for two coarse ones.
    const std::uint64_t coneIndices = 2 * kConeSides * 3;
    const std::uint64_t conifer = 2 * coneIndices;
    const std::uint64_t roundTree =
        large ? kIcosahedronFaces.size() : crownFaces.size() + 2 * kIcosahedronFaces.size();

    double coniferShare = 0.0;
    auto plant = [&](const std::vector<std::vector<P2>>& rings) {
        if (rings[0].size() < 3) return;
        const RingBox box = ringBounds(rings[0]);
        // Snapping to multiples of s keeps one global lattice, so a cell yields the same candidate
        // from any polygon; with s 13 and minX 30 the walk starts at 26.
        const double x0 = s * std::floor(box.minX / s);
        const double y0 = s * std::floor(box.minY / s);
        // Counted in 64 bits and stepped by multiplication, so that no extent of the box can
        // wrap the count or stall the walk.
        for (std::uint64_t row = 0;; ++row) {
            const double y = y0 + s * static_cast<double>(row);
            if (!(y < box.maxY)) break;
            for (std::uint64_t col = 0;; ++col) {
                const double x = x0 + s * static_cast<double>(col);
                if (!(x < box.maxX)) break;
                if (scene->treeCount >= budget) return;
                // Seeded by the cell alone, so the same cell always yields the same tree.
                const std::uint32_t h0 =
                    roundToU32(x / s) * 73856093u ^ roundToU32(y / s) * 19349663u;
                auto r = [h0](std::uint32_t k) { return sceneHash(h0 + k); };
                // For draws between 0 and 1 the point lies 0.15 s to 0.85 s into its cell, so
                // neighbouring trees stand at least 0.3 s apart.
                const P2 p{x + s * (0.15 + 0.7 * r(0)), y + s * (0.15 + 0.7 * r(1))};
                if (p.x < box.minX || p.x > box.maxX || p.y < box.minY || p.y > box.maxY) continue;
                if (!insideEvenOdd(rings, p) || waterIndex.contains(p) ||
                    (buildingOutlines && buildingOutlines->contains(p))) {
                    continue;
                }

                const TreeFoot foot{p.x, p.y, groundHeight(p.x, p.y), static_cast<float>(r(3))};
                const double h = 3.0 + 2.2 * r(2);
                if (r(4) < coniferShare) {
                    chargeIndices(conifer);
                    // For h = 4: height 13.4 and radius 3.2; the cones span 1.2 to 9.1 and 5.6 to
                    // 13.4, so they overlap.
                    const double height = 3.0 + 2.6 * h;
                    const double radius = 0.8 * h;
                    cone(foot, 1.2, 0.68 * height, radius);
                    cone(foot, 0.42 * height, height, 0.66 * radius);
                } else {
                    chargeIndices(roundTree);
                    // The ellipsoid the crown points lie on reaches down to centre − 0.85 h, which
                    // is always 2.2 above the foot; h = 4 gives 2.2 to 9.0.
                    const double centre = 2.2 + 0.85 * h;
                    roundCrown(foot, p.x, p.y, centre, h, !large);
                    if (!large) {
                        // Two smaller coarse crowns stand 0.55 h out, 2.4 radians apart and lower
                        // than the main crown.
                        const double a = 2.0 * std::numbers::pi * r(5);
                        roundCrown(foot, p.x + 0.55 * h * std::cos(a), p.y + 0.55 * h * std::sin(a),
                                   centre - 0.15 * h, h * (0.55 + 0.15 * r(6)), false);
                        roundCrown(foot, p.x + 0.55 * h * std::cos(a + 2.4),
                                   p.y + 0.55 * h * std::sin(a + 2.4), centre - 0.35 * h,
                                   h * (0.55 + 0.15 * r(7)), false);
                    }
                }
                scene->treeCount += 1;
            }
        }
    };
    for (const ql::CountryRecord& record : green.records) {
        if (scene->treeCount >= budget) break;
        const char* cls = green.str(record.featureClass);
        if (treeless(cls)) continue;
        coniferShare = coniferShareOf(cls);
        polygons(green, record, plant);
    }
}

}  // namespace ql3d
