#pragma once

#include <cstddef>
#include <vector>

#include "ql3d/frame/frame_settings.hpp"
#include "ql3d/uniform_blocks.hpp"

namespace ql3d {

// A placed label card in pixels, y downwards, and how firmly it keeps later cards away: 1 for a
// card whose label shows at 0.9 or more, less as it fades, 0 for one too faint to push others.
struct CardBounds {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double claim = 1.0;
};

// A label of the frame to lay out (its index in the frame's labels) and the size of its text
// image in pixels.
struct CardRequest {
    std::size_t label = 0;
    int width = 0;
    int height = 0;
};

// The size of the card of a station that has a label in some of the frames around but not in
// the frame laid out: the frames around are laid out with it, as they lay themselves out.
struct StationCard {
    std::size_t station = 0;
    int width = 0;
    int height = 0;
};

// A laid out card: its label, its box, how much it shows (the label's opacity, dimmed where the
// card lies on another one or changes place) and the block its draw reads.
struct PlacedCard {
    std::size_t label = 0;
    CardBounds bounds;
    double shown = 0.0;
    LabelU block;
};

// Lays out the cards of a frame in the order of their labels, one for each request that names a
// label of the frame. Each card stands above its station, inside the picture, clear of the pin and,
// at the free place of its column nearest to that (above on a tie), clear of the cards before it as
// far as they claim their room; where no place is free, where it covers them least, nearest to its
// station, at three quarters of its opacity. A card beside the column pushes it out of the way
// before the two touch. Where the frames around (labelsAround, matched by station) show another
// card moving a card from the place it would take alone, it fades out before and in after, so that
// no card jumps while it shows, and stays faint between two such changes that come close together.
std::vector<PlacedCard> layoutCards(const FrameSettings& centre,
                                    const std::vector<CardRequest>& requests,
                                    const std::vector<StationCard>& around = {});

}  // namespace ql3d
