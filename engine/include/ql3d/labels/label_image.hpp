#pragma once

#include <cstdint>
#include <vector>

namespace ql3d {

// The bitmap of one station label: rows top to bottom, each pixel red, green, blue, alpha,
// premultiplied by alpha.
struct LabelImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

}  // namespace ql3d
