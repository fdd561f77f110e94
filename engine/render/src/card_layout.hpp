#pragma once

#include <cstddef>
#include <functional>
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

// The size of a label's text image at a title size in pixels; false when it has none. The
// frames around are laid out with it where their labels differ from this frame's cards: a label
// only there, or a card at another label size.
using CardMeasure = std::function<bool(const FrameSettings::Label& label, double pixelSize,
                                       int* width, int* height)>;

// A laid out card: its label, its box, how much card and stem show (the label's opacity, dimmed
// where the card lies on another one or changes place) and the block its draw reads, in which
// the station's dot keeps the label's opacity.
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
// before the two touch. Where the frames around (labelsAround, each at its own label size) show
// another card moving a card from the place it would take alone, the card fades out before and
// in after, so that no card jumps while it shows, and stays out of sight between two such changes
// that come close together; its station's dot keeps its label's opacity throughout. Labels are
// known across frames by their stations, or by their texts where a frame repeats a station (as
// one built by hand that leaves them unset does).
std::vector<PlacedCard> layoutCards(const FrameSettings& centre,
                                    const std::vector<CardRequest>& requests,
                                    const CardMeasure& measure = {});

}  // namespace ql3d
