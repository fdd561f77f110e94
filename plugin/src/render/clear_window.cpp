/*
 * Intersects a render window with the image bounds and clears that area to zero, writing each row
 * through the image's own pixel address.
 */
#include "clear_window.hpp"

#include <algorithm>
#include <cstring>

#include "ql/log.hpp"
#include "row_fits.hpp"

OfxRectI clampedWindow(const OfxRectI& window, const OfxRectI& bounds) {
    OfxRectI r;
    r.x1 = std::max(window.x1, bounds.x1);
    r.y1 = std::max(window.y1, bounds.y1);
    // The max keeps the width at zero or more. For window x 0..50 against bounds x 100..200, x1 is
    // 100 and x2 is max(50, 100) = 100: an empty range.
    r.x2 = std::max(std::min(window.x2, bounds.x2), r.x1);
    r.y2 = std::max(std::min(window.y2, bounds.y2), r.y1);
    return r;
}

void clearWindow(const OFX::Image& image, const OfxRectI& window) {
    const std::size_t pixelBytes = image.pixelBytes();
    // A pixel size of zero stands for a depth or component layout that is not served.
    if (pixelBytes == 0) {
        ql::logWrite("ERROR", "render: Bittiefe/Kanaele nicht bedient, Bild bleibt leer");
        return;
    }
    // An empty window returns before any row is touched.
    if (!rowsFit(image) || window.x2 <= window.x1) return;
    const std::size_t rowBytes = static_cast<std::size_t>(window.x2 - window.x1) * pixelBytes;
    for (int y = window.y1; y < window.y2; ++y) {
        if (void* row = image.getPixelAddress(window.x1, y)) std::memset(row, 0, rowBytes);
    }
}
