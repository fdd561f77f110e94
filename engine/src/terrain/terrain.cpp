/*
 * Holds the terrain grid's geometry. assign validates and installs a grid with its geographic
 * bounds and height range, and makeFlat builds a level 2 x 2 grid through it. bind converts the
 * bounds into metres in a local frame, giving the origin and cell size that the height queries
 * use.
 */
#include "ql3d/terrain.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ql3d {

bool Terrain::assign(std::int32_t newCols, std::int32_t newRows, double newMinLon, double newMinLat,
                     double newMaxLon, double newMaxLat, std::vector<float> newHeights,
                     std::string* err) {
    // Written so that NaN bounds fail the checks.
    if (!(newCols >= 2 && newRows >= 2 && newMinLat < newMaxLat && newMinLon < newMaxLon) ||
        newHeights.size() != std::size_t(newCols) * std::size_t(newRows)) {
        if (err) *err = "Ungueltiges Gelaenderaster";
        return false;
    }
    for (float h : newHeights) {
        if (!std::isfinite(h)) {
            if (err) *err = "Gelaende enthaelt ungueltige Hoehen";
            return false;
        }
    }
    const auto [lo, hi] = std::minmax_element(newHeights.begin(), newHeights.end());
    cols = newCols;
    rows = newRows;
    minLon = newMinLon;
    minLat = newMinLat;
    maxLon = newMaxLon;
    maxLat = newMaxLat;
    minHeight = *lo;
    maxHeight = *hi;
    // A height range below a millimetre counts as flat.
    flat = maxHeight - minHeight < 0.001f;
    // Members change only after every check has passed, so a rejected grid leaves the terrain as
    // it was.
    heights = std::move(newHeights);
    return true;
}

void Terrain::makeFlat(double newMinLon, double newMinLat, double newMaxLon, double newMaxLat,
                       float height) {
    *this = Terrain{};
    assign(2, 2, newMinLon, newMinLat, newMaxLon, newMaxLat, std::vector<float>(4, height));
    meta = R"json({"source":"flach (keine Gelaendedaten)"})json";
    flat = true;
}

void Terrain::bind(const LocalFrame& frame) {
    originX = (minLon - frame.lon0) * frame.metresPerDegreeLon;
    originY = (minLat - frame.lat0) * frame.metresPerDegreeLat;
    cellX = ((maxLon - frame.lon0) * frame.metresPerDegreeLon - originX) / (double(cols) - 1.0);
    // Dividing by cols - 1 puts the last column on the east edge: a 3-column grid spanning 200 m
    // gets 100 m cells.
    cellY = ((maxLat - frame.lat0) * frame.metresPerDegreeLat - originY) / (double(rows) - 1.0);
}

}  // namespace ql3d
