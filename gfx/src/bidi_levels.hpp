#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gfx {

// Embedding levels of one line of text by the Unicode bidirectional algorithm (ICU's): even
// levels run left to right, odd ones right to left; without explicit embeddings 0 is left to
// right, 1 right to left and 2 left to right inside right to left.
struct BidiLevels {
    std::uint8_t paragraph = 0;        // 1 when the first strong character is right-to-left
    std::vector<std::uint8_t> levels;  // one per character
};

BidiLevels bidiLevels(std::span<const std::uint32_t> codepoints);

// Whether any character is right to left (letters, Arabic digits, marks and embeddings): text
// without one is one left-to-right run and needs no reordering.
bool anyRightToLeft(std::span<const std::uint32_t> codepoints);

// Visual order of runs with these levels, leftmost first (the reordering rule L2).
std::vector<std::size_t> visualOrder(std::span<const std::uint8_t> runLevels);

}  // namespace gfx
