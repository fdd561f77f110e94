#pragma once

#include "gfx/context.hpp"
#include "ql/dataset.hpp"
#include "ql/projector.hpp"
#include "ql/regional_map_drawing.hpp"
#include "ql/view.hpp"

namespace ql::drawing {

// Raised buildings of a tilted studio view: cast shadows, then walls and roofs, farthest first.
// Adds the drawn buildings to `count`.
void studioBuildings(gfx::Context& context, const Dataset& buildings, const Projector& projector,
                     const View& view, const RegionalStyle& style, double s, int* count);

}  // namespace ql::drawing
