#pragma once

#include <string_view>

#include "ql/dataset.hpp"
#include "ql/qld_records.hpp"

namespace ql::drawing {

struct RoadPaint {
    int rank = -1;  // 0 paths .. 6 motorways; -1 not drawn
    double width = 0.0;
    double alpha = 0.0;
};

// Rank, stroke width in pixels and zoom fade of a road class ("_link" classes as their main
// road) at detail level q and scale s; unknown classes get rank -1.
RoadPaint roadPaint(std::string_view roadClass, bool named, double q, double s, double widthFactor);

// A road is named when its display name, or else its name, is not empty.
bool isNamed(const Dataset& data, const CountryRecord& record);

// The display name, or the name when the display name is empty.
const char* labelText(const Dataset& data, const CountryRecord& record);

}  // namespace ql::drawing
