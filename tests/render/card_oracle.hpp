#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "card_layout.hpp"
#include "ql3d/frame/frame_settings.hpp"

// What label cards promise, checked by brute force against a frame's layout.
namespace cardtest {

// A station of a still frame: its point in pixels (y downwards), its card's size and opacity.
struct Station {
    double ax = 0.0;
    double ay = 0.0;
    int width = 200;
    int height = 60;
    double alpha = 1.0;
};

// A plain frame of the given size with one label per station (station i the i-th), and the
// requests for them.
ql3d::FrameSettings stationFrame(const std::vector<Station>& stations, int width = 1920,
                                 int height = 1080);
std::vector<ql3d::CardRequest> requestsFor(const std::vector<Station>& stations);

// A measure that gives every label a card of w x h at any size.
ql3d::CardMeasure sized(int w, int h);

// A card that shows this much or more counts as fully shown; one that shows at least kShows
// must not cover another that does.
constexpr double kFully = 0.999;
constexpr double kShows = 0.9;

// What a still frame's layout breaks of the promises, in words (empty when it keeps them), and
// how many of its cards are dimmed below their label's opacity.
struct StillCheck {
    std::vector<std::string> faults;
    std::size_t cards = 0;
    std::size_t dimmed = 0;
};

// Tries every card's column at each top where its room or its cover can change, against the
// cards before it:
// - no two cards that show at least kShows overlap;
// - every card lies inside the margins, in its station's column, at its size;
// - where a place free of the cards before it exists, a fully shown card is free of those that
//   show, and no farther (1 px) from where it wants to be than the nearest place free even of
//   the faint ones and of those within a card's height beside its column (which may push it
//   before they come into it); where those are none, no farther than the nearest free place,
//   above on a tie;
// - where the column is full of cards that show, the card covers least of them, and of the
//   places that cover least it takes the nearest.
StillCheck checkStill(const ql3d::FrameSettings& frame, const std::vector<ql3d::PlacedCard>& cards);

// The left and top edges a card of width w and height h would take alone: over its station,
// 16 px above it (62 for the last one's with the pin), inside the margins.
double aloneLeft(const ql3d::FrameSettings& frame, const ql3d::FrameSettings::Label& label,
                 double w);
double aloneTop(const ql3d::FrameSettings& frame, const ql3d::FrameSettings::Label& label,
                double h);

// A card in a run of frames: its title, its centre, the centre it would take alone (above its
// station, inside the picture, clear of the pin), how much it shows.
struct Seen {
    std::string title;
    double cx = 0.0;
    double cy = 0.0;
    double wx = 0.0;
    double wy = 0.0;
    double shown = 0.0;
};

// The cards of a frame keyed by their station.
std::map<std::size_t, Seen> seenCards(const ql3d::FrameSettings& frame,
                                      const std::vector<ql3d::PlacedCard>& cards);

// The largest move between two frames of a card that shows more than half in either, beyond
// the move of the place it would take alone, in pixels, and where it happened. That place
// follows the station but where the picture's edge holds the card.
struct Moves {
    double largest = 0.0;
    std::string where;
    void add(const std::map<std::size_t, Seen>& before, const std::map<std::size_t, Seen>& now,
             const std::string& at);
};

}  // namespace cardtest
