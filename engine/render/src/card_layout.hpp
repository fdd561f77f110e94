#pragma once

#include <vector>

#include "ql3d/frame/frame_settings.hpp"
#include "ql3d/uniform_blocks.hpp"

namespace ql3d {

// A placed label card in pixels, y downwards, and how firmly it keeps later cards away: 1 for a
// card that shows fully, less as it fades, 0 for one too faint to push others.
struct CardBounds {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double claim = 1.0;
};

struct CardPlacement {
    LabelU block;
    CardBounds bounds;
};

// Places the card of a label whose text image is imageWidth × imageHeight pixels above its
// station, inside the picture, clear of the pin and, at the free place nearest to that, above or
// below, of the cards placed before, as far as they claim their room; where no place is free,
// where it covers them least. The place is a continuous function of the frame: where these rules
// would switch from one place to another, the card glides between them.
CardPlacement placeCard(const FrameSettings& centre, const FrameSettings::Label& label,
                        int imageWidth, int imageHeight, const std::vector<CardBounds>& placed);

}  // namespace ql3d
