#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "card_layout.hpp"
#include "card_oracle.hpp"
#include "engine/frame/frame_fixture.hpp"
#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/user_params.hpp"
#include "render_fixture.hpp"

// Where label cards go among the cards placed before them.
namespace {

using cardtest::Station;
using ql3d::CardBounds;
using ql3d::FrameSettings;

// At 1080 lines one pixel is one unit: 20 px margins, 8 px between cards, cards 16 px above
// their station.
constexpr double kWidth = 1920.0;
constexpr double kHeight = 1080.0;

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

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Station> stations;
        for (const Card& card : c.cards)
            stations.push_back({card.ax, card.ay, card.width, card.height});
        const FrameSettings f = cardtest::stationFrame(stations);
        const std::vector<ql3d::PlacedCard> placed =
            ql3d::layoutCards(f, cardtest::requestsFor(stations));
        ASSERT_EQ(placed.size(), c.cards.size());
        for (size_t i = 0; i < c.cards.size(); ++i) {
            SCOPED_TRACE("card " + std::to_string(i));
            const Card& card = c.cards[i];
            const CardBounds& b = placed[i].bounds;
            EXPECT_EQ(placed[i].label, i);
            EXPECT_NEAR(b.left, card.ax - card.width / 2.0, 1e-9);
            EXPECT_NEAR(b.right - b.left, card.width, 1e-9);
            EXPECT_NEAR(b.top, card.top, 1e-9);
            EXPECT_NEAR(b.bottom - b.top, card.height, 1e-9);
        }
        const cardtest::StillCheck check = cardtest::checkStill(f, placed);
        for (const std::string& fault : check.faults) ADD_FAILURE() << fault;
    }
}

// A card claims its room as firmly as it shows: a second card at the same station is pushed
// above the first by 68 px (60 high, 8 between) while the first shows at 0.9 or more, by less
// as it fades, not at all once it is below a quarter opaque. Between, the push follows a
// smoothstep of (alpha - 0.25) / 0.65. The second card, on a tie, shows fully above.
TEST(CardLayout, AFadingCardMakesRoomAsItFades) {
    const auto push = [](double alpha) {
        const double t = std::clamp((alpha - 0.25) / 0.65, 0.0, 1.0);
        return 68.0 * t * t * (3.0 - 2.0 * t);
    };
    for (const double alpha : {1.0, 0.9, 0.8, 0.625, 0.4, 0.25, 0.1, 0.0}) {
        SCOPED_TRACE(alpha);
        // The middle of the picture: the cards want their top at 464.
        const std::vector<Station> stations{{960, 540, 200, 60, alpha}, {960, 540, 200, 60, 1.0}};
        const std::vector<ql3d::PlacedCard> placed =
            ql3d::layoutCards(cardtest::stationFrame(stations), cardtest::requestsFor(stations));
        ASSERT_EQ(placed.size(), 2u);
        EXPECT_DOUBLE_EQ(placed[0].bounds.top, 464.0);
        EXPECT_DOUBLE_EQ(placed[0].shown, alpha);
        EXPECT_NEAR(placed[1].bounds.top, 464.0 - push(alpha), 1e-9);
        EXPECT_DOUBLE_EQ(placed[1].shown, 1.0);
    }
}

// Random crowded still frames, against the brute-force oracle: 3 to 12 cards of assorted
// sizes around a point of the picture (the middle, or 60 px below the top edge, where cards
// pile up against the margin). No two cards that show overlap, fully shown cards take the
// nearest free place, and few cards are dimmed.
TEST(CardLayout, RandomCrowdedFramesKeepTheStillPromises) {
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> count(3, 12);
    std::uniform_real_distribution<double> across(-300.0, 300.0), down(-150.0, 150.0);
    std::uniform_int_distribution<int> width(120, 280), height(40, 90);
    std::bernoulli_distribution plain(0.5), atTheTop(0.25);
    size_t cards = 0, dimmed = 0, faults = 0;
    for (int frame = 0; frame < 20000; ++frame) {
        const bool top = atTheTop(random);
        std::vector<Station> stations(static_cast<size_t>(count(random)));
        for (Station& s : stations) {
            s.ax = 960.0 + across(random);
            s.ay = top ? 60.0 + std::fabs(down(random)) / 2.0 : 540.0 + down(random);
            if (!plain(random)) {
                s.width = width(random);
                s.height = height(random);
            }
        }
        const FrameSettings f = cardtest::stationFrame(stations);
        const cardtest::StillCheck check =
            cardtest::checkStill(f, ql3d::layoutCards(f, cardtest::requestsFor(stations)));
        cards += check.cards;
        dimmed += check.dimmed;
        for (const std::string& fault : check.faults) {
            if (++faults <= 10) ADD_FAILURE() << "frame " << frame << ": " << fault;
        }
    }
    std::printf("%zu of %zu cards dimmed\n", dimmed, cards);
    EXPECT_EQ(faults, 0u);
    EXPECT_LE(static_cast<double>(dimmed), 0.10 * static_cast<double>(cards))
        << dimmed << " of " << cards << " cards dimmed";
}

// Random crowded stills built by hand, as a caller of the renderer that leaves the stations
// unset (all 0) or repeats them, every frame around the same as the frame: each card stands and
// shows exactly as with a station of its own per label, and as in the frame alone. Titles
// repeat; a card's size follows its title, as a text image's does.
TEST(CardLayout, StillsWithoutStationsShowAsWithAStationPerLabel) {
    const std::vector<std::string> titles{"Pause", "Mitte", "Börse", "Rathaus", "Pause"};
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> count(2, 10), title(0, 4), width(60, 320), height(30, 90);
    std::uniform_real_distribution<double> across(-300.0, 300.0), down(-150.0, 150.0);
    size_t faults = 0, laid = 0;
    for (int frame = 0; frame < 500; ++frame) {
        std::map<std::string, std::pair<int, int>> sizes;
        for (const std::string& t : titles) sizes[t] = {width(random), height(random)};
        std::vector<Station> stations(static_cast<size_t>(count(random)));
        std::vector<std::string> named;
        for (Station& st : stations) {
            named.push_back(titles[static_cast<size_t>(title(random))]);
            std::tie(st.width, st.height) = sizes[named.back()];
            st.ax = 960.0 + across(random);
            st.ay = 540.0 + down(random);
        }
        FrameSettings alone = cardtest::stationFrame(stations);
        for (size_t i = 0; i < named.size(); ++i) alone.labels[i].text.title = named[i];
        const ql3d::CardMeasure measure = [&sizes](const FrameSettings::Label& label, double,
                                                   int* w, int* h) {
            std::tie(*w, *h) = sizes.at(label.text.title);
            return true;
        };
        const auto layout = [&](const std::function<size_t(size_t)>& station) {
            FrameSettings f = alone;
            for (size_t i = 0; i < f.labels.size(); ++i) f.labels[i].station = station(i);
            f.labelsAround.assign(2 * ql3d::kLabelsAround + 1, f.labels);
            return ql3d::layoutCards(f, cardtest::requestsFor(stations), measure);
        };
        const auto expected = ql3d::layoutCards(alone, cardtest::requestsFor(stations));
        const auto unset = [](size_t) { return size_t{0}; };
        const auto repeated = [](size_t i) { return i / 2; };
        const auto own = [](size_t i) { return i; };
        for (const auto& station :
             {std::function<size_t(size_t)>(unset), std::function<size_t(size_t)>(repeated),
              std::function<size_t(size_t)>(own)}) {
            const auto cards = layout(station);
            laid += cards.size();
            bool same = cards.size() == expected.size();
            for (size_t c = 0; same && c < cards.size(); ++c) {
                same = cards[c].label == expected[c].label &&
                       cards[c].bounds.left == expected[c].bounds.left &&
                       cards[c].bounds.top == expected[c].bounds.top &&
                       cards[c].shown == expected[c].shown;
            }
            if (!same && ++faults <= 5)
                ADD_FAILURE() << "frame " << frame << ": a card moves or fades in the still";
        }
    }
    EXPECT_EQ(faults, 0u);
    EXPECT_GT(laid, 0u);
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
        std::vector<ql3d::CardRequest> requests;
        for (size_t i = 0; i < f.labels.size(); ++i) requests.push_back({i, 200, 60});
        double alphaA = 0.0;  // A out of the picture
        double topB = NAN;
        double ownTopB = NAN;
        for (const ql3d::PlacedCard& card : ql3d::layoutCards(f, requests)) {
            const FrameSettings::Label& label = f.labels[card.label];
            const CardBounds& b = card.bounds;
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
