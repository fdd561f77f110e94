#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "card_layout.hpp"
#include "card_oracle.hpp"
#include "engine/frame/frame_fixture.hpp"
#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/frame/route_head.hpp"
#include "ql3d/labels/label_render.hpp"
#include "ql3d/user_params.hpp"
#include "render_fixture.hpp"
#include "renderer_impl.hpp"

// Label cards follow the view: while the camera moves slowly, no card that shows jumps from
// frame to frame, however crowded the stations, and every frame keeps the still promises.
namespace {

using cardtest::Seen;
using ql3d::FrameSettings;
using ql3d::UserParams;

// A card showing more than half moves at most this far beyond its station from one frame to
// the next, in pixels at 360 lines.
constexpr double kLargestStep = 12.0;

// The cards of a frame as the renderer lays them out: each at the size of its text image.
class CardRun {
  public:
    std::vector<ql3d::PlacedCard> layout(const FrameSettings& f) {
        std::vector<ql3d::CardRequest> requests;
        const double px = f.height / 1080.0 * f.labelSize;
        for (size_t i = 0; i < f.labels.size(); ++i) {
            const FrameSettings::Label& label = f.labels[i];
            const auto key = std::make_pair(label.text.title, px);
            auto found = sizes_.find(key);
            if (found == sizes_.end()) {
                ql3d::LabelImage image;
                const bool ok = ql3d::renderCardImage(f, label, px, &image);
                found = sizes_
                            .emplace(key, ok ? std::make_pair(image.width, image.height)
                                             : std::make_pair(0, 0))
                            .first;
            }
            if (found->second.first > 0)
                requests.push_back({i, found->second.first, found->second.second});
        }
        return ql3d::layoutCards(f, requests);
    }

  private:
    std::map<std::pair<std::string, double>, std::pair<int, int>> sizes_;
};

struct CameraRun {
    std::string name;
    int frames;
    std::function<FrameSettings(int)> at;
};

// Frame i of a run with the labels of the frames around it, as the plug-in resolves them.
FrameSettings withLabelsAround(const std::function<FrameSettings(int)>& at, int i) {
    FrameSettings f = at(i);
    for (int k = -ql3d::kLabelsAround; k <= ql3d::kLabelsAround; ++k)
        f.labelsAround.push_back(k == 0 ? f.labels : at(i + k).labels);
    return f;
}

// Runs the frames, checking the still promises in each and the moves between each two; at the
// end at most 15 % of the cards, frame by frame, may have been dimmed, and some card must have
// been pushed from where it would stand alone (the run is crowded).
void checkRun(const CameraRun& r) {
    SCOPED_TRACE(r.name);
    CardRun cards;
    cardtest::Moves moves;
    std::map<std::string, Seen> before;
    size_t shown = 0, dimmed = 0, pushed = 0, faults = 0;
    double scale = 1.0;
    for (int i = 0; i <= r.frames; ++i) {
        const FrameSettings f = withLabelsAround(r.at, i);
        scale = f.height / 360.0;
        const std::vector<ql3d::PlacedCard> placed = cards.layout(f);
        const cardtest::StillCheck check = cardtest::checkStill(f, placed);
        shown += check.cards;
        dimmed += check.dimmed;
        for (const std::string& fault : check.faults) {
            if (++faults <= 5) ADD_FAILURE() << "frame " << i << ": " << fault;
        }
        for (const ql3d::PlacedCard& p : placed) {
            const double w = p.bounds.right - p.bounds.left, h = p.bounds.bottom - p.bounds.top;
            const ql3d::PlacedCard alone =
                ql3d::layoutCards(f, {{p.label, static_cast<int>(w), static_cast<int>(h)}}).front();
            if (std::fabs(alone.bounds.top - p.bounds.top) > 1.0) ++pushed;
        }
        const std::map<std::string, Seen> now = cardtest::seenCards(f, placed);
        moves.add(before, now, "in frame " + std::to_string(i));
        before = now;
    }
    std::printf("%s at %.0f lines: largest step %.1f px, %zu of %zu cards dimmed, %zu pushed\n",
                r.name.c_str(), 360.0 * scale, moves.largest, dimmed, shown, pushed);
    EXPECT_EQ(faults, 0u);
    EXPECT_LE(moves.largest, kLargestStep * scale) << moves.where;
    EXPECT_LE(static_cast<double>(dimmed), 0.15 * static_cast<double>(shown))
        << dimmed << " of " << shown << " cards dimmed";
    EXPECT_GT(pushed, 0u);
}

// Every station of the route is labelled, the route drawn in full; the camera orbits a fixed
// target.
UserParams orbit(double labelSize, double zoom, double pitch, double heading) {
    UserParams u;
    u.cameraMode = 0;
    u.routeProgress = 1.0;
    u.labelReveal = false;
    u.camZoom = zoom;
    u.camPitch = pitch;
    u.camHeading = heading;
    u.labelSize = labelSize;
    return u;
}

// Camera runs at 640 x 360 over the generated town with a route through seven stations, half
// a kilometre up at 45 degrees, where the stations crowd into a third of the picture.
TEST(CardMotion, CardsKeepTheirPromisesWhileTheCameraMovesOverATown) {
    ql3d::setLabelFontDirectory(QL_LABEL_FONT_DIR);
    std::string message;
    const qltest::GeneratedTown town = qltest::generatedTown("ql-card-motion", &message, 7);
    ASSERT_TRUE(town.scene && town.route) << message;
    const ql3d::Scene3D& scene = *town.scene;
    const ql3d::RouteData* route = town.route.get();
    const auto frame = [&](const UserParams& u) {
        return ql3d::resolveFrame(u, scene, route, 640, 360);
    };
    constexpr int kFollowFrames = 600;
    const std::vector<CameraRun> runs{
        // A degree a frame: the stations move 2 to 6 pixels a frame.
        {"a slow turn", 60, [&](int i) { return frame(orbit(30.0, 0.5, 45.0, i)); }},
        // From 435 to 870 m away looking east, with larger cards: they crowd as the picture
        // shrinks.
        {"a zoom", 100, [&](int i) { return frame(orbit(45.0, 1.2 - 0.01 * i, 45.0, 90.0)); }},
        // From 20 to 80 degrees down, half a degree a frame.
        {"a pitch move", 120, [&](int i) { return frame(orbit(30.0, 0.5, 20.0 + 0.5 * i, 30.0)); }},
        // The following camera 1.4 km from the head over 24 seconds at 25 frames a second, the
        // head's speed taken from the next frame as the shell does.
        {"a follow run", kFollowFrames,
         [&](int i) {
             UserParams u = orbit(30.0, -0.5, 45.0, 0.0);
             u.cameraMode = 1;
             u.routeProgress = static_cast<double>(i) / kFollowFrames;
             UserParams next = u;
             next.routeProgress = std::min(1.0, u.routeProgress + 1.0 / kFollowFrames);
             u.routeHeadSpeed =
                 (ql3d::routeHeadDistance(next, route) - ql3d::routeHeadDistance(u, route)) * 25.0;
             return frame(u);
         }},
    };
    for (const CameraRun& r : runs) checkRun(r);
}

// Eight stations within 100 m, as in an old town, on flat ground: a low camera turning slowly,
// and the crowd carried up to the picture's top edge and past it, where the cards pile up
// against the margin; at 640 x 360 and at 1920 x 1080.
TEST(CardMotion, CardsKeepTheirPromisesOverCrowdedStations) {
    ql3d::setLabelFontDirectory(QL_LABEL_FONT_DIR);
    const std::vector<ql3d::Vec3> points{{0, 0, 0},    {40, 10, 0},  {70, 45, 0}, {55, 90, 0},
                                         {20, 100, 0}, {-15, 70, 0}, {10, 40, 0}, {60, 20, 0}};
    std::vector<ql3d::P2> positions;
    for (const ql3d::Vec3& p : points) positions.push_back({p.x, p.y});
    const auto route =
        frametest::route(points,
                         {"Jungfernstieg", "Rathaus", "Hauptkirche St. Katharinen", "Alter Wall",
                          "Domplatz", "Gänsemarkt", "Binnenalster", "Speicherstadt"},
                         positions);
    const ql3d::Scene3D& scene = frametest::flatScene();
    for (const auto& [width, height] : {std::pair{640, 360}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(height) + " lines");
        const auto frame = [&, width = width, height = height](UserParams u) {
            u.camEast = 30.0;
            u.camNorth = 50.0;
            return ql3d::resolveFrame(u, scene, route.get(), width, height);
        };
        const std::vector<CameraRun> runs{
            // 130 m away, 20 degrees down, a third of a degree a frame.
            {"a low slow turn", 270, [&](int i) { return frame(orbit(30.0, 2.0, 20.0, i / 3.0)); }},
            // Looking north, the target carried south a metre a frame: the crowd rises to the
            // top edge and leaves the picture.
            {"rising to the top edge", 160,
             [&](int i) {
                 UserParams u = orbit(30.0, 1.5, 35.0, 0.0);
                 u.camNorth = -40.0 - 1.0 * i;
                 return ql3d::resolveFrame(u, scene, route.get(), width, height);
             }},
        };
        for (const CameraRun& r : runs) checkRun(r);
    }
}

// Six stations stacked within two metres, then two more 30 m away: the stack's cards pile up
// in one column; the camera turns slowly around them and pitches down.
TEST(CardMotion, CardsKeepTheirPromisesOverAStack) {
    ql3d::setLabelFontDirectory(QL_LABEL_FONT_DIR);
    const std::vector<ql3d::Vec3> points{{0, 0, 0},     {0.4, 0.3, 0}, {0.8, 0.1, 0}, {1.2, 0.5, 0},
                                         {1.6, 0.2, 0}, {2.0, 0.6, 0}, {30, 10, 0},   {40, -20, 0}};
    std::vector<ql3d::P2> positions;
    for (const ql3d::Vec3& p : points) positions.push_back({p.x, p.y});
    const auto route = frametest::route(
        points,
        {"Hbf", "Hbf Nord", "Hbf Süd", "ZOB", "Hbf Bussteig 1", "Steintor", "Museum", "Kunsthalle"},
        positions);
    const ql3d::Scene3D& scene = frametest::flatScene();
    const auto frame = [&](UserParams u) {
        u.camEast = 10.0;
        return ql3d::resolveFrame(u, scene, route.get(), 640, 360);
    };
    const std::vector<CameraRun> runs{
        {"a slow turn around a stack", 180,
         [&](int i) { return frame(orbit(30.0, 1.5, 30.0, i / 2.0)); }},
        {"pitching down over a stack", 120,
         [&](int i) { return frame(orbit(30.0, 1.0, 15.0 + 0.5 * i, 45.0)); }},
    };
    for (const CameraRun& r : runs) checkRun(r);
}

// Stations sliding a pixel at a time at 1080 lines past cards 200 x 60 (300 high in the full
// column): where a card must pass from one place to another, it does so while it is faint; no
// card that shows more than half moves more than 12 px a step beyond its station, and every
// step keeps the still promises. The last card starts and ends at places written in the case,
// shown fully.
TEST(CardGlide, CardsChangePlaceWhileFaint) {
    using cardtest::Station;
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
        // at the end, sinks before the two come to share a column.
        {"a card sliding in beside another",
         [](double t) {
             return std::vector<Station>{{960, 600}, {960 + t, 630}};
         },
         260, 0, 554, 592, 592},
        // The second station passes upwards through the first: its card moves from below the
        // first to above it.
        {"a station passing through another",
         [](double t) {
             return std::vector<Station>{{960, 600}, {980, 600 + t}};
         },
         120, -120, 644, 404, 404},
        // A pair of stations rises to the top edge: the second card, above the first, goes
        // below it when there is no room left above.
        {"a pair rising to the top edge",
         [](double t) {
             return std::vector<Station>{{960, t}, {960, t - 5}};
         },
         400, 60, 256, 88, 88},
        // The third card lies where it wants to be, in the gap between two others; the lower
        // one rises until it rests on the upper one (top 392): the third goes below both.
        {"a gap shutting",
         [](double t) {
             return std::vector<Station>{{960, 400}, {960, 400 + t}, {970, 476}};
         },
         200, 40, 400, 460, 460},
        // Three tall cards fill the column from the bottom (tops 760, 452, 144); the third one's
        // station rises until its card stands at the top edge. The fourth cannot fit anywhere:
        // it starts at the top edge, where it covers least (176 px of the third), and ends
        // between the third and the second, where it covers 168 px wherever its top lies
        // between 152 and 320: at 284, where it wants to be.
        {"a full column",
         [](double t) {
             return std::vector<Station>{{960, 1080, 200, 300},
                                         {960, 1080, 200, 300},
                                         {960, 400 + t, 200, 300},
                                         {960, 600, 200, 300}};
         },
         300, -300, 20, 284, 284},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cardtest::Moves moves;
        std::map<std::string, Seen> before;
        const double step = c.to > c.from ? 1.0 : -1.0;
        const int count = static_cast<int>(std::fabs(c.to - c.from));
        size_t faults = 0;
        for (int i = 0; i <= count; ++i) {
            const double t = c.from + step * i;
            const std::vector<Station> stations = c.stations(t);
            const FrameSettings f = withLabelsAround(
                [&](int k) { return cardtest::stationFrame(c.stations(t + step * k)); }, 0);
            const std::vector<ql3d::PlacedCard> placed =
                ql3d::layoutCards(f, cardtest::requestsFor(stations));
            ASSERT_EQ(placed.size(), stations.size());
            if (i == 0) {
                EXPECT_NEAR(placed.back().bounds.top, c.firstTop, 1e-9);
            }
            if (i == count) {
                EXPECT_GE(placed.back().bounds.top, c.lastLow - 1e-9);
                EXPECT_LE(placed.back().bounds.top, c.lastHigh + 1e-9);
            }
            if (i == 0 || i == count) {
                // The cards of the full column cover each other and show three quarters.
                for (const ql3d::PlacedCard& p : placed)
                    EXPECT_GE(p.shown, c.name == "a full column" ? 0.75 : 1.0);
            }
            for (const std::string& fault : cardtest::checkStill(f, placed).faults) {
                if (++faults <= 5) ADD_FAILURE() << "at " << t << ": " << fault;
            }
            const std::map<std::string, Seen> now = cardtest::seenCards(f, placed);
            moves.add(before, now, "at " + std::to_string(t));
            before = now;
        }
        EXPECT_LE(moves.largest, kLargestStep) << moves.where;
    }
}

}  // namespace
