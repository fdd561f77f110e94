#pragma once

#include "gfx/context.hpp"
#include "ql/projector.hpp"
#include "ql/regional_map.hpp"
#include "ql/rgba.hpp"
#include "ql/view.hpp"

namespace ql {

// How a regional map is painted; the caller fills every field.
struct RegionalStyle {
    bool roads = true;
    bool water = true;
    bool parks = true;
    bool buildings = true;  // raised in studio mode when the view is tilted
    Rgba roadColor;         // alpha 0 disables roads
    Rgba waterColor;        // water, water lines and the sea beneath land polygons
    Rgba parkColor;
    Rgba buildingColor;       // walls and roofs of raised buildings are shaded from it
    double widthScale = 1.0;  // used clamped to 0.1..30
    bool studio = false;      // studio rendering instead of the classic one
    Rgba outlineColor;        // studio: road casings, building and roof outlines
    Rgba landColor;           // land polygons and the land base of tile maps
    Rgba builtUpColor;        // studio: commercial, residential and industrial landuse
    Rgba farmColor;           // studio: farmland, farmyard, meadow, orchard and vineyard
    bool landBase = false;    // studio, tile maps: paint the whole region with landColor first
};

// Paints the map through the projector, which must have been built from `view`. `count` (may be
// null) receives the number of features drawn; an unloaded map or a region outside the raster
// draws nothing. The context's state is restored before returning.
void drawRegionalMap(gfx::Context& context, const RegionalMap& map, const Projector& projector,
                     const View& view, const RegionalStyle& style, int* count);

}  // namespace ql
