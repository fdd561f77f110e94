#pragma once

#include <string_view>

#include "ql/qld_records.hpp"

namespace ql::drawing {

// The tile zoom from which a place class shows.
double placeMinZoom(std::string_view placeClass);

// Fade 0..1 of a label on a tile map at zoom z, for a class shown from zoom c on.
double tileLabelFade(const CountryRecord& record, double z, double c);

}  // namespace ql::drawing
