#pragma once

#include <string>
#include <vector>

#include "ql/dataset.hpp"
#include "ql/point.hpp"

namespace ql3d {

// The stations of a typed station text, in order.
struct StationList {
    std::vector<std::string> names;    // each piece as written, trimmed
    std::vector<ql::Point> positions;  // longitude, latitude
};

// Reads a station text: pieces separated by ',' or ';', each either "latitude longitude"
// (plain decimals, no exponent, |latitude| <= 85, |longitude| <= 180) or the name of a place
// of the package. 2 to 32 stations. On failure returns false and writes the message.
bool parseStationText(const std::string& text, const ql::Dataset& places, StationList* out,
                      std::string* message);

}  // namespace ql3d
