#pragma once

#include <string>

#include "ql3d/terrain.hpp"

namespace ql3d {

// Writes the grid as a QLT1 terrain file with meta as its metadata text (terrain.meta is not
// used). Heights are quantised to steps of at least 1 cm over the span minHeight..maxHeight.
bool writeQlt(const std::string& path, const Terrain& terrain, const std::string& meta,
              std::string* err = nullptr);

}  // namespace ql3d
