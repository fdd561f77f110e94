#pragma once

#include <cstddef>

#include "ql3d/terrain.hpp"

namespace ql3d {

// Whether the grid can be meshed: at least 2 x 2 samples, all present.
inline bool meshableGrid(const Terrain& t) {
    return t.cols >= 2 && t.rows >= 2 &&
           t.heights.size() >= static_cast<std::size_t>(t.cols) * static_cast<std::size_t>(t.rows);
}

inline std::size_t sampleCount(const Terrain& t) {
    return static_cast<std::size_t>(t.cols) * static_cast<std::size_t>(t.rows);
}

}  // namespace ql3d
