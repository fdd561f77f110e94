#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ql3d/vertex.hpp"

namespace ql3d {

// The solid route-head and destination markers in one vertex and one index list, a range of the
// index list per model.
//
// Model space: x right, y forward (direction of travel), z up, a few units long; the renderer
// scales a unit to metres so that the model keeps its size on screen. Each vertex carries
// position and flat or smooth normal, u = 0 and v = a colour index (see SymbolColour).
struct SymbolMeshes {
    struct Range {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // triangle list
    std::array<Range, 6> ranges{};       // by SymbolModel
};

enum SymbolModel : std::uint32_t {
    kSymbolGpsPuck = 0,
    kSymbolArrow = 1,
    kSymbolCar = 2,
    kSymbolTrain = 3,
    kSymbolPlane = 4,
    kSymbolPin = 5,  // marks the last station
};

// The colour indices the marker shader knows.
enum SymbolColour : std::uint32_t {
    kSymbolPaint = 0,  // the head colour
    kSymbolWhite = 1,
    kSymbolGlass = 2,  // dark glass
    kSymbolTyre = 3,
    kSymbolGrey = 4,
    kSymbolRedLight = 5,
    kSymbolHeadLight = 6,
    kSymbolPinColour = 7,
};

// The markers, built on first use (thread-safe) and kept until the process ends.
const SymbolMeshes& symbolMeshes();

}  // namespace ql3d
