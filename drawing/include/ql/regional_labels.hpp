#pragma once

#include <vector>

#include "gfx/context.hpp"
#include "gfx/font_face.hpp"
#include "ql/projector.hpp"
#include "ql/regional_map.hpp"
#include "ql/rgba.hpp"
#include "ql/view.hpp"

namespace ql {

// A screen rectangle in pixels.
struct Box {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

struct RegionalLabelStyle {
    bool places = true;
    bool roadNames = true;
    double size = 1.0;     // text size factor, used clamped to 0.5..3; must be finite
    double opacity = 1.0;  // used capped at 1; must be positive and finite
    Rgba placeColor;
    Rgba roadNameColor;
    Rgba haloColor;  // outline stroked behind every label
    // Rectangles labels must not touch; one that is not finite or not positive in size is
    // ignored.
    std::vector<Box> reservedBoxes;
};

// Writes place and road names over a map drawn with drawRegionalMap, each name at most once and
// never overlapping another label or a reserved box. `count` (may be null) receives the number
// of labels written. An empty face writes nothing.
void drawRegionalLabels(gfx::Context& context, const RegionalMap& map, const Projector& projector,
                        const View& view, const RegionalLabelStyle& style,
                        const gfx::FontFace& face, int* count);

}  // namespace ql
