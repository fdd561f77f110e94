#pragma once

#include <vector>

#include "ql/dataset.hpp"
#include "ql/projector.hpp"
#include "ql/view.hpp"

namespace ql::drawing {

// The best placement found for one road name.
struct Candidate {
    double x = 0.0;  // centre in pixels
    double y = 0.0;
    double angle = 0.0;   // radians in -π/2..π/2, so the text never reads upside down
    double length = 0.0;  // of the straight stretch in pixels
    double fade = 0.0;
    int rank = 0;
};

// The longest straight stretch of the record's open lines, clipped 20·s inside the raster, that
// holds at least `textWidth` + 20·s; a fresh candidate (length 0) when none does. A stretch's
// chord keeps within 2·s of every point of it, so the name lies on the road as drawn.
Candidate longestStretch(const Dataset& data, const CountryRecord& record,
                         const Projector& projector, const View& view, double s, double shift,
                         double textWidth, std::vector<Point>& scratch);

}  // namespace ql::drawing
