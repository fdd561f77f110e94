/*
 * Sets a view's centre and zoom so that the loaded map's cut-out fits inside the view, or, with
 * cover, fills it. The four corners of the box are projected through a trial copy of the view at
 * zoom 1 with no tilt or offset, giving the box's extent in projected units. The zoom then comes
 * from the ratio of the view's size, reduced by the margin, to that extent, clamped to a fixed
 * range.
 */
#include "ql/regional_map.hpp"

#include "ql/projector.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace ql {

void RegionalMap::fitView(View* view, double margin, bool cover) const {
    if (!view || !loaded) return;
    const double west = minLon();
    const double south = minLat();
    const double east = maxLon();
    const double north = maxLat();
    view->centerLon = centerLon();
    view->centerLat = centerLat();

    // On the globe the raster cannot be covered by a flat box, so cover is ignored there.
    const bool coverRaster = cover && view->projection != 2;
    // The trial keeps the projection and size and resets only the fields that would distort the
    // extent.
    View trial = *view;
    trial.zoom = 1.0;
    trial.tiltX = 0.0;
    trial.tiltY = 0.0;
    trial.offsetX = 0.0;
    trial.offsetY = 0.0;
    if (coverRaster) trial.rotation = 0.0;
    const Projector projector(trial);
    constexpr double kInf = std::numeric_limits<double>::infinity();

    double minX = kInf;
    double maxX = -kInf;
    double minY = kInf;
    double maxY = -kInf;
    const double corners[4][2] = {{west, south}, {west, north}, {east, south}, {east, north}};
    for (const auto& corner : corners) {
        double x = 0.0;
        double y = 0.0;
        projector.project(corner[0], corner[1], x, y);  // a hidden corner on the globe counts
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // The floor keeps a zero-size box from dividing by zero.
    const double spanX = std::max(maxX - minX, 1e-9);
    const double spanY = std::max(maxY - minY, 1e-9);

    // A NaN margin counts as none at all.
    const double fill = margin >= 0.0 ? 1.0 - std::min(margin, 0.9) : 1.0;
    const double width = view->width;
    const double height = view->height;
    double zoom = 0.0;
    if (!coverRaster) {
        // Fitting takes the smaller ratio so both axes stay inside.
        zoom = std::min(fill * width / spanX, fill * height / spanY);
    } else {
        const double turn = view->rotation * std::numbers::pi / 180.0;
        const double c = std::fabs(std::cos(turn));
        const double s = std::fabs(std::sin(turn));
        // The rotated screen's bounding box, w|cos| + h|sin| by w|sin| + h|cos|, must be covered.
        // At 90 degrees this becomes height over spanX and width over spanY, taking the larger.
        zoom = std::max((width * c + height * s) / (fill * spanX),
                        (width * s + height * c) / (fill * spanY));
    }
    view->zoom = std::clamp(zoom, 0.125, 16384.0);
}

}  // namespace ql
