#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ql3d/vertex.hpp"

namespace ql3d {

// The solid route-head and destination markers in one vertex and one index list, a range of the
// index list per model.
//
// Model space: x right, y forward (direction of travel), z up, a few units long; the renderer
// scales a unit to metres so that the model keeps its size on screen. Each vertex carries
// position and flat or smooth normal, u = 0 and v = a colour index (kSymbolPaint ...).
struct SymbolMeshes {
    struct Range {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // triangle list
    std::array<Range, 6> ranges{};       // by model, kSymbolGpsPuck ...
};

// The models by range: the five route symbols in the order of the route symbol parameter, then
// the destination pin.
inline constexpr std::size_t kSymbolGpsPuck = 0;
inline constexpr std::size_t kSymbolArrow = 1;
inline constexpr std::size_t kSymbolCar = 2;
inline constexpr std::size_t kSymbolTrain = 3;
inline constexpr std::size_t kSymbolPlane = 4;
inline constexpr std::size_t kSymbolPin = 5;

// The colour indices the marker shader knows.
inline constexpr std::uint32_t kSymbolPaint = 0;  // the head colour
inline constexpr std::uint32_t kSymbolWhite = 1;
inline constexpr std::uint32_t kSymbolGlass = 2;  // dark glass
inline constexpr std::uint32_t kSymbolTyre = 3;
inline constexpr std::uint32_t kSymbolGrey = 4;
inline constexpr std::uint32_t kSymbolRedLight = 5;
inline constexpr std::uint32_t kSymbolHeadLight = 6;
inline constexpr std::uint32_t kSymbolPinColour = 7;

// The markers, built on first use (thread-safe) and kept until the process ends.
const SymbolMeshes& symbolMeshes();

}  // namespace ql3d
