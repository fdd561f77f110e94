#pragma once

#include "qlexample/clip.hpp"
#include "qlexample/srtm_tile.hpp"

#include <cstddef>
#include <filesystem>
#include <string>

namespace qlexample {

// Resamples the tile bilinearly onto a grid over the box with a step near 30 m and writes it
// as terrain.qlt. Samples without a height in the tile (voids, outside it) are written as
// missing, so that the reader's gap fill completes them. False with a message when the tile
// covers none of the box or the file cannot be written.
bool writeTerrainGrid(const SrtmTile& tile, const GeoBox& box, const std::filesystem::path& path,
                      int* cols, int* rows, size_t* missing, std::string* error);

}  // namespace qlexample
