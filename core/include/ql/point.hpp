#pragma once

namespace ql {

// A geographic position in degrees.
struct Point {
    double lon = 0.0;
    double lat = 0.0;
};

}  // namespace ql
