#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "card_layout.hpp"
#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/frame/route_head.hpp"
#include "ql3d/labels/label_render.hpp"
#include "ql3d/user_params.hpp"
#include "render_fixture.hpp"
#include "renderer_impl.hpp"

// Label cards follow the view: while stations move slowly, no card jumps from frame to frame,
// however crowded they are.
namespace {

using ql3d::CardBounds;
using ql3d::FrameSettings;
using ql3d::UserParams;

// A fully shown card may move this far from one frame to the next unless its station does.
constexpr double kLargestStep = 12.0;

// The largest step of a fully shown card between two frames whose station moved less than
// kLargestStep, and where it happened.
struct Steps {
    double largest = 0.0;
    std::string where;

    void add(double step, const std::string& at) {
        if (step > largest) {
            largest = step;
            where = at;
        }
    }
};

// A card of a frame: its top left corner, its station, its opacity, and whether another card
// moved it from where it would lie alone.
struct Spot {
    double left = 0.0;
    double top = 0.0;
    double ax = 0.0;
    double ay = 0.0;
    double alpha = 0.0;
    bool moved = false;
};

// The cards of a frame placed as the renderer places them: in label order, each at the size of
// its text image, keyed by station name.
std::map<std::string, Spot> placeCards(const FrameSettings& f) {
    std::map<std::string, Spot> spots;
    std::vector<CardBounds> placed;
    for (const FrameSettings::Label& label : f.labels) {
        ql3d::LabelImage image;
        if (!ql3d::renderCardImage(f, label, f.height / 1080.0 * f.labelSize, &image)) continue;
        const CardBounds b = ql3d::placeCard(f, label, image.width, image.height, placed).bounds;
        const CardBounds alone = ql3d::placeCard(f, label, image.width, image.height, {}).bounds;
        placed.push_back(b);
        Spot& spot = spots[label.text.title];
        spot.left = b.left;
        spot.top = b.top;
        spot.ax = (0.5 + 0.5 * label.x) * f.width;
        spot.ay = (0.5 - 0.5 * label.y) * f.height;
        spot.alpha = label.alpha;
        spot.moved = std::hypot(b.left - alone.left, b.top - alone.top) > 1.0;
    }
    return spots;
}

// Every station of the route is labelled, the route drawn in full; the camera orbits a fixed
// target half a kilometre up at 45 degrees, where the stations crowd into a third of the
// picture.
UserParams crowdedView(double labelSize) {
    UserParams u;
    u.cameraMode = 0;
    u.routeProgress = 1.0;
    u.labelReveal = false;
    u.camZoom = 0.5;
    u.camPitch = 45.0;
    u.camHeading = 0.0;
    u.labelSize = labelSize;
    return u;
}

// Camera runs at 640 x 360 over the generated town with a route through seven stations.
TEST(CardMotion, NoCardJumpsWhileTheCameraMoves) {
    ql3d::setLabelFontDirectory(QL_LABEL_FONT_DIR);
    std::string message;
    const qltest::GeneratedTown town = qltest::generatedTown("ql-card-motion", &message, 7);
    ASSERT_TRUE(town.scene && town.route) << message;
    const ql3d::RouteData* route = town.route.get();

    struct Run {
        std::string name;
        int frames;
        std::function<UserParams(int)> at;
    };
    constexpr int kFollowFrames = 600;
    const std::vector<Run> runs{
        // A degree a frame: the stations move 2 to 6 pixels a frame. Before, the card at the
        // top edge jumped 47 pixels down when the card below it came to share its column.
        {"a slow turn", 60,
         [](int i) {
             UserParams u = crowdedView(30.0);
             u.camHeading = i;
             return u;
         }},
        // From 435 to 870 m away looking east, with larger cards: they crowd as the picture
        // shrinks. Before, a card jumped 67 pixels.
        {"a zoom", 100,
         [](int i) {
             UserParams u = crowdedView(45.0);
             u.camHeading = 90.0;
             u.camZoom = 1.2 - 0.01 * i;
             return u;
         }},
        // The following camera 1.4 km from the head over 24 seconds at 25 frames a second, the
        // head's speed taken from the next frame as the shell does. Before, a card jumped 117
        // pixels.
        {"a follow run", kFollowFrames,
         [route](int i) {
             UserParams u = crowdedView(30.0);
             u.cameraMode = 1;
             u.camZoom = -0.5;
             u.routeProgress = static_cast<double>(i) / kFollowFrames;
             UserParams next = u;
             next.routeProgress = std::min(1.0, u.routeProgress + 1.0 / kFollowFrames);
             u.routeHeadSpeed =
                 (ql3d::routeHeadDistance(next, route) - ql3d::routeHeadDistance(u, route)) * 25.0;
             return u;
         }},
    };

    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        Steps steps;
        int moved = 0;  // cards that others moved from their own places, over all frames
        std::map<std::string, Spot> before;
        for (int i = 0; i <= r.frames; ++i) {
            const FrameSettings f = ql3d::resolveFrame(r.at(i), *town.scene, route, 640, 360);
            const std::map<std::string, Spot> now = placeCards(f);
            for (const auto& [name, spot] : now) {
                moved += spot.moved ? 1 : 0;
                const auto was = before.find(name);
                if (was == before.end() || spot.alpha < 1.0 || was->second.alpha < 1.0) continue;
                const Spot& old = was->second;
                if (std::hypot(spot.ax - old.ax, spot.ay - old.ay) >= kLargestStep) continue;
                steps.add(std::hypot(spot.left - old.left, spot.top - old.top),
                          name + " in frame " + std::to_string(i));
            }
            before = now;
        }
        EXPECT_LE(steps.largest, kLargestStep) << steps.where;
        EXPECT_GT(moved, 0);  // the run is crowded
    }
}

// Stations sliding a pixel at a time at 1080 lines past cards 200 x 60 (300 high in the full
// column): where a card must pass from one place to another, it glides, never more than
// kLargestStep a step. The last card starts and ends at places written in the case.
TEST(CardGlide, CardsGlideWhereTheirPlaceChanges) {
    struct Station {
        double ax;
        double ay;
        int width;
        int height;
    };
    struct Case {
        std::string name;
        std::function<std::vector<Station>(double)> stations;  // at a sliding offset
        double from;
        double to;
        double firstTop;  // the last card's top at the start
        double lastLow;   // and the range of its top at the end
        double lastHigh;
    };
    const std::vector<Case> cases{
        // The second station slides in beside the first, 30 px lower: its card, below the first
        // at the end, no longer jumps down when the two come to share a column.
        {"a card sliding in beside another",
         [](double t) {
             return std::vector<Station>{{960, 600, 200, 60}, {960 + t, 630, 200, 60}};
         },
         260, 0, 554, 592, 592},
        // The second station passes upwards through the first: its card moves from below the
        // first to above it (at the middle the two were 136 px apart at once).
        {"a station passing through another",
         [](double t) {
             return std::vector<Station>{{960, 600, 200, 60}, {980, 600 + t, 200, 60}};
         },
         120, -120, 644, 404, 404},
        // A pair of stations rises to the top edge: the second card, above the first, goes
        // below it when there is no room left above.
        {"a pair rising to the top edge",
         [](double t) {
             return std::vector<Station>{{960, t, 200, 60}, {960, t - 5, 200, 60}};
         },
         400, 60, 256, 88, 88},
        // The third card lies where it wants to be, in the gap between two others; the lower
        // one rises until it rests on the upper one (top 392): the third goes below both.
        {"a gap shutting",
         [](double t) {
             return std::vector<Station>{
                 {960, 400, 200, 60}, {960, 400 + t, 200, 60}, {970, 476, 200, 60}};
         },
         200, 40, 400, 460, 460},
        // Three tall cards fill the column from the bottom (tops 760, 452, 144); the third one's
        // station rises until its card stands at the top edge. The fourth cannot fit anywhere:
        // it starts at the top edge, where it covers least (176 px of the third), and ends
        // between the third and the second, where it covers 168 px wherever its top lies
        // between 152 and 320.
        {"a full column",
         [](double t) {
             return std::vector<Station>{{960, 1080, 200, 300},
                                         {960, 1080, 200, 300},
                                         {960, 400 + t, 200, 300},
                                         {960, 600, 200, 300}};
         },
         300, -300, 20, 152, 320},
    };

    const FrameSettings f = qltest::plainFrame(1920, 1080, 30.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Steps steps;
        std::vector<double> before;
        const double step = c.to > c.from ? 1.0 : -1.0;
        const int count = static_cast<int>(std::fabs(c.to - c.from));
        for (int i = 0; i <= count; ++i) {
            const double t = c.from + step * i;
            std::vector<CardBounds> placed;
            for (const Station& s : c.stations(t)) {
                FrameSettings::Label label;
                label.x = 2.0 * s.ax / 1920.0 - 1.0;
                label.y = 1.0 - 2.0 * s.ay / 1080.0;
                label.alpha = 1.0;
                placed.push_back(ql3d::placeCard(f, label, s.width, s.height, placed).bounds);
            }
            if (i == 0) {
                EXPECT_NEAR(placed.back().top, c.firstTop, 1e-9);
            }
            if (i == count) {
                EXPECT_GE(placed.back().top, c.lastLow - 1e-9);
                EXPECT_LE(placed.back().top, c.lastHigh + 1e-9);
            }
            for (size_t k = 0; k < before.size() && k < placed.size(); ++k) {
                steps.add(std::fabs(placed[k].top - before[k]),
                          "card " + std::to_string(k) + " at " + std::to_string(t));
            }
            before.clear();
            for (const CardBounds& b : placed) before.push_back(b.top);
        }
        EXPECT_LE(steps.largest, kLargestStep) << steps.where;
    }
}

}  // namespace
