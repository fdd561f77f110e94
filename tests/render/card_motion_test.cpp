#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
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
// the next (beyond the place it would take alone, where the picture's edge holds it), in pixels
// at 360 lines.
constexpr double kLargestStep = 12.0;

// A card showing less than half its label's opacity is faint; between two times a card goes
// faint lie at least this many frames where it is not.
constexpr int kFaintApart = 12;

// The cards of a frame as the renderer lays them out: each at the size of its text image, the
// frames around with the cards of the stations labelled only there.
class CardRun {
  public:
    std::vector<ql3d::PlacedCard> layout(const FrameSettings& f) {
        const double px = f.height / 1080.0 * f.labelSize;
        std::vector<ql3d::CardRequest> requests;
        for (size_t i = 0; i < f.labels.size(); ++i) {
            const auto [w, h] = sizeOf(f, f.labels[i], px);
            if (w > 0) requests.push_back({i, w, h});
        }
        const ql3d::CardMeasure measure = [&](const FrameSettings::Label& label, double size,
                                              int* w, int* h) {
            std::tie(*w, *h) = sizeOf(f, label, size);
            return *w > 0;
        };
        return ql3d::layoutCards(f, requests, measure);
    }

  private:
    std::pair<int, int> sizeOf(const FrameSettings& f, const FrameSettings::Label& label,
                               double px) {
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
        return found->second;
    }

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

// The frames of a run, each resolved once, and their cards as each frame lays them out alone:
// without the frames around, where no card fades for a change of place.
class RunFrames {
  public:
    RunFrames(const CameraRun& run, CardRun& cards) : run_(run), cards_(cards) {}

    const FrameSettings& frame(int i) {
        auto found = frames_.find(i);
        if (found == frames_.end()) found = frames_.emplace(i, run_.at(i)).first;
        return found->second;
    }

    const std::vector<ql3d::PlacedCard>& alone(int i) {
        auto found = alone_.find(i);
        if (found == alone_.end()) found = alone_.emplace(i, cards_.layout(frame(i))).first;
        return found->second;
    }

    // Whether the card of the station changes place between two of the frames from i - around
    // to i + around: other cards move it more than 30 px at 1080 lines against the top it would
    // take alone.
    bool changesPlace(size_t station, int i, int around) {
        const double jump = 30.0 * frame(i).height / 1080.0;
        double before = NAN;
        for (int k = i - around; k <= i + around; ++k) {
            double pushed = NAN;
            for (const ql3d::PlacedCard& p : alone(k)) {
                const FrameSettings::Label& label = frame(k).labels[p.label];
                if (label.station == station)
                    pushed = p.bounds.top -
                             cardtest::aloneTop(frame(k), label, p.bounds.bottom - p.bounds.top);
            }
            if (std::fabs(pushed - before) > jump) return true;
            before = pushed;
        }
        return false;
    }

  private:
    const CameraRun& run_;
    CardRun& cards_;
    std::map<int, FrameSettings> frames_;
    std::map<int, std::vector<ql3d::PlacedCard>> alone_;
};

// The cards of a run, frame by frame: all, those dimmed below their label's opacity, and those
// pushed from where they would stand alone.
struct Counted {
    size_t cards = 0;
    size_t dimmed = 0;
    size_t pushed = 0;
};

// Runs the frames. In each, the cards as the frame lays them out alone keep the still promises;
// with the frames around they stand in the same places and show no more, and a card that no
// other card moves in the frames it looks at shows as much. Between each two frames no card
// that shows jumps, and no card goes faint again within kFaintApart frames. Where the run is
// judged on its own, at the end at most 15 % of its cards may have been dimmed, and some card
// must have been pushed (the run is crowded); a run of a random set leaves that to the set.
Counted checkRun(const CameraRun& r, bool judged = true) {
    SCOPED_TRACE(r.name);
    CardRun cards;
    RunFrames run(r, cards);
    cardtest::Moves moves;
    std::map<size_t, Seen> before;
    std::map<size_t, int> faintUntil;  // the last frame each station's card was faint in
    size_t shown = 0, dimmed = 0, pushed = 0, faults = 0, faint = 0;
    double scale = 1.0;
    const auto fail = [&](int i, const std::string& fault) {
        if (++faults <= 5) ADD_FAILURE() << "frame " << i << ": " << fault;
    };
    for (int i = 0; i <= r.frames; ++i) {
        FrameSettings f = run.frame(i);
        for (int k = -ql3d::kLabelsAround; k <= ql3d::kLabelsAround; ++k) {
            f.labelsAround.push_back(run.frame(i + k).labels);
            f.labelSizesAround.push_back(run.frame(i + k).labelSize);
        }
        scale = f.height / 360.0;
        const std::vector<ql3d::PlacedCard>& alone = run.alone(i);
        for (const std::string& fault : cardtest::checkStill(f, alone).faults) fail(i, fault);
        const std::vector<ql3d::PlacedCard> placed = cards.layout(f);
        if (placed.size() != alone.size()) {
            fail(i, "the frames around change the cards laid out");
            continue;
        }
        for (size_t c = 0; c < placed.size(); ++c) {
            const ql3d::PlacedCard& p = placed[c];
            const FrameSettings::Label& label = f.labels[p.label];
            const std::string& title = label.text.title;
            ++shown;
            if (p.shown < label.alpha * cardtest::kFully) ++dimmed;
            const double h = p.bounds.bottom - p.bounds.top;
            if (std::fabs(cardtest::aloneTop(f, label, h) - p.bounds.top) > 1.0) ++pushed;
            if (p.label != alone[c].label || p.bounds.left != alone[c].bounds.left ||
                p.bounds.top != alone[c].bounds.top || p.shown > alone[c].shown)
                fail(i, title + " stands elsewhere or shows more with the frames around");
            if (!run.changesPlace(label.station, i, ql3d::kLabelsAround) &&
                std::fabs(p.shown - alone[c].shown) > 1e-9)
                fail(i, title + " shows " + std::to_string(p.shown) + " instead of " +
                            std::to_string(alone[c].shown) + " though no card moves it");
            if (!(p.shown < 0.5 * label.alpha)) continue;
            const auto last = faintUntil.find(label.station);
            if (last != faintUntil.end() && last->second < i - 1) {
                ++faint;
                if (i - last->second <= kFaintApart)
                    fail(i, title + " faint again " + std::to_string(i - last->second) +
                                " frames after");
            }
            faintUntil[label.station] = i;
        }
        const std::map<size_t, Seen> now = cardtest::seenCards(f, placed);
        moves.add(before, now, "in frame " + std::to_string(i));
        before = now;
    }
    std::printf(
        "%s at %.0f lines: largest step %.1f px, %zu of %zu cards dimmed, %zu pushed, %zu times "
        "faint again\n",
        r.name.c_str(), 360.0 * scale, moves.largest, dimmed, shown, pushed, faint);
    EXPECT_EQ(faults, 0u);
    EXPECT_LE(moves.largest, kLargestStep * scale) << moves.where;
    if (judged) {
        EXPECT_LE(static_cast<double>(dimmed), 0.15 * static_cast<double>(shown))
            << dimmed << " of " << shown << " cards dimmed";
        EXPECT_GT(pushed, 0u);
    }
    return {shown, dimmed, pushed};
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

// Nine stations within 120 m, as around a town hall, on flat ground: as the camera zooms out
// slowly their cards crowd into a stack whose order changes as the stations close up; as the
// head runs past them the labels appear one by one and push the cards there. No card goes faint
// again soon after it went faint, and none that nothing moves fades.
// Nine stations within 120 m, as around a town hall, on flat ground.
std::shared_ptr<const ql3d::RouteData> townHall() {
    const std::vector<ql3d::Vec3> points{{0, 0, 0},   {35, -10, 0}, {60, 20, 0},
                                         {85, 50, 0}, {70, 90, 0},  {40, 110, 0},
                                         {5, 95, 0},  {-20, 60, 0}, {15, 40, 0}};
    std::vector<ql3d::P2> positions;
    for (const ql3d::Vec3& p : points) positions.push_back({p.x, p.y});
    return frametest::route(
        points,
        {"Rathausmarkt", "Alter Wall", "Börse", "Adolphsplatz", "Große Johannisstraße",
         "Kleine Johannisstraße", "Mönckebergstraße", "Petrikirche", "Domplatz"},
        positions);
}

// A frame over the town hall's stations at 640 x 360.
FrameSettings townHallFrame(const ql3d::RouteData& route, UserParams u) {
    u.camEast = 30.0;
    u.camNorth = 45.0;
    return ql3d::resolveFrame(u, frametest::flatScene(), &route, 640, 360);
}

TEST(CardMotion, CardsKeepTheirPromisesWhileAStackReorders) {
    ql3d::setLabelFontDirectory(QL_LABEL_FONT_DIR);
    const auto route = townHall();
    const auto frame = [&](const UserParams& u) { return townHallFrame(*route, u); };
    constexpr int kRevealFrames = 250;
    const std::vector<CameraRun> runs{
        // From about 150 to 600 m away, 25 degrees down, looking south-south-east.
        {"a slow zoom over nine stations", 400,
         [&](int i) { return frame(orbit(30.0, 2.7 - 0.005 * i, 25.0, 150.0)); }},
        // The head runs the route over ten seconds while the camera turns a quarter of a degree
        // a frame: each label fades in as the head comes near its station.
        {"the labels appearing one by one", kRevealFrames,
         [&](int i) {
             UserParams u = orbit(30.0, 2.2, 35.0, 60.0 + i / 4.0);
             u.labelReveal = true;
             u.routeProgress = std::clamp(static_cast<double>(i) / kRevealFrames, 0.0, 1.0);
             return frame(u);
         }},
    };
    for (const CameraRun& r : runs) checkRun(r);
}

// A keyed label size over the town hall's stations, 25 degrees down from about 300 m: a ramp from
// 18 to 72 px over 80 frames and a step from 30 to 54 px between two frames. The frames around
// lay themselves out at their own sizes, so a card that a growing card pushes across the stack
// changes place while faint, as for any other change.
TEST(CardMotion, CardsKeepTheirPromisesWhileTheLabelSizeChanges) {
    ql3d::setLabelFontDirectory(QL_LABEL_FONT_DIR);
    const auto route = townHall();
    const auto sized = [&](double size) {
        return townHallFrame(*route, orbit(size, 1.7, 25.0, 150.0));
    };
    const std::vector<CameraRun> runs{
        {"a ramp of the label size", 100,
         [&](int i) { return sized(18.0 + 54.0 * std::clamp((i - 10) / 80.0, 0.0, 1.0)); }},
        {"a step of the label size", 60, [&](int i) { return sized(i <= 30 ? 30.0 : 54.0); }},
    };
    for (const CameraRun& r : runs) checkRun(r, false);
}

// Frames that leave their labels' stations unset lay out their cards as frames that set them,
// where the titles tell the stations apart: the nine stations of the town hall as the camera
// zooms out and their stack reorders.
TEST(CardMotion, FramesWithoutStationsMatchTheirLabelsByTitle) {
    ql3d::setLabelFontDirectory(QL_LABEL_FONT_DIR);
    const auto route = townHall();
    const auto frame = [&](int i, bool stations) {
        FrameSettings f = townHallFrame(*route, orbit(30.0, 2.7 - 0.005 * i, 25.0, 150.0));
        if (!stations)
            for (FrameSettings::Label& label : f.labels) label.station = 0;
        return f;
    };
    CardRun cards;
    size_t faults = 0, dimmed = 0;
    for (int i = 0; i <= 400; i += 4) {
        const FrameSettings withStations =
            withLabelsAround([&](int k) { return frame(k, true); }, i);
        const FrameSettings without = withLabelsAround([&](int k) { return frame(k, false); }, i);
        const auto expected = cards.layout(withStations);
        const auto placed = cards.layout(without);
        bool same = placed.size() == expected.size();
        for (size_t c = 0; same && c < placed.size(); ++c) {
            same = placed[c].label == expected[c].label &&
                   placed[c].bounds.top == expected[c].bounds.top &&
                   placed[c].shown == expected[c].shown;
            if (expected[c].shown < 0.5 * withStations.labels[expected[c].label].alpha) ++dimmed;
        }
        if (!same && ++faults <= 5) ADD_FAILURE() << "frame " << i << " lays out otherwise";
    }
    EXPECT_EQ(faults, 0u);
    EXPECT_GT(dimmed, 0u);  // the run has cards that change place
}

// Random drifting crowds at 640 x 360: 4 to 10 stations of assorted titles (some alike) within
// 240 x 120 px of a random point, carried across the picture by a pan of up to 6 px across and
// 3 px down a frame and drifting apart or together by up to a quarter of a pixel a frame each,
// so that stacks reorder and cards are held at the edges. Labels fade out beyond 1.2 of the
// picture's half size and are gone beyond 1.6, as the frame resolution does; some come in during
// the run over five frames.
TEST(CardMotion, RandomDriftingCrowdsKeepThePromises) {
    ql3d::setLabelFontDirectory(QL_LABEL_FONT_DIR);
    const std::vector<std::string> titles{"Rathaus", "Börse",        "Alte Post", "Domplatz",
                                          "Pause",   "Hauptbahnhof", "Pause",     "St. Petri"};
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> count(4, 10), title(0, static_cast<int>(titles.size()) - 1);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), chance(0.0, 1.0);
    struct Drifting {
        std::string title;
        double x, y, dx, dy;
        int from;  // the frame it comes in, over five frames
    };
    Counted all;
    for (int run = 0; run < 30; ++run) {
        const double cx = 320.0 + 200.0 * unit(random), cy = 180.0 + 100.0 * unit(random);
        const double px = 6.0 * unit(random), py = 3.0 * unit(random);
        std::vector<Drifting> stations(static_cast<size_t>(count(random)));
        for (Drifting& d : stations) {
            d.title = titles[static_cast<size_t>(title(random))];
            d.x = cx + 120.0 * unit(random);
            d.y = cy + 60.0 * unit(random);
            d.dx = px + 0.25 * unit(random);
            d.dy = py + 0.25 * unit(random);
            d.from = chance(random) < 0.3 ? static_cast<int>(100.0 * chance(random)) : -1000;
        }
        const auto at = [&stations](int i) {
            FrameSettings f = cardtest::stationFrame({}, 640, 360);
            for (size_t n = 0; n < stations.size(); ++n) {
                const Drifting& d = stations[n];
                FrameSettings::Label label;
                label.text.title = d.title;
                label.station = n;
                label.x = (d.x + d.dx * i) / 320.0 - 1.0;
                label.y = 1.0 - (d.y + d.dy * i) / 180.0;
                const double out = std::max(std::fabs(label.x), std::fabs(label.y));
                const double t = std::clamp((out - 1.2) / 0.4, 0.0, 1.0);
                const double r = std::clamp((i - d.from) / 5.0, 0.0, 1.0);
                label.alpha = (1.0 - t * t * (3.0 - 2.0 * t)) * r * r * (3.0 - 2.0 * r);
                if (out <= 1.6 && label.alpha > 0.002) f.labels.push_back(label);
            }
            return f;
        };
        const Counted c = checkRun({"random crowd " + std::to_string(run), 120, at}, false);
        all.cards += c.cards;
        all.dimmed += c.dimmed;
        all.pushed += c.pushed;
    }
    EXPECT_LE(static_cast<double>(all.dimmed), 0.15 * static_cast<double>(all.cards))
        << all.dimmed << " of " << all.cards << " cards dimmed";
    EXPECT_GT(all.pushed, 0u);
}

// Straight down on a route east along y = 0 at 1920 x 1080, the camera carried east: a card that
// no other card moves shows as its label does in every frame, held at the picture's edge while
// its station leaves at about 60 px a frame, or beside a station of its own title that leaves the
// picture.
TEST(CardMotion, ACardThatNothingMovesKeepsShowing) {
    struct Case {
        std::string name;
        std::vector<std::string> titles;
        std::vector<double> stations;  // metres east, the last at the route's end
        double from;                   // the camera's first and last place, metres east
        double to;
        double step;  // metres a frame
    };
    const std::vector<Case> cases{
        // 1000 m away 1 m is 1.47 px: the stations cross the left edge at 59 px a frame; their
        // cards are held inside the picture for about 12 frames as they fade. No two cards
        // ever come near each other.
        {"held at the edge",
         {"Start", "Mitte", "Halt", "Ende"},
         {0.0, 1000.0, 2000.0, 3000.0},
         500.0,
         2500.0,
         40.0},
        // The first "Pause" leaves the picture on the left while the second stays.
        {"a title twice",
         {"Pause", "Mitte", "Pause", "Ende"},
         {0.0, 700.0, 1400.0, 3000.0},
         600.0,
         1400.0,
         8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ql3d::Vec3> points;
        std::vector<ql3d::P2> positions;
        for (const double x : c.stations) {
            points.push_back({x, 0.0, 0.0});
            positions.push_back({x, 0.0});
        }
        const auto route = frametest::route(points, c.titles, positions);
        const auto at = [&](int i) {
            UserParams u = orbit(30.0, 0.0, 90.0, 0.0);
            u.camEast = c.from + c.step * i;
            return ql3d::resolveFrame(u, frametest::flatScene(), route.get(), 1920, 1080);
        };
        const int frames = static_cast<int>((c.to - c.from) / c.step);
        size_t held = 0, faults = 0;
        for (int i = 0; i <= frames; ++i) {
            const FrameSettings f = withLabelsAround(at, i);
            std::vector<ql3d::CardRequest> requests;
            for (size_t l = 0; l < f.labels.size(); ++l) requests.push_back({l, 200, 60});
            for (const ql3d::PlacedCard& p :
                 ql3d::layoutCards(f, requests, cardtest::sized(200, 60))) {
                const FrameSettings::Label& label = f.labels[p.label];
                const double ax = (0.5 + 0.5 * label.x) * 1920.0;
                if (ax < 120.0 && label.alpha > 0.05) ++held;  // left of the leftmost column
                if (p.shown != label.alpha && ++faults <= 5)
                    ADD_FAILURE() << "frame " << i << ": " << label.text.title << " at " << ax
                                  << " px shows " << p.shown << " of " << label.alpha;
            }
        }
        EXPECT_GT(held, 0u);  // the run holds cards at the edge as they fade
    }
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
        std::map<size_t, Seen> before;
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
            const std::map<size_t, Seen> now = cardtest::seenCards(f, placed);
            moves.add(before, now, "at " + std::to_string(t));
            before = now;
        }
        EXPECT_LE(moves.largest, kLargestStep) << moves.where;
    }
}

// A label that comes in pushes a card from its place: the card fades out before, in the frames
// that do not have the label yet, as the frames around show it with the size of its card. At
// 1080 lines, cards 200 x 60: the label of station 0 comes in at frame 1, at full opacity, where
// the card of station 1 stands, and pushes it 68 px up.
TEST(CardGlide, ACardFadesBeforeALabelComingInPushesIt) {
    const auto at = [](int i) {
        std::vector<cardtest::Station> stations{{960, 600}};
        if (i >= 1) stations.insert(stations.begin(), {960, 600});
        FrameSettings f = cardtest::stationFrame(stations);
        f.labels.back().station = 1;
        return f;
    };
    const ql3d::CardMeasure comingIn = cardtest::sized(200, 60);
    // The card of station 1 in frame i, as the renderer lays it out.
    const auto card = [&](int i, const ql3d::CardMeasure& around) {
        const FrameSettings f = withLabelsAround(at, i);
        std::vector<ql3d::CardRequest> requests;
        for (size_t l = 0; l < f.labels.size(); ++l) requests.push_back({l, 200, 60});
        for (const ql3d::PlacedCard& p : ql3d::layoutCards(f, requests, around))
            if (f.labels[p.label].station == 1) return p;
        ADD_FAILURE() << "no card of station 1 in frame " << i;
        return ql3d::PlacedCard{};
    };
    EXPECT_DOUBLE_EQ(card(-4, comingIn).shown, 1.0);
    EXPECT_DOUBLE_EQ(card(-4, comingIn).bounds.top, 524.0);
    // Half a frame from the push, on either side, it is nearly gone.
    EXPECT_LT(card(0, comingIn).shown, 0.1);
    EXPECT_LT(card(1, comingIn).shown, 0.1);
    EXPECT_DOUBLE_EQ(card(1, comingIn).bounds.top, 456.0);
    EXPECT_DOUBLE_EQ(card(5, comingIn).shown, 1.0);
    // Without the size of the coming card the frames before cannot see the push.
    EXPECT_DOUBLE_EQ(card(0, {}).shown, 1.0);
}

}  // namespace
