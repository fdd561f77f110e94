#include "ql3d/scene_builder.hpp"

namespace ql3d {

// Placeholder until the road ribbons arrive: the three road layers stay empty, in their place
// of the build order.
void SceneBuilder::buildRoadLayers() {
    for (Layer layer : {Layer::Paths, Layer::Streets, Layer::Rails}) {
        beginLayer(layer);
        endLayer();
    }
}

}  // namespace ql3d
