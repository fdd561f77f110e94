#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ql3d {

// The eleven layers of a scene, drawn with different materials. What their vertices carry:
//
//   layer      position                        normal                   u              v
//   Base       plate corner at floorZ          (0, 0, 1)                0              0
//   Terrain    grid sample; skirt bottoms      terrain normal; skirts:  0              0
//              at floorZ                       outward horizontal
//   Landuse,   point on the terrain surface    interpolated terrain     0              0
//   Green,                                     normal
//   Water
//   Paths,     centre line point               offset direction         signed half    importance
//   Streets                                    (nx, ny, 0)              width, m       0..1
//   Rails      as Paths                        as Paths                 as Paths       0
//   Buildings  footprint point at the base     wall normal, roof up,    height above   source +
//                                              bottom down              base, m        0.45 spread
//   Trees      crown point, z at the foot      crown or cone normal     height above   spread 0..1
//                                                                       foot, m
//   Contact    point on the terrain surface    (0, 0, 1)                0              0 footprint,
//                                                                                      1 outer rim
enum class Layer : std::uint32_t {
    Base = 0,
    Terrain,
    Landuse,
    Green,
    Water,
    Paths,
    Streets,
    Buildings,
    Trees,
    Contact,
    Rails,
};

inline constexpr std::size_t kLayerCount = 11;

// The order in which layers are built and therefore stored in the index array: rails sit
// between streets and buildings.
inline constexpr std::array<Layer, kLayerCount> kLayerBuildOrder = {
    Layer::Base,    Layer::Terrain, Layer::Landuse,   Layer::Green, Layer::Water,   Layer::Paths,
    Layer::Streets, Layer::Rails,   Layer::Buildings, Layer::Trees, Layer::Contact,
};

constexpr std::size_t layerIndex(Layer layer) {
    return static_cast<std::size_t>(layer);
}

// The layer's name as messages show it ("Grund", "Gelaende", ...).
const char* layerName(Layer layer);

}  // namespace ql3d
