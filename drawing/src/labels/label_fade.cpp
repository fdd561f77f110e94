/*
 * Gives tile-map labels their zoom thresholds and fades. placeMinZoom maps a place class to the
 * zoom it shows from. tileLabelFade ramps a label in near the larger of that zoom and the record's
 * own minimum zoom, and out near its maximum zoom.
 */
#include "labels/label_fade.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "map/detail_metrics.hpp"

namespace ql::drawing {

double placeMinZoom(std::string_view placeClass) {
    static constexpr std::pair<std::string_view, double> kZooms[] = {
        {"country", 0.0}, {"state", 4.0},          {"region", 4.0},  {"province", 5.0},
        {"city", 6.0},    {"county", 7.0},         {"town", 8.0},    {"village", 10.0},
        {"suburb", 11.0}, {"neighbourhood", 12.0}, {"hamlet", 12.0}, {"isolated_dwelling", 14.0},
    };
    for (const auto& [name, zoom] : kZooms) {
        if (name == placeClass) return zoom;
    }
    // Any class not in the table shows from zoom 11.
    return 11.0;
}

double tileLabelFade(const CountryRecord& record, double z, double c) {
    double m = c;
    const double minZoom = record.minZoom;
    if (std::isfinite(minZoom)) m = std::max(c, std::clamp(minZoom, 0.0, 24.0));
    // The fade-in starts 0.35 below m and spans 0.6 zoom levels: with m = 6 it runs from z = 5.65
    // to z = 6.25.
    const double fadeIn = smoothstep01((z - (m - 0.35)) / 0.6);
    const double maxZoom = record.maxZoom;
    // A fade-out applies only for a finite maximum zoom of at most 26 that lies above m.
    if (std::isfinite(maxZoom) && maxZoom <= 26.0 && maxZoom > m) {
        const double fadeOut = smoothstep01((z - (maxZoom - 0.25)) / 0.6);
        return fadeIn * (1.0 - fadeOut);
    }
    return fadeIn;
}

}  // namespace ql::drawing
