#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ql3d {

// Gives every missing sample (missing[i] != 0) the height of the nearest valid sample of its
// row, the western one on equal distance; a wholly missing row takes, column by column, the
// nearest valid sample of the same column, the southern one on equal distance; without any,
// 0. Only samples valid on entry serve as sources. Returns the number of samples filled.
std::size_t fillGaps(std::vector<float>& heights, const std::vector<std::uint8_t>& missing,
                     std::size_t cols, std::size_t rows);

}  // namespace ql3d
