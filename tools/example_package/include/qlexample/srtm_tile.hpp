#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qlexample {

// One SRTM height tile: size x size signed 16-bit samples in metres, row 0 at the northern
// edge, column 0 at the western edge, -32768 where the survey has no value.
//
//   (lonWest, latSouth + 1)  row 0 ... (lonWest + 1, latSouth + 1)
//             |                              |
//   (lonWest, latSouth)      row size-1 ... (lonWest + 1, latSouth)
struct SrtmTile {
    int lonWest = 0;
    int latSouth = 0;
    int size = 0;  // 1201 (3 arc seconds) or 3601 (1 arc second)
    std::vector<std::int16_t> samples;

    // Bilinear height at the position; false outside the tile or where one of the four
    // samples around it is void.
    bool height(double lon, double lat, float* metres) const;
};

// Reads the tile from a zip archive that holds one ".hgt" file named after the tile
// ("N53E009.hgt"), big-endian samples of 1201 or 3601 squared.
bool readSrtmZip(const std::filesystem::path& path, SrtmTile* out, std::string* error);

// The south-west corner from a tile name such as "N53E009.hgt"; false for other names.
bool srtmCorner(const std::string& name, int* lonWest, int* latSouth);

}  // namespace qlexample
