/*
 * Frames a loaded route in a Web Mercator view: it finds the route's longitude arc, taking the
 * short way across the antimeridian, and its projected latitude band, then picks centre and zoom
 * so the tighter of the two fills the view minus a margin.
 */
#include "ql/imported_route.hpp"

#include "ql/view.hpp"
#include "ql/web_mercator.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace ql {

namespace {

constexpr double kDefaultMargin = 0.12;
constexpr double kMinSpan = 1e-9;
constexpr double kMinZoom = 0.125;
constexpr double kMaxZoom = 16384.0;

double inverseWebMercator(double y) {
    return std::atan(std::sinh(y * std::numbers::pi / 180.0)) * 180.0 / std::numbers::pi;
}

}  // namespace

void ImportedRoute::fitView(View* view, double margin) const {
    if (!view || !valid || path.empty() || view->width < 1 || view->height < 1) return;

    std::vector<double> lons;
    lons.reserve(path.size());
    double minY = webMercatorY(path.front().lat);
    double maxY = minY;
    for (const Point& p : path) {
        // Longitudes are brought into [0, 360) so that sorting puts neighbours next to each other.
        lons.push_back(std::fmod(p.lon + 360.0, 360.0));
        const double y = webMercatorY(p.lat);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    std::sort(lons.begin(), lons.end());

    // The route occupies the complement of the widest gap between neighbouring longitudes,
    // the gap after the last one wrapping round to the first, so a route across the
    // antimeridian is framed across it.
    const size_t n = lons.size();
    double widest = -1.0;
    double lo = 0.0;
    double hi = 0.0;
    for (size_t i = 1; i <= n; ++i) {
        const double next = i < n ? lons[i] : lons[0] + 360.0;
        const double gap = next - lons[i - 1];
        // Example: longitudes 170 and -170 become 170 and 190; the gap from 190 to 530 (340) is
        // widest, so lo = 530 and hi = 550, a span of 20 centred on 540, which remainder turns
        // into 180.
        if (gap > widest) {
            widest = gap;
            lo = next;
            hi = lons[i - 1] + 360.0;
        }
    }

    if (!std::isfinite(margin)) margin = kDefaultMargin;
    // fill is the share of the view the route may take: margin 0.12 gives 0.76, margins above 0.45
    // count as 0.45, negative ones give 1.
    const double fill = margin >= 0.0 ? 1.0 - 2.0 * std::min(margin, 0.45) : 1.0;
    const double aspect = static_cast<double>(view->height) / static_cast<double>(view->width);
    // With pixelsPerDegree = zoom × width / 360, zoom = fill × 360 / span makes the span cover
    // fill of the width, e.g. 0.76 × 360 / 20 = 13.68; the y term does the same against the height
    // and the smaller zoom wins. A single point has span 0 and ends at kMaxZoom.
    const double zoom = std::min(fill * 360.0 / std::max(hi - lo, kMinSpan),
                                 fill * aspect * 360.0 / std::max(maxY - minY, kMinSpan));

    view->projection = 1;
    view->centerLon = std::remainder((lo + hi) / 2.0, 360.0);
    view->centerLat = std::clamp(inverseWebMercator((minY + maxY) / 2.0), -kWebMercatorMaxLat,
                                 kWebMercatorMaxLat);
    view->zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    view->rotation = 0.0;
    view->tiltX = 0.0;
    view->tiltY = 0.0;
    view->offsetX = 0.0;
    view->offsetY = 0.0;
}

}  // namespace ql
