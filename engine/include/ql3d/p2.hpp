#pragma once

namespace ql3d {

// A point of the scene's local plane in metres: x east, y north.
struct P2 {
    double x = 0.0;
    double y = 0.0;

    // Exact equality of both coordinates; no tolerance anywhere.
    friend bool operator==(const P2&, const P2&) = default;
};

}  // namespace ql3d
