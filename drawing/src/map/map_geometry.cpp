/*
 * Works out which 360-degree world copies of a record's bounding box can reach the raster, and
 * turns its rings into path commands. worldCopies picks a base shift that moves the box's middle
 * longitude next to the view centre, plus a copy range around it. visibleShift tests one copy by
 * projecting a 3×3 grid of box points. firstVisibleShift, visible and append all walk the copies
 * west to east in that order. append decodes every ring into the caller's scratch vector, so its
 * contents are replaced on each ring.
 */
#include "map/map_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "map/detail_metrics.hpp"

namespace ql::drawing {

namespace {

// Above this zoom a second world copy cannot reach the raster any more.
constexpr double kSingleCopyZoom = 256.0;
// Margin of the per-copy test before any point of a ring is projected.
constexpr double kAppendMargin = 100.0;

// Adding the returned difference to any longitude of the record moves the whole box by the same
// amount that unwrapLon moved its middle.
double baseShift(const CountryRecord& record, const View& view) {
    const double middle = 0.5 * (static_cast<double>(record.minLon) + record.maxLon);
    return Projector::unwrapLon(middle, view.centerLon) - middle;
}

}  // namespace

// With limited copies and a zoom above 256, first and last keep their defaults of 0, so only the
// base copy remains. Otherwise three copies are tried: west, base and east.
WorldCopies worldCopies(const CountryRecord& record, const View& view, bool limitCopies) {
    if (isGlobe(view)) return {0.0, 0, 0};
    WorldCopies copies;
    copies.shift = baseShift(record, view);
    if (limitCopies && view.zoom > kSingleCopyZoom) return copies;
    copies.first = -1;
    copies.last = 1;
    return copies;
}

bool visibleShift(const CountryRecord& record, const Projector& projector, const View& view,
                  double margin, double shift) {
    const double lons[3] = {record.minLon, record.maxLon,
                            0.5 * (static_cast<double>(record.minLon) + record.maxLon)};
    const double lats[3] = {record.minLat, record.maxLat,
                            0.5 * (static_cast<double>(record.minLat) + record.maxLat)};
    // any turns true once projectClamped returns true for at least one of the nine points. Without
    // such a point the copy counts as not visible, whatever its coordinates are.
    bool any = false;
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (double lon : lons) {
        for (double lat : lats) {
            double x = 0.0;
            double y = 0.0;
            // The call stands before `|| any` so that every point is still projected after one has
            // succeeded; the other order would short-circuit and leave later points out of the
            // bounds.
            any = projector.projectClamped(lon + shift, lat, x, y) || any;
            // Non-finite points are left out of the extent. If none is finite, the bounds stay at
            // ±infinity and the final test fails.
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // Overlap test of the points' pixel extent with the raster grown by margin. Example: with
    // margin 100 on a view 1920 wide, a copy spanning x 2000..2100 still counts, because 2000 ≤
    // 2020.
    return any && maxX >= -margin && minX <= view.width + margin && maxY >= -margin &&
           minY <= view.height + margin;
}

double firstVisibleShift(const CountryRecord& record, const Projector& projector, const View& view,
                         double margin, bool limitCopies) {
    const WorldCopies copies = worldCopies(record, view, limitCopies);
    // The first visible copy found is the westmost one, which is not necessarily the base copy.
    for (int k = copies.first; k <= copies.last; ++k) {
        const double shift = copies.shift + 360.0 * k;
        if (visibleShift(record, projector, view, margin, shift)) return shift;
    }
    // NaN is used because every real shift, including 0, is a valid answer; callers test it with
    // isnan.
    return std::numeric_limits<double>::quiet_NaN();
}

bool visible(const CountryRecord& record, const Projector& projector, const View& view,
             double margin, bool limitCopies) {
    return !std::isnan(firstVisibleShift(record, projector, view, margin, limitCopies));
}

double projectedArea(const CountryRecord& record, const Projector& projector, double centerLon) {
    // The view is copied only so that the base shift can be taken against another centre
    // longitude. Projection still goes through the projector as it is.
    View view = projector.view;
    view.centerLon = centerLon;
    const double shift = isGlobe(view) ? 0.0 : baseShift(record, view);
    const double corners[4][2] = {{record.minLon, record.minLat},
                                  {record.maxLon, record.minLat},
                                  {record.maxLon, record.maxLat},
                                  {record.minLon, record.maxLat}};
    double x[4];
    double y[4];
    for (int i = 0; i < 4; ++i) {
        projector.projectClamped(corners[i][0] + shift, corners[i][1], x[i], y[i]);
    }
    // Shoelace formula over the four projected corners in order. Example: corners (0,0), (10,0),
    // (10,5), (0,5) sum to 100, giving area 50. fabs keeps the result positive whichever way the
    // projection winds the box.
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        sum += x[i] * y[j] - x[j] * y[i];
    }
    return 0.5 * std::fabs(sum);
}

RingSpan ringsOf(const Dataset& data, const CountryRecord& record) {
    const std::size_t first = record.firstRing;
    const std::size_t count = record.ringCount;
    // first is checked against size before the subtraction so that it cannot underflow. count is
    // then compared with the remainder, not first + count with size, so the sum cannot wrap.
    if (first > data.rings.size() || count > data.rings.size() - first) return {};
    return {data.rings.data() + first, data.rings.data() + first + count};
}

bool append(gfx::Path& path, const Dataset& data, const CountryRecord& record,
            const Projector& projector, const View& view, std::vector<Point>& scratch, bool lines,
            bool limitCopies) {
    const RingSpan rings = ringsOf(data, record);
    if (rings.begin == rings.end) return false;
    const WorldCopies copies = worldCopies(record, view, limitCopies);
    bool added = false;
    for (int k = copies.first; k <= copies.last; ++k) {
        const double shift = copies.shift + 360.0 * k;
        // The copy test here uses a fixed 100-pixel margin, not the caller's margin.
        if (!visibleShift(record, projector, view, kAppendMargin, shift)) continue;
        for (const RingRecord* ring = rings.begin; ring != rings.end; ++ring) {
            // Bit 2 of kind marks an open line. The lines flag selects which kind one call emits,
            // so a single call never mixes closed rings and open lines.
            const bool isLine = (ring->kind & 2u) != 0;
            if (isLine != lines) continue;
            data.decodeRing(*ring, &scratch);
            if (!lines) {
                // Fewer than three points cannot enclose an area. Closed rings ignore
                // projectClamped's result, so every point of the ring lands in the path.
                if (scratch.size() < 3) continue;
                for (std::size_t i = 0; i < scratch.size(); ++i) {
                    double x = 0.0;
                    double y = 0.0;
                    projector.projectClamped(scratch[i].lon + shift, scratch[i].lat, x, y);
                    if (i == 0) {
                        path.moveTo(x, y);
                    } else {
                        path.lineTo(x, y);
                    }
                }
                path.close();
                added = true;
                continue;
            }
            if (scratch.size() < 2) continue;
            // previous tracks whether the last point was shown. A hidden point breaks the line,
            // and the next shown point starts a new subpath. Example: shown, shown, hidden, shown
            // gives moveTo, lineTo, moveTo.
            bool previous = false;
            for (const Point& p : scratch) {
                double x = 0.0;
                double y = 0.0;
                const bool shown = projector.project(p.lon + shift, p.lat, x, y);
                if (shown) {
                    if (previous) {
                        path.lineTo(x, y);
                    } else {
                        path.moveTo(x, y);
                    }
                    added = true;
                }
                previous = shown;
            }
        }
    }
    // True after any closed ring, or after any single shown line point, even a lone moveTo.
    return added;
}

}  // namespace ql::drawing
