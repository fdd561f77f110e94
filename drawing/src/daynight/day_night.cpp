#include "ql/day_night.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "daynight/night_bands.hpp"
#include "daynight/terminator_longitudes.hpp"
#include "map/detail_metrics.hpp"
#include "ql/sun.hpp"

namespace ql {

namespace {

constexpr int kMaxBands = 12;

// The fill of each band. Bands laid over one another compose as 1 - (1 - a1)(1 - a2)...; each
// band's edge lies deeper than the next one's, so ground under the last k of n bands should get
// k / n of the full alpha: the alpha grows evenly with the sun's depth. Each band's alpha is
// rounded to the canvas's byte and the next deeper band makes up for that rounding.
std::array<gfx::Rgba32, kMaxBands> bandFills(const Rgba& color, double total, int bands) {
    std::array<gfx::Rgba32, kMaxBands> fills{};
    double stack = 0.0;
    for (int k = 1; k <= bands; ++k) {
        const double target = total * k / bands;
        const double share = stack < 1.0 ? (target - stack) / (1.0 - stack) : 0.0;
        const gfx::Rgba32 fill = toRgba32(color, share);
        fills[static_cast<std::size_t>(bands - k)] = fill;
        stack += fill.a() / 255.0 * (1.0 - stack);
    }
    return fills;
}

}  // namespace

void drawDayNight(gfx::Context& context, const Projector& projector, const View& view,
                  const MapStyle& style) {
    if (!style.dayNight || !(style.nightOpacity > 0.0)) return;
    const Point sun = subsolarPoint(style.year, style.month, style.day, style.hour);
    if (!std::isfinite(sun.lon) || !std::isfinite(sun.lat)) return;

    // A NaN width counts as no twilight.
    const double t = style.twilight > 0.0 ? style.twilight : 0.0;
    const int bands = t > 0.5 ? kMaxBands : 1;
    Rgba color = style.nightColor;
    color.a = 1.0;
    const std::array<gfx::Rgba32, kMaxBands> fills = bandFills(
        color,
        std::min(style.nightOpacity, 1.0) * drawing::clampNaNLow(style.nightColor.a, 0.0, 1.0),
        bands);
    const bool globe = drawing::isGlobe(view);
    const std::vector<double> lons =
        globe ? std::vector<double>() : drawing::terminatorLongitudes(projector, view);

    gfx::Path path;
    for (int i = 0; i < bands; ++i) {
        const double f = bands == kMaxBands ? i / (kMaxBands - 1.0) : 1.0;
        // Band i covers the ground where the sun stands deeper than this below the horizon; the
        // last band is the terminator itself, also for an endless twilight.
        const double depth = i == bands - 1 ? 0.0 : t * (1.0 - f);
        if (!(depth < 90.0)) continue;
        path.clear();
        if (globe) {
            drawing::globeBand(path, projector, view, sun.lat, sun.lon, depth);
        } else if (depth == 0.0) {
            drawing::flatTerminator(path, projector, lons, sun.lat, sun.lon);
        } else {
            drawing::flatTwilight(path, projector, lons, sun.lat, sun.lon, depth);
        }
        if (!path.empty()) context.fillPath(path, fills[static_cast<std::size_t>(i)]);
    }
}

}  // namespace ql
