#pragma once

#include <cstdint>

#include "gfx/context.hpp"
#include "ql/projector.hpp"
#include "ql/rgba.hpp"
#include "ql/view.hpp"

namespace ql {

// The caller's map style; the day and night block is what drawDayNight reads.
struct MapStyle {
    bool dayNight = false;
    int32_t year = 2000;
    int32_t month = 1;
    int32_t day = 1;
    double hour = 12.0;         // Universal Time, fractional
    double nightOpacity = 0.5;  // must be above 0; used capped at 1
    double twilight = 0.0;      // degrees; at or below 0.5 a hard edge
    Rgba nightColor;            // its alpha, clamped to 0..1, multiplies the opacity
};

// Darkens where the sun is below the horizon, over the map and below the labels. Draws with the
// context's current state and leaves it as it is.
void drawDayNight(gfx::Context& context, const Projector& projector, const View& view,
                  const MapStyle& style);

}  // namespace ql
