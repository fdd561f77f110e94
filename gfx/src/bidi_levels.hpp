#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gfx {

// Embedding levels of one line of text, the reduced Unicode bidirectional algorithm for a
// single line without explicit embeddings: strong letters by their script's direction,
// numbers with their separators and terminators, neutrals between them, marks following
// their base. Level 0 runs left to right, 1 right to left, 2 left to right inside right to left.
struct BidiLevels {
    std::uint8_t paragraph = 0;        // 1 when the first strong character is right-to-left
    std::vector<std::uint8_t> levels;  // one per character
};

BidiLevels bidiLevels(std::span<const std::uint32_t> codepoints);

// Visual order of runs with these levels, leftmost first (the reordering rule L2).
std::vector<std::size_t> visualOrder(std::span<const std::uint8_t> runLevels);

}  // namespace gfx
