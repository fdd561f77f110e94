/*
 * Builds the terrain file from one SRTM tile. The box is resampled onto a grid of roughly 30 m
 * steps, and gaps get the lowest measured height while the grid is built. The grid is handed to
 * ql3d::Terrain and written with a metadata text naming the tile. Only after the write are the gap
 * indices marked as missing in the file.
 */
#include "terrain_grid.hpp"

#include "ql3d/qlt_writer.hpp"
#include "ql3d/terrain.hpp"
#include "qltest/qlt_missing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace qlexample {

namespace {

constexpr double kStepMetres = 30.0;
constexpr double kMetresPerDegree = 111319.49;
constexpr double kPi = 3.14159265358979323846;

// For 1000 m, round(33.3) + 1 gives 34 samples. The lower bound of 2 keeps the divisions by nx − 1
// and ny − 1 nonzero.
int samplesOver(double metres) {
    const double n = std::round(metres / kStepMetres) + 1.0;
    return static_cast<int>(std::clamp(n, 2.0, 4096.0));
}

}  // namespace

bool writeTerrainGrid(const SrtmTile& tile, const GeoBox& box, const std::filesystem::path& path,
                      int* cols, int* rows, size_t* missing, std::string* error) {
    // East-west metres shrink with the cosine of the mid latitude. At 53.55°, 0.01° of longitude
    // is about 661 m, which gives 23 samples.
    const double midLat = (box.minLat + box.maxLat) * 0.5 * kPi / 180.0;
    const int nx = samplesOver((box.maxLon - box.minLon) * kMetresPerDegree * std::cos(midLat));
    const int ny = samplesOver((box.maxLat - box.minLat) * kMetresPerDegree);
    const size_t count = static_cast<size_t>(nx) * static_cast<size_t>(ny);

    std::vector<float> heights(count, 0.0f);
    std::set<size_t> gaps;
    float lowest = std::numeric_limits<float>::infinity();
    for (int r = 0; r < ny; ++r) {
        // Grid row 0 lies at minLat, the south edge, while tile rows start in the north.
        const double lat = box.minLat + (box.maxLat - box.minLat) * r / (ny - 1);
        for (int c = 0; c < nx; ++c) {
            const double lon = box.minLon + (box.maxLon - box.minLon) * c / (nx - 1);
            const size_t index = static_cast<size_t>(r) * static_cast<size_t>(nx) + c;
            float h = 0.0f;
            if (tile.height(lon, lat, &h)) {
                heights[index] = h;
                lowest = std::min(lowest, h);
            } else {
                gaps.insert(index);
            }
        }
    }
    // If every sample is a gap, lowest is still infinite and there is nothing to write.
    if (gaps.size() == count) {
        if (error) *error = "Gelaendekachel deckt den Ausschnitt nicht ab";
        return false;
    }
    // Gaps hold the lowest height until they are marked, so they do not widen the height span
    // that fixes the file's quantisation.
    for (size_t index : gaps) heights[index] = lowest;

    ql3d::Terrain terrain;
    if (!terrain.assign(nx, ny, box.minLon, box.minLat, box.maxLon, box.maxLat, std::move(heights),
                        error)) {
        return false;
    }
    // The metadata names the tile, for example SRTM N53E009; its length is passed along so the
    // missing marks can be placed in the written file.
    char text[64];
    std::snprintf(text, sizeof text, "{\"source\":\"SRTM %c%02d%c%03d\"}",
                  tile.latSouth >= 0 ? 'N' : 'S', std::abs(tile.latSouth),
                  tile.lonWest >= 0 ? 'E' : 'W', std::abs(tile.lonWest));
    const std::string meta = text;
    if (!ql3d::writeQlt(path.string(), terrain, meta, error)) return false;
    // The output counts are set only after the file has been written and marked.
    qltest::markTerrainMissing(path, meta.size(), gaps);
    *cols = nx;
    *rows = ny;
    *missing = gaps.size();
    return true;
}

}  // namespace qlexample
