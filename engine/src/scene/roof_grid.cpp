/*
 * Keeps a coarse grid of building bases and heights over the package. roofGrid sizes and clears
 * the grid, and markRoof raises the cells under a building's bounding box. markRoof does nothing
 * until roofGrid has set positive column and row counts. Scene3D::cameraFloor reads the finished
 * grid and returns, for a point, the highest nearby roof raised by 15 m and lowered by 0.6 m per
 * metre of distance, or minus infinity when no cell counts.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "grid_index.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/ring.hpp"
#include "ql3d/scene_builder.hpp"

namespace ql3d {

namespace {

constexpr std::int64_t kMaxRoofCells = 1024;
constexpr double kCameraReach = 150.0;  // metres around the camera that count

std::int32_t roofCellCount(double extent, double cell) {
    // The count is the ceiling of extent over cell size, passed through clampToIndex with the
    // bounds 1 and kMaxRoofCells.
    return static_cast<std::int32_t>(clampToIndex(std::ceil(extent / cell), 1, kMaxRoofCells));
}

}  // namespace

// A grid of at most 1024 x 1024 cells, at least 10 m each, over the package.
void SceneBuilder::roofGrid() {
    const double maxHalf = std::max(package->halfX, package->halfY);
    // With halfX 8000 and halfY 3000 the cell is 16000 / 1024 = 15.625 m, giving 1024 columns and
    // 384 rows. A package with both halves at 2000 m gets the 10 m floor and 400 cells each way.
    scene->roofCell = std::max(2.0 * maxHalf / 1024.0, 10.0);
    scene->roofOriginX = -package->halfX;
    scene->roofOriginY = -package->halfY;
    scene->roofCols = roofCellCount(2.0 * package->halfX, scene->roofCell);
    scene->roofRows = roofCellCount(2.0 * package->halfY, scene->roofCell);
    const std::size_t cells =
        static_cast<std::size_t>(scene->roofCols) * static_cast<std::size_t>(scene->roofRows);
    // Minus infinity in roofGround marks a cell that no building has touched, and cameraFloor
    // skips such cells.
    scene->roofGround.assign(cells, -std::numeric_limits<float>::infinity());
    scene->roofHeight.assign(cells, 0.0f);
}

void SceneBuilder::markRoof(const std::vector<P2>& ring, double base, double height) {
    if (ring.empty() || scene->roofCols <= 0 || scene->roofRows <= 0) return;
    const RingBox box = ringBounds(ring);
    const Scene3D& s = *scene;
    auto cell = [&](double v, double origin, std::int32_t count) {
        return clampToIndex(std::floor((v - origin) / s.roofCell), 0, count - 1);
    };
    // Whole bounding-box cells are marked, not the exact footprint. Ground and height keep their
    // maxima separately, so one cell may hold the base of one building and the height of another.
    const std::int64_t c0 = cell(box.minX, s.roofOriginX, s.roofCols);
    const std::int64_t c1 = cell(box.maxX, s.roofOriginX, s.roofCols);
    const std::int64_t r0 = cell(box.minY, s.roofOriginY, s.roofRows);
    const std::int64_t r1 = cell(box.maxY, s.roofOriginY, s.roofRows);
    const float b = static_cast<float>(base);
    const float h = static_cast<float>(height);
    for (std::int64_t r = r0; r <= r1; ++r) {
        for (std::int64_t c = c0; c <= c1; ++c) {
            const std::size_t k = static_cast<std::size_t>(r * s.roofCols + c);
            scene->roofGround[k] = std::max(scene->roofGround[k], b);
            scene->roofHeight[k] = std::max(scene->roofHeight[k], h);
        }
    }
}

double Scene3D::cameraFloor(double x, double y, double terrainScale, double heightScale) const {
    constexpr double kNone = -std::numeric_limits<double>::infinity();
    if (!(heightScale > 0.0) || roofCols <= 0 || roofRows <= 0) return kNone;
    if (roofGround.size() != static_cast<std::size_t>(roofCols) * roofRows ||
        roofHeight.size() != roofGround.size()) {
        return kNone;
    }
    const double col = std::floor((x - roofOriginX) / roofCell);
    const double row = std::floor((y - roofOriginY) / roofCell);
    // Only cells within reach of the camera's cell are scanned; with 10 m cells that is 15 cells
    // each way.
    const double reach = std::ceil(kCameraReach / roofCell);
    // Clamp while still in double: a camera far off the grid visits nothing.
    const double c0 = std::max(col - reach, 0.0);
    const double c1 = std::min(col + reach, roofCols - 1.0);
    const double r0 = std::max(row - reach, 0.0);
    const double r1 = std::min(row + reach, roofRows - 1.0);
    if (!(c0 <= c1) || !(r0 <= r1)) return kNone;
    double best = kNone;
    for (std::int64_t r = clampToIndex(r0, 0, roofRows - 1); r <= clampToIndex(r1, 0, roofRows - 1);
         ++r) {
        for (std::int64_t c = clampToIndex(c0, 0, roofCols - 1);
             c <= clampToIndex(c1, 0, roofCols - 1); ++c) {
            const std::size_t k = static_cast<std::size_t>(r * roofCols + c);
            const double ground = roofGround[k];
            if (!std::isfinite(ground)) continue;
            const double x0 = roofOriginX + roofCell * static_cast<double>(c);
            const double y0 = roofOriginY + roofCell * static_cast<double>(r);
            const double dx = std::max({x0 - x, 0.0, x - (x0 + roofCell)});
            const double dy = std::max({y0 - y, 0.0, y - (y0 + roofCell)});
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > kCameraReach) continue;
            // With ground 100, height 30 and both scales 1, a camera over the cell gets 145, and
            // one 100 m away gets 85.
            const double floor =
                ground * terrainScale + roofHeight[k] * heightScale + 15.0 - 0.6 * d;
            best = std::max(best, floor);
        }
    }
    return best;
}

}  // namespace ql3d
