#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ql3d {

// Height samples of every drawn street, path and rail line, filled once while the scene is
// built and only read afterwards. Routes ask it for the deck height under a point so that they
// follow bridges instead of the ground below. Samples are filed in 8 m cells:
//   key = (u32)floor(x / 8) << 32 | (u32)floor(y / 8)
struct RoadHeightIndex {
    struct Sample {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;     // deck height, metres, unexaggerated
        float dirX = 0.0f;  // unit direction of the line there
        float dirY = 0.0f;
    };

    std::vector<Sample> samples;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells;

    // Adds one sample; nothing when the direction has length 0.
    void add(double x, double y, double z, double dx, double dy);

    // The deck height of the sample within radius that runs most nearly along (dirX, dirY),
    // nearer samples winning among equally aligned ones. Samples whose line crosses that
    // direction at more than 45 degrees do not count. False when no sample counts.
    bool query(double x, double y, double dirX, double dirY, double radius, double& z) const;
};

}  // namespace ql3d
