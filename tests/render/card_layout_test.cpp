#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "card_layout.hpp"
#include "render_fixture.hpp"

// Where label cards go among the cards placed before them.
namespace {

using ql3d::CardBounds;
using ql3d::FrameSettings;

// At 1080 lines one pixel is one unit: 20 px margins, 8 px between cards, cards 16 px above
// their station.
constexpr double kWidth = 1920.0;
constexpr double kHeight = 1080.0;
constexpr double kMargin = 20.0;
constexpr double kGap = 8.0;

// One card: its station in pixels (y downwards), its size, and the top edge it must get.
struct Card {
    double ax;
    double ay;
    int width;
    int height;
    double top;
};

struct Case {
    std::string name;
    std::vector<Card> cards;
};

// Closer to p than the gap, allowing for rounding.
bool crowds(const CardBounds& c, const CardBounds& p) {
    const double slack = 1e-6;
    return c.right + kGap > p.left + slack && c.left - kGap < p.right - slack &&
           c.bottom + kGap > p.top + slack && c.top - kGap < p.bottom - slack;
}

// The area of the placed cards that c lies on.
double covered(const CardBounds& c, const std::vector<CardBounds>& placed) {
    double area = 0.0;
    for (const CardBounds& p : placed) {
        const double w = std::min(c.right, p.right) - std::max(c.left, p.left);
        const double h = std::min(c.bottom, p.bottom) - std::max(c.top, p.top);
        if (w > 0.0 && h > 0.0) area += w * h;
    }
    return area;
}

// Scans the card's column inside the margins in quarter pixels: whether some place is free,
// and the least area a place covers.
struct Room {
    bool free = false;
    double leastCovered = 0.0;
};

Room scan(double left, double right, int height, const std::vector<CardBounds>& placed) {
    Room room;
    room.leastCovered = INFINITY;
    for (double top = kMargin; top + height <= kHeight - kMargin; top += 0.25) {
        const CardBounds c{left, top, right, top + height};
        room.free = room.free || std::none_of(placed.begin(), placed.end(),
                                              [&](const auto& p) { return crowds(c, p); });
        room.leastCovered = std::min(room.leastCovered, covered(c, placed));
    }
    return room;
}

TEST(CardLayout, CardsTakeTheNearestFreePlaceAndCoverLeastWhereNoneIsLeft) {
    // Cards 200 x 60 unless named otherwise; a station at row ay wants its card's top at
    // ay - 16 - height, kept 20 px inside the picture.
    const std::vector<Case> cases{
        // Uncrowded: each card steps above the one before, as it always has.
        {"three wanting one spot",
         {{960, 600, 200, 60, 524}, {960, 600, 200, 60, 456}, {960, 600, 200, 60, 388}}},
        {"a wide card over two narrow ones side by side",
         {{860, 600, 100, 60, 524}, {1060, 600, 100, 60, 524}, {960, 600, 400, 60, 456}}},
        // At the top margin a card cannot go above: it goes below the cards that hold the
        // spot, clear of all of them.
        {"four wanting one spot at the top margin",
         {{960, 96, 200, 60, 20},
          {960, 96, 200, 60, 88},
          {960, 96, 200, 60, 156},
          {960, 96, 200, 60, 224}}},
        // Below the left narrow card lies the right one, above it the margin: the wide card
        // goes below both.
        {"a wide card over narrow ones at the top margin",
         {{860, 96, 100, 60, 20}, {1060, 164, 100, 60, 88}, {960, 96, 400, 60, 156}}},
        // Cards 300 high fill the column from the bottom up with 8 px between them. The fourth
        // finds no free place and lies at the top margin, where it covers 176 px of the third.
        {"a full column",
         {{960, 1080, 200, 300, 760},
          {960, 1080, 200, 300, 452},
          {960, 1080, 200, 300, 144},
          {960, 1080, 200, 300, 20}}},
    };

    FrameSettings f = qltest::plainFrame(static_cast<int>(kWidth), static_cast<int>(kHeight), 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CardBounds> placed;
        for (size_t i = 0; i < c.cards.size(); ++i) {
            SCOPED_TRACE("card " + std::to_string(i));
            const Card& card = c.cards[i];
            FrameSettings::Label label;
            label.x = 2.0 * card.ax / kWidth - 1.0;
            label.y = 1.0 - 2.0 * card.ay / kHeight;
            label.alpha = 1.0;
            const CardBounds b = ql3d::placeCard(f, label, card.width, card.height, placed).bounds;

            EXPECT_NEAR(b.left, card.ax - card.width / 2.0, 1e-9);
            EXPECT_NEAR(b.right - b.left, card.width, 1e-9);
            EXPECT_NEAR(b.top, card.top, 1e-9);
            EXPECT_NEAR(b.bottom - b.top, card.height, 1e-9);
            EXPECT_GE(b.top, kMargin - 1e-9);
            EXPECT_LE(b.bottom, kHeight - kMargin + 1e-9);
            const Room room = scan(b.left, b.right, card.height, placed);
            if (room.free) {
                for (const CardBounds& p : placed) EXPECT_FALSE(crowds(b, p));
            } else {
                EXPECT_LE(covered(b, placed), room.leastCovered + 1e-6);
            }
            placed.push_back(b);
        }
    }
}

}  // namespace
