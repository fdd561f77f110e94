#include "ql3d/scene_layer.hpp"

namespace ql3d {

// Maps each Layer to the German name shown in the per-layer list of the scene size message. A
// value outside the enumeration gets an empty string.
const char* layerName(Layer layer) {
    switch (layer) {
        case Layer::Base:
            return "Grund";
        case Layer::Terrain:
            return "Gelaende";
        case Layer::Landuse:
            return "Landnutzung";
        case Layer::Green:
            return "Gruen";
        case Layer::Water:
            return "Wasser";
        case Layer::Paths:
            return "Wege";
        case Layer::Streets:
            return "Strassen";
        case Layer::Buildings:
            return "Gebaeude";
        case Layer::Trees:
            return "Baeume";
        case Layer::Contact:
            return "Kontakt";
        case Layer::Rails:
            return "Gleise";
    }
    return "";
}

}  // namespace ql3d
