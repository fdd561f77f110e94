#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "card_layout.hpp"
#include "engine/frame/frame_fixture.hpp"
#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/user_params.hpp"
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
// how far the free place nearest to the wanted top lies from it, and the least area a place
// covers.
struct Room {
    bool free = false;
    double nearestFree = INFINITY;
    double leastCovered = INFINITY;
};

Room scan(double left, double right, int height, double wantedTop,
          const std::vector<CardBounds>& placed) {
    Room room;
    for (double top = kMargin; top + height <= kHeight - kMargin; top += 0.25) {
        const CardBounds c{left, top, right, top + height};
        if (std::none_of(placed.begin(), placed.end(),
                         [&](const auto& p) { return crowds(c, p); })) {
            room.free = true;
            room.nearestFree = std::min(room.nearestFree, std::fabs(top - wantedTop));
        }
        room.leastCovered = std::min(room.leastCovered, covered(c, placed));
    }
    return room;
}

TEST(CardLayout, CardsTakeTheNearestFreePlaceAndCoverLeastWhereNoneIsLeft) {
    // Cards 200 x 60 unless named otherwise; a station at row ay wants its card's top at
    // ay - 16 - height, kept 20 px inside the picture.
    const std::vector<Case> cases{
        // The second card goes above the first (above on a tie), the third below it: 68 px
        // away instead of 136 above the second.
        {"three wanting one spot",
         {{960, 600, 200, 60, 524}, {960, 600, 200, 60, 456}, {960, 600, 200, 60, 592}}},
        // A card 20 high with its top at 120; the next wants its top 5 px into it (at 135):
        // the free place below (top 148) is 13 px away, the one above (top 52) 83 px.
        {"nearest free place below", {{960, 156, 200, 20, 120}, {960, 211, 200, 60, 148}}},
        // Wanting its bottom 5 px into the card (top 65): above (top 52) is 13 px away, below
        // 83 px.
        {"nearest free place above", {{960, 156, 200, 20, 120}, {960, 141, 200, 60, 52}}},
        // The gap between two cards (top 120 and 250) is too small for a third that wants its
        // top at 240: below the lower card is 78 px away, above the upper one 188 px.
        {"a gap too small",
         {{960, 196, 200, 60, 120}, {960, 326, 200, 60, 250}, {960, 316, 200, 60, 318}}},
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
            const double wantedTop = std::clamp(card.ay - 16.0 - card.height, kMargin,
                                                kHeight - kMargin - card.height);
            const Room room = scan(b.left, b.right, card.height, wantedTop, placed);
            if (room.free) {
                for (const CardBounds& p : placed) EXPECT_FALSE(crowds(b, p));
                EXPECT_LE(std::fabs(b.top - wantedTop), room.nearestFree + 1e-9);
            } else {
                EXPECT_LE(covered(b, placed), room.leastCovered + 1e-6);
            }
            placed.push_back(b);
        }
    }
}

// A card claims its room as firmly as it shows: a second card at the same station is pushed
// above the first by 68 px (60 high, 8 between) while the first shows fully, by less as it
// fades, not at all once it is below a quarter opaque. Between, the push follows a smoothstep
// of (alpha - 0.25) / 0.75.
TEST(CardLayout, AFadingCardMakesRoomAsItFades) {
    const FrameSettings f =
        qltest::plainFrame(static_cast<int>(kWidth), static_cast<int>(kHeight), 30);
    FrameSettings::Label label;  // the middle of the picture: the card wants its top at 464
    label.alpha = 1.0;
    const auto push = [](double alpha) {
        const double t = std::clamp((alpha - 0.25) / 0.75, 0.0, 1.0);
        return 68.0 * t * t * (3.0 - 2.0 * t);
    };
    for (const double alpha : {1.0, 0.9, 0.625, 0.4, 0.25, 0.1, 0.0}) {
        SCOPED_TRACE(alpha);
        FrameSettings::Label fading = label;
        fading.alpha = alpha;
        const CardBounds first = ql3d::placeCard(f, fading, 200, 60, {}).bounds;
        EXPECT_DOUBLE_EQ(first.top, 464.0);
        const CardBounds second = ql3d::placeCard(f, label, 200, 60, {first}).bounds;
        EXPECT_NEAR(second.top, 464.0 - push(alpha), 1e-9);
    }
}

// Straight down on a route east along y = 0 with stations A, B and C at 0, 400 and 3000 m,
// the camera carried east in 8 m steps: A leaves the picture on the left and fades out while
// its card, held inside the picture, stands in B's column and pushes B's card up. B's card
// must come back as A fades, never in one step when A is gone.
TEST(CardLayout, ACardPushedByAFadingCardGlidesBack) {
    const auto route = frametest::route({{0.0, 0.0, 0.0}, {400.0, 0.0, 0.0}, {3000.0, 0.0, 0.0}},
                                        {"A", "B", "C"},
                                        {{0.0, 0.0}, {400.0, 0.0}, {3000.0, 0.0}});
    ql3d::UserParams u;
    u.cameraMode = 0;
    u.camZoom = 0.0;  // 1000 m away: 400 m are about 590 px
    u.camHeading = 0.0;
    u.camPitch = 90.0;
    u.routeProgress = 1.0;
    u.labelsShow = true;
    u.routeShow = true;

    double previousTop = NAN;
    double previousAlpha = 0.0;
    bool pushed = false;
    bool gone = false;
    for (double east = 600.0; east <= 1200.0; east += 8.0) {
        SCOPED_TRACE("camera at " + std::to_string(east) + " m east");
        u.camEast = east;
        const FrameSettings f = ql3d::resolveFrame(u, frametest::flatScene(), route.get(),
                                                   static_cast<int>(kWidth),
                                                   static_cast<int>(kHeight));
        std::vector<CardBounds> placed;
        double alphaA = 0.0;  // A out of the picture
        double topB = NAN;
        double ownTopB = NAN;
        for (const FrameSettings::Label& label : f.labels) {
            const CardBounds b = ql3d::placeCard(f, label, 200, 60, placed).bounds;
            placed.push_back(b);
            if (label.text.title == "A") alphaA = label.alpha;
            if (label.text.title == "B") {
                topB = b.top;
                ownTopB = (0.5 - 0.5 * label.y) * kHeight - 16.0 - 60.0;
            }
        }
        ASSERT_FALSE(std::isnan(topB));
        EXPECT_NEAR(ownTopB, 464.0, 1e-6);  // the route runs through the middle row
        pushed = pushed || topB < ownTopB - 34.0;
        gone = gone || alphaA == 0.0;
        if (alphaA < 0.25) {
            EXPECT_NEAR(topB, ownTopB, 1e-9) << "A's alpha " << alphaA;
        }
        // Once A is fading, B moves at most a quarter of the push from frame to frame.
        if (!std::isnan(previousTop) && previousAlpha < 0.75) {
            EXPECT_LE(std::fabs(topB - previousTop), 17.0)
                << "A's alpha " << previousAlpha << " then " << alphaA;
        }
        previousTop = topB;
        previousAlpha = alphaA;
    }
    // The run shows what it is meant to: B pushed by A, and A gone.
    EXPECT_TRUE(pushed);
    EXPECT_TRUE(gone);
}

}  // namespace
