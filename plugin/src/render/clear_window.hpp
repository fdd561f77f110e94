#pragma once

#include "ofx/clip.hpp"

// The render window of the image intersected with its bounds: x2 and y2 never fall below the
// new x1 and y1.
OfxRectI clampedWindow(const OfxRectI& window, const OfxRectI& bounds);

// Sets every pixel of the window to transparent black, row by row through the image's pixel
// addresses, so padding and whatever lies around the rows stay untouched. Images of a layout
// other than RGBA or Alpha in 8, 16 or 32 bits (logged), and images whose rows are shorter than
// their width, are left as they are.
void clearWindow(const OFX::Image& image, const OfxRectI& window);
