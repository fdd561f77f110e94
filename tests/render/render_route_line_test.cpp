#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "hand_scene.hpp"
#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/route/route_data.hpp"
#include "ql3d/terrain.hpp"
#include "ql3d/user_params.hpp"
#include "ql3d/vec3_ops.hpp"
#include "render_fixture.hpp"
#include "route_line_measure.hpp"

// The route line where the view is hard on it: corners that fold on screen, segments that
// reach past the camera, steep ground under it. Every picture is compared with one of the same
// frame without the route, which gives each pixel's background: a pixel's coverage by the line
// is where its colour lies between that background and the line's colour.
namespace {

using ql3d::Vec3;
using qltest::Image;
using qltest::lineOnly;
using qltest::Rgb;

constexpr double kDegree = std::numbers::pi / 180.0;

// The frame of a camera at eye looking at target, with the route as lineOnly asks for it.
ql3d::FrameSettings aimed(const ql3d::UserParams& u, const ql3d::Scene3D& scene,
                          const ql3d::RouteData& route, int width, int height, const Vec3& eye,
                          const Vec3& target, double nearPlane = 0.2, double fov = 40.0) {
    ql3d::FrameSettings f = ql3d::resolveFrame(u, scene, &route, width, height);
    f.halfExtent = {1e6, 1e6};
    f.fogDensity = 0.0;
    f.nearPlane = nearPlane;
    qltest::aimCamera(f, eye, target, fov);
    return f;
}

// Points from a to b every `step` metres (b included), without a.
void extend(std::vector<Vec3>& points, const Vec3& b, double step) {
    const Vec3 a = points.back();
    const int n = std::max(1, static_cast<int>(std::ceil(ql3d::length(b - a) / step)));
    for (int i = 1; i <= n; ++i) points.push_back(a + (b - a) * (static_cast<double>(i) / n));
}

std::vector<Vec3> polyline(const std::vector<Vec3>& corners, double step) {
    std::vector<Vec3> points{corners.front()};
    for (std::size_t i = 1; i < corners.size(); ++i) extend(points, corners[i], step);
    return points;
}

// Per pixel, how much of the line covers it, from the picture and the one without the line.
struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<double> value;
    double at(int x, int y) const { return value[static_cast<std::size_t>(y) * width + x]; }
};

Coverage coverage(const Image& with, const Image& without, const Rgb& line) {
    Coverage c{with.width, with.height, {}};
    for (int y = 0; y < with.height; ++y) {
        for (int x = 0; x < with.width; ++x) {
            const Rgb p = qltest::linearPixel(with, x, y), g = qltest::linearPixel(without, x, y);
            double num = 0.0, den = 0.0;
            for (int i = 0; i < 3; ++i) {
                num += (p[i] - g[i]) * (line[i] - g[i]);
                den += (line[i] - g[i]) * (line[i] - g[i]);
            }
            c.value.push_back(den > 1e-8 ? num / den : 0.0);
        }
    }
    return c;
}

Coverage renderCoverage(const ql3d::Scene3D& scene, const ql3d::RouteData& route,
                        const ql3d::FrameSettings& f, const std::string& name) {
    ql3d::FrameSettings bare = f;
    bare.routeShown = false;
    const Image with = qltest::renderOrThrow(scene, &route, {f}, name);
    const Image without = qltest::renderOrThrow(scene, &route, {bare}, name + "-bare");
    return coverage(with, without, qltest::lineColour(f));
}

// The route's middle on screen as a chain of pixels, sampled every `step` metres; points behind
// the camera break the chain.
struct ScreenPoint {
    double x, y, s;
    bool seen;
};
std::vector<ScreenPoint> screenChain(const ql3d::FrameSettings& f, const ql3d::RouteData& route,
                                     double step) {
    std::vector<ScreenPoint> out;
    for (double s = 0.0; s <= route.length + 1e-9; s += step) {
        ScreenPoint p{0.0, 0.0, s, false};
        p.seen = qltest::routePixel(f, route, s, &p.x, &p.y);
        out.push_back(p);
    }
    return out;
}

double segmentDistance(double px, double py, const ScreenPoint& a, const ScreenPoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    const double t =
        l2 > 0.0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(px - a.x - t * dx, py - a.y - t * dy);
}

// Screen distance of a pixel centre from the chain.
double chainDistance(const std::vector<ScreenPoint>& chain, double px, double py) {
    double best = 1e18;
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        if (!chain[i].seen || !chain[i + 1].seen) continue;
        best = std::min(best, segmentDistance(px, py, chain[i], chain[i + 1]));
    }
    return best;
}

// The asked half width of the line in pixels at a height of `lines` lines.
double halfWidthPx(double routeWidth, int lines) {
    return routeWidth / 1080.0 * lines / 2.0;
}

// ---------------------------------------------------------------------------------------------
// Joins

struct JoinCase {
    const char* name;
    std::vector<Vec3> corners;  // three: two legs
    Vec3 eye;
    Vec3 target;
    double step;       // metres between the route's points
    double fov;        // degrees
    double leastTurn;  // degrees the line must turn on screen at the corner for the case to count
};

// Width across each leg where the other leg is out of reach of the cut, and no pixel of the
// line farther from its middle than the miter limit allows (2.5 half widths, plus a pixel of
// smoothing).
TEST(RenderRouteLine, SharpTurnsOnScreenKeepTheWidthOfBothLegs) {
    constexpr int kW = 480, kH = 270;
    constexpr double kRouteWidth = 30.0;  // 7.5 px at 270 lines
    const double half = halfWidthPx(kRouteWidth, kH);
    const auto scene = qltest::flatScene(60000.0);
    const JoinCase cases[] = {
        // An L of two 800 m legs at right angles, seen from far and low towards the corner: the
        // legs run away from the camera to one side, so the line folds back on screen. As three
        // points, and with a point every 10 m.
        {"l-edge-on",
         {{800, 0, 0}, {0, 0, 0}, {0, -800, 0}},
         {-900, -700, 60},
         {0, 0, 0},
         1e9,
         12,
         160},
        {"l-edge-on-dense",
         {{800, 0, 0}, {0, 0, 0}, {0, -800, 0}},
         {-900, -700, 60},
         {0, 0, 0},
         10,
         12,
         160},
        {"l-edge-on-turned",
         {{0, 800, 0}, {0, 0, 0}, {800, 0, 0}},
         {-700, 900, 45},
         {0, 0, 0},
         1e9,
         12,
         160},
        // A hairpin on the ground, seen from above and from its side, low.
        {"hairpin-above",
         {{0, 0, 0}, {600, 0, 0}, {0, 250, 0}},
         {300, -60, 1600},
         {300, 125, 0},
         1e9,
         40,
         150},
        {"hairpin-side",
         {{0, 0, 0}, {600, 0, 0}, {0, 250, 0}},
         {300, -900, 260},
         {300, 125, 0},
         10,
         40,
         165},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto route = ql3d::RouteData::fromLocal(polyline(c.corners, c.step), {"A", "B"}, {});
        ASSERT_TRUE(route);
        const ql3d::FrameSettings f =
            aimed(lineOnly(kRouteWidth), *scene, *route, kW, kH, c.eye, c.target, 0.2, c.fov);
        const double legOne = ql3d::length(c.corners[1] - c.corners[0]);

        double turn = 0.0, cx = 0.0, cy = 0.0;
        ASSERT_TRUE(qltest::screenTurn(f, *route, legOne, 20.0, &turn));
        ASSERT_TRUE(qltest::routePixel(f, *route, legOne, &cx, &cy));
        ASSERT_GT(turn, c.leastTurn) << "the corner does not fold on screen";

        const Image image =
            qltest::renderOrThrow(*scene, route.get(), {f}, std::string("route-join-") + c.name);
        const auto chain = screenChain(f, *route, 0.5);
        std::vector<ScreenPoint> first, second;
        for (const ScreenPoint& p : chain) (p.s <= legOne ? first : second).push_back(p);

        const double reach = half + 3.0;
        const qltest::Rgb line = qltest::lineColour(f);
        int measured[2] = {0, 0};
        for (const qltest::Place& p : qltest::placesAlong(f, *route, reach)) {
            const bool onFirst = p.s < legOne;
            const auto& other = onFirst ? second : first;
            // The other leg must lie beyond the cut and its background samples.
            if (chainDistance(other, p.x, p.y) < reach + half + 4.0) continue;
            if (std::hypot(p.x - cx, p.y - cy) < 4.0 * half) continue;
            const double w = qltest::widthAt(image, p, reach, line);
            EXPECT_NEAR(w, 2.0 * half, 1.0) << "at (" << p.x << ", " << p.y << "), leg "
                                            << (onFirst ? 1 : 2) << ", " << p.s << " m";
            ++measured[onFirst ? 0 : 1];
        }
        EXPECT_GE(measured[0], 3);
        EXPECT_GE(measured[1], 3);

        ql3d::FrameSettings bare = f;
        bare.routeShown = false;
        const Coverage cover =
            coverage(image,
                     qltest::renderOrThrow(*scene, route.get(), {bare},
                                           std::string("route-join-bare-") + c.name),
                     line);
        double farthest = 0.0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (cover.at(x, y) > 0.25)
                    farthest = std::max(farthest, chainDistance(chain, x + 0.5, y + 0.5));
        EXPECT_LE(farthest, 2.5 * half + 1.0);
    }
}

// The camera turning slowly around the L's corner, a quarter degree a frame, while the turn on
// screen passes the miter limit (133 degrees): the line around the corner changes as smoothly
// as the view, with no tip appearing or vanishing from one frame to the next.
TEST(RenderRouteLine, ACornerChangesSmoothlyAsTheTurnOnScreenPassesTheLimit) {
    constexpr int kW = 480, kH = 270;
    constexpr double kRouteWidth = 30.0;
    const double half = halfWidthPx(kRouteWidth, kH);
    const auto scene = qltest::flatScene(60000.0);
    const auto route =
        ql3d::RouteData::fromLocal({{800, 0, 0}, {0, 0, 0}, {0, -800, 0}}, {"A", "B"}, {});
    ASSERT_TRUE(route);
    double least = 180.0, most = 0.0, previous = -1.0, largestStep = 0.0;
    for (int frame = 0; frame < 40; ++frame) {
        const double bearing = (192.0 + 0.25 * frame) * kDegree;  // of the camera from the corner
        const Vec3 eye{1140.0 * std::sin(bearing), 1140.0 * std::cos(bearing), 300.0};
        const ql3d::FrameSettings f =
            aimed(lineOnly(kRouteWidth), *scene, *route, kW, kH, eye, {0, 0, 0}, 0.2, 12.0);
        double turn = 0.0, cx = 0.0, cy = 0.0;
        ASSERT_TRUE(qltest::screenTurn(f, *route, 800.0, 20.0, &turn));
        ASSERT_TRUE(qltest::routePixel(f, *route, 800.0, &cx, &cy));
        least = std::min(least, turn);
        most = std::max(most, turn);
        const Coverage cover =
            renderCoverage(*scene, *route, f, "route-corner-" + std::to_string(frame));
        // The line's area within six half widths of the corner.
        double area = 0.0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < 6.0 * half)
                    area += std::clamp(cover.at(x, y), 0.0, 1.0);
        if (previous > 0.0)
            largestStep = std::max(largestStep, std::fabs(area - previous) / previous);
        previous = area;
    }
    ASSERT_LT(least, 130.0);
    ASSERT_GT(most, 138.0);
    EXPECT_LT(largestStep, 0.04);
}

// ---------------------------------------------------------------------------------------------
// The near plane

struct NearCase {
    const char* name;
    std::vector<Vec3> corners;
    double step;  // metres between the route's points
    double eyeHeight;
};

// A camera low over a straight route, looking along it: the line reaches the picture's bottom
// row, however far apart its points are, and stays on its own middle (no hook towards the next
// point), as wide as the least width of 0.35 m either side makes it near the camera.
TEST(RenderRouteLine, LongSegmentsReachTheBottomOfThePicture) {
    constexpr int kW = 480, kH = 270;
    constexpr double kRouteWidth = 28.0;
    const auto scene = qltest::flatScene(60000.0);
    const NearCase cases[] = {
        {"dense", {{0, -10050, 0}, {0, 10050, 0}}, 10.0, 3.0},
        {"one-segment", {{0, -10050, 0}, {0, 10050, 0}}, 1e9, 3.0},
        {"two-points-low", {{0, -1000, 0}, {0, 1000, 0}}, 1e9, 1.6},
    };
    for (const NearCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto route = ql3d::RouteData::fromLocal(polyline(c.corners, c.step), {"A", "B"}, {});
        ASSERT_TRUE(route);
        const ql3d::FrameSettings f =
            aimed(lineOnly(kRouteWidth), *scene, *route, kW, kH, {0, 0, c.eyeHeight}, {0, 60, 0});
        const Coverage cover =
            renderCoverage(*scene, *route, f, std::string("route-near-") + c.name);
        // The route runs up the middle column; at the bottom row it is drawn there.
        EXPECT_GT(cover.at(kW / 2, kH - 1), 0.9);
        EXPECT_GT(cover.at(kW / 2 - 1, kH - 1), 0.9);
        // On every row below the horizon, the line covers the middle and nothing farther from
        // it than its half width at that distance and a pixel.
        const double asked = halfWidthPx(kRouteWidth, kH);
        for (int y = kH / 2 + 4; y < kH; ++y) {
            // The ground point the row sees in the middle, 0.9 m over the ground where the line is.
            double yl = 1.0, yh = 20000.0;
            for (int k = 0; k < 80; ++k) {
                const double ym = 0.5 * (yl + yh);
                double px = 0, py = 0;
                qltest::projectToPixel(f, {0.0, ym, 0.9}, &px, &py);
                (py > y + 0.5 ? yl : yh) = ym;
            }
            double px = 0, py = 0, qx = 0, qy = 0;
            qltest::projectToPixel(f, {0.0, yl, 0.9}, &px, &py);
            qltest::projectToPixel(f, {0.35, yl, 0.9}, &qx, &qy);
            const double half = std::max(asked, std::fabs(qx - px));
            EXPECT_GT(cover.at(kW / 2, y), 0.9) << "row " << y;
            for (int x = 0; x < kW; ++x) {
                if (cover.at(x, y) > 0.25) {
                    EXPECT_LE(std::fabs(x + 0.5 - px), half + 1.5)
                        << "row " << y << " column " << x;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Steep ground

// Terrain of 10 m cells, 2 km square around the origin: a valley 30 m deep along x = -250 and a
// ridge 40 m high along x = 250, both running north, and where asked a hill 160 m high at
// (-100, -170), between the camera and the line.
// A square terrain of `points` x `points` grid points `cell` metres apart from (origin,
// origin), its height at each point from `height(column, row)`.
std::shared_ptr<ql3d::Package3D> gridTerrain(
    std::uint32_t points, double origin, double cell,
    const std::function<double(std::uint32_t, std::uint32_t)>& height) {
    auto package = std::make_shared<ql3d::Package3D>();
    ql3d::Terrain& t = package->terrain;
    t.cols = t.rows = static_cast<std::int32_t>(points);
    t.originX = t.originY = origin;
    t.cellX = t.cellY = cell;
    t.flat = false;
    for (std::uint32_t r = 0; r < points; ++r) {
        for (std::uint32_t c = 0; c < points; ++c)
            t.heights.push_back(static_cast<float>(height(c, r)));
    }
    return package;
}

std::shared_ptr<ql3d::Package3D> valleyAndRidge(bool hill) {
    return gridTerrain(201, -1000.0, 10.0, [hill](std::uint32_t c, std::uint32_t r) {
        const double x = -1000.0 + c * 10.0, y = -1000.0 + r * 10.0;
        double h = -30.0 * std::exp(-std::pow((x + 250.0) / 90.0, 2)) +
                   40.0 * std::exp(-std::pow((x - 250.0) / 110.0, 2));
        if (hill)
            h += 160.0 * std::exp(-(std::pow(x + 100.0, 2) + std::pow(y + 170.0, 2)) / 3025.0);
        return h;
    });
}

struct SteepScene {
    std::shared_ptr<const ql3d::Scene3D> scene;
    std::shared_ptr<const ql3d::RouteData> route;
    std::shared_ptr<ql3d::Package3D> package;
};

// The terrain, streets north along the valley floor and across the ridge's west face, and a
// straight route across both, north-east, on the ground.
SteepScene steepScene(bool hill) {
    SteepScene s;
    s.package = valleyAndRidge(hill);
    const ql3d::Terrain& t = s.package->terrain;
    qltest::HandScene hand;
    hand.terrain(t);
    const auto onGround = [&](double x, double y) { return Vec3{x, y, t.heightOnMesh(x, y)}; };
    for (double x : {-250.0, 170.0}) {
        for (double y = -900.0; y < 900.0; y += 10.0)
            hand.road(ql3d::Layer::Streets, onGround(x, y), onGround(x, y + 10.0), 5.0, 0.6f);
    }
    s.scene = [&] {
        auto scene = hand.build();
        scene->package = s.package;
        return scene;
    }();
    std::vector<Vec3> points;
    for (double k = 0.0; k <= 1.0 + 1e-9; k += 1.0 / 400.0) {
        const double x = -700.0 + 1400.0 * k, y = -250.0 + 500.0 * k;
        points.push_back(onGround(x, y));
    }
    s.route = ql3d::RouteData::fromLocal(points, {"A", "B"}, {});
    return s;
}

// Whether the ground (exaggerated e times) stands in front of the route's point at s seen from
// the eye, by more than `margin` metres above the sight line, anywhere short of the last 40 m.
bool hiddenByGround(const ql3d::Terrain& t, const ql3d::FrameSettings& f,
                    const ql3d::RouteData& route, double s, double margin) {
    const Vec3 p = route.drawnAt(s, f.terrainExaggeration) + Vec3{0.0, 0.0, 0.9};
    const Vec3 d = p - f.eye;
    const double l = ql3d::length(d);
    for (double k = 5.0; k < l - 40.0; k += 5.0) {
        const Vec3 q = f.eye + d * (k / l);
        if (f.terrainExaggeration * t.heightOnMesh(q.x, q.y) > q.z + margin) return true;
    }
    return false;
}

struct LineCount {
    int shown = 0;
    int total = 0;
};

// The pixels well inside the line's footprint on screen (a pixel less than its half width from
// its middle, away from its ends), in two sets: where the ground hides it from the camera by
// the CPU's own sight lines, and where nothing stands in front; how many of each are covered
// by more than `least`.
struct SteepCount {
    LineCount visible;
    LineCount hidden;
};
SteepCount countLine(const Coverage& cover, const ql3d::FrameSettings& f, const SteepScene& s,
                     double half, double least) {
    const auto chain = screenChain(f, *s.route, 2.0);
    const std::size_t n = chain.size();
    // Per point of the chain: hidden at all, and hidden with 10 m of ground over the sight line.
    std::vector<bool> hidden(n), deep(n), nearHidden(n), clearlyHidden(n);
    for (std::size_t i = 0; i < n; ++i) {
        hidden[i] = hiddenByGround(s.package->terrain, f, *s.route, chain[i].s, 0.0);
        deep[i] = hiddenByGround(s.package->terrain, f, *s.route, chain[i].s, 10.0);
    }
    for (std::size_t i = 0; i < n; ++i) {
        bool any = false, all = true;
        for (std::size_t k = i > 20 ? i - 20 : 0; k < std::min(n, i + 21); ++k)
            any = any || hidden[k];
        for (std::size_t k = i > 3 ? i - 3 : 0; k < std::min(n, i + 4); ++k) all = all && deep[k];
        nearHidden[i] = any;
        clearlyHidden[i] = all;
    }
    // The nearest segment of the chain to every pixel near the line.
    const std::size_t pixels = static_cast<std::size_t>(cover.width) * cover.height;
    std::vector<double> best(pixels, 1e18);
    std::vector<std::size_t> at(pixels, 0);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (!chain[i].seen || !chain[i + 1].seen) continue;
        const int x0 =
            std::max(0, static_cast<int>(std::min(chain[i].x, chain[i + 1].x) - half - 1));
        const int x1 = std::min(cover.width - 1,
                                static_cast<int>(std::max(chain[i].x, chain[i + 1].x) + half + 1));
        const int y0 =
            std::max(0, static_cast<int>(std::min(chain[i].y, chain[i + 1].y) - half - 1));
        const int y1 = std::min(cover.height - 1,
                                static_cast<int>(std::max(chain[i].y, chain[i + 1].y) + half + 1));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double d = segmentDistance(x + 0.5, y + 0.5, chain[i], chain[i + 1]);
                const std::size_t k = static_cast<std::size_t>(y) * cover.width + x;
                if (d < best[k]) {
                    best[k] = d;
                    at[k] = i;
                }
            }
        }
    }
    SteepCount out;
    for (std::size_t k = 0; k < pixels; ++k) {
        if (best[k] > half - 1.0 || at[k] < 5 || at[k] + 6 > n) continue;
        LineCount* count =
            clearlyHidden[at[k]] ? &out.hidden : (nearHidden[at[k]] ? nullptr : &out.visible);
        if (!count) continue;
        ++count->total;
        if (cover.value[k] > least) ++count->shown;
    }
    return out;
}

ql3d::FrameSettings steepFrame(const SteepScene& s, double exaggeration, bool xray) {
    ql3d::UserParams u = lineOnly(14.0);  // 7 px at 540 lines
    u.terrainExaggeration = exaggeration;
    u.routeXray = xray;
    const double pitch = 36.0 * kDegree, distance = 1900.0;
    const Vec3 target{0.0, 0.0, 0.0};
    const Vec3 eye = target + Vec3{0.0, -std::cos(pitch), std::sin(pitch)} * distance;
    ql3d::FrameSettings f = aimed(u, *s.scene, *s.route, 960, 540, eye, target, 1.0);
    f.terrainExaggeration = exaggeration;
    return f;
}

// Nothing in front: the terrain the line lies on and the streets it crosses hide none of it.
TEST(RenderRouteLine, SteepGroundUnderTheLineHidesNoneOfIt) {
    const SteepScene s = steepScene(false);
    ASSERT_TRUE(s.route);
    const struct {
        double exaggeration;
        double least;  // share of the line's pixels that must show
    } cases[] = {{1.0, 0.99}, {5.0, 0.95}, {10.0, 0.90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exaggeration);
        const ql3d::FrameSettings f = steepFrame(s, c.exaggeration, false);
        const Coverage cover =
            renderCoverage(*s.scene, *s.route, f,
                           "route-steep-" + std::to_string(static_cast<int>(c.exaggeration)));
        const SteepCount n = countLine(cover, f, s, halfWidthPx(14.0, 540), 0.5);
        ASSERT_GT(n.visible.total, 1500);
        EXPECT_GE(n.visible.shown, c.least * n.visible.total)
            << n.visible.shown << " of " << n.visible.total << " pixels shown";
    }
}

// A hill between the camera and the line still hides it, and with x-ray shows it faint there.
TEST(RenderRouteLine, AHillInFrontStillHidesTheLine) {
    const SteepScene s = steepScene(true);
    ASSERT_TRUE(s.route);
    for (double e : {1.0, 5.0}) {
        SCOPED_TRACE(e);
        const ql3d::FrameSettings f = steepFrame(s, e, false);
        const std::string name = "route-hill-" + std::to_string(static_cast<int>(e));
        const Coverage cover = renderCoverage(*s.scene, *s.route, f, name);
        const SteepCount n = countLine(cover, f, s, halfWidthPx(14.0, 540), 0.1);
        ASSERT_GT(n.hidden.total, 100) << "the hill hides too little of the line";
        EXPECT_EQ(n.hidden.shown, 0) << "of " << n.hidden.total << " hidden pixels";
        EXPECT_GE(n.visible.shown, 0.95 * n.visible.total)
            << n.visible.shown << " of " << n.visible.total;

        const ql3d::FrameSettings x = steepFrame(s, e, true);
        const Coverage faint = renderCoverage(*s.scene, *s.route, x, name + "-xray");
        const SteepCount m = countLine(faint, x, s, halfWidthPx(14.0, 540), 0.2);
        const SteepCount full = countLine(faint, x, s, halfWidthPx(14.0, 540), 0.6);
        EXPECT_GE(m.hidden.shown, 0.95 * m.hidden.total) << "x-ray: faint line behind the hill";
        EXPECT_EQ(full.hidden.shown, 0) << "x-ray: the hidden part is faint";
    }
}

// ---------------------------------------------------------------------------------------------
// The hidden part

// Whether the sight line from the eye to p passes through the box x0..x1, y0..y1, 0..top.
bool behindBox(const Vec3& eye, const Vec3& p, double x0, double y0, double x1, double y1,
               double top) {
    double enter = 0.0, leave = 1.0;
    const double from[3] = {eye.x, eye.y, eye.z}, to[3] = {p.x, p.y, p.z};
    const double lo[3] = {x0, y0, 0.0}, hi[3] = {x1, y1, top};
    for (int k = 0; k < 3; ++k) {
        const double d = to[k] - from[k];
        if (std::fabs(d) < 1e-12) {
            if (from[k] < lo[k] || from[k] > hi[k]) return false;
            continue;
        }
        const double a = (lo[k] - from[k]) / d, b = (hi[k] - from[k]) / d;
        enter = std::max(enter, std::min(a, b));
        leave = std::min(leave, std::max(a, b));
    }
    return enter < leave;
}

struct FaintCase {
    const char* name;
    int quality;    // 0 preview (2 samples), 1 final (4 samples)
    int subframes;  // identical sub-frames, averaged
};

// A zig-zag with a point every 2 m lies behind a wall 40 m high and is seen from 6 m above the
// ground, so that its short segments, their joins and its sharp turns overlap each other on
// screen many times over. Every pixel inside the line's footprint (its own projection, the
// smoothed rim and the ends left out) shows the hidden part as one layer of 0.4 of the line's
// colour over the wall: no overlap blends it twice and no pixel of it is left out, with either
// sample count and with sub-frames.
TEST(RenderRouteLine, TheHiddenPartIsOneEvenLayer) {
    constexpr int kW = 960, kH = 540;
    constexpr double kRouteWidth = 30.0;  // 7.5 px half width at 540 lines
    constexpr double kFaint = 0.4;
    const double half = halfWidthPx(kRouteWidth, kH);
    qltest::HandScene hand;
    hand.ground(3000.0);
    hand.building(-150.0, 10.0, 150.0, 20.0, 40.0, 0.0f);
    const auto scene = hand.build();
    const std::vector<Vec3> corners = {{-40, 90, 0}, {30, 110, 0},  {-30, 130, 0},
                                       {35, 150, 0}, {-25, 170, 0}, {30, 190, 0}};
    const auto route = ql3d::RouteData::fromLocal(polyline(corners, 2.0), {"A", "B"}, {});
    ASSERT_TRUE(route);
    const Vec3 eye{0.0, -30.0, 24.0}, target{0.0, 140.0, 0.0};
    for (const Vec3& p : route->points)
        ASSERT_TRUE(behindBox(eye, p + Vec3{0.0, 0.0, 0.9}, -150.0, 10.0, 150.0, 20.0, 40.0))
            << "the wall does not hide (" << p.x << ", " << p.y << ")";

    const FaintCase cases[] = {{"preview", 0, 1}, {"final", 1, 1}, {"subframes", 0, 3}};
    for (const FaintCase& c : cases) {
        SCOPED_TRACE(c.name);
        ql3d::UserParams u = lineOnly(kRouteWidth);
        u.routeXray = true;
        u.quality = c.quality;
        const ql3d::FrameSettings f = aimed(u, *scene, *route, kW, kH, eye, target);
        ASSERT_EQ(f.vignetteStrength, 0.0);
        // Every corner folds on screen.
        double along = 0.0;
        for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
            along += ql3d::length(corners[i] - corners[i - 1]);
            double turn = 0.0;
            ASSERT_TRUE(qltest::screenTurn(f, *route, along, 4.0, &turn));
            EXPECT_GT(turn, 150.0) << "corner " << i;
        }
        ql3d::FrameSettings bare = f;
        bare.routeShown = false;
        const std::string name = std::string("route-faint-") + c.name;
        const Image with = qltest::renderOrThrow(
            *scene, route.get(), std::vector<ql3d::FrameSettings>(c.subframes, f), name);
        const Image without = qltest::renderOrThrow(
            *scene, route.get(), std::vector<ql3d::FrameSettings>(c.subframes, bare),
            name + "-bare");
        const Coverage cover = coverage(with, without, qltest::lineColour(f));

        const auto chain = screenChain(f, *route, 0.5);
        ASSERT_TRUE(chain.front().seen && chain.back().seen);
        int inside = 0, twice = 0, missing = 0;
        double least = 1.0, most = 0.0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                // Inside by more than the smoothed rim, and away from the ends, which are cut
                // square where the footprint is round.
                if (chainDistance(chain, px, py) > half - 1.5) continue;
                if (std::hypot(px - chain.front().x, py - chain.front().y) < half + 1.0 ||
                    std::hypot(px - chain.back().x, py - chain.back().y) < half + 1.0)
                    continue;
                ++inside;
                const double v = cover.at(x, y);
                least = std::min(least, v);
                most = std::max(most, v);
                if (v > kFaint + 0.03) ++twice;
                if (v < kFaint - 0.03) ++missing;
            }
        }
        ASSERT_GT(inside, 3000);
        EXPECT_EQ(twice, 0) << "of " << inside << " pixels show more than one layer, up to "
                            << most;
        EXPECT_EQ(missing, 0) << "of " << inside << " pixels show less than one layer, down to "
                              << least;
    }
}

// Terrain of 5 m cells, 800 m square around the origin, its heights scattered between 0 and
// `amplitude` metres by a fixed hash of each grid point: the slope under the route changes at
// every cell, as on measured heights.
std::shared_ptr<ql3d::Package3D> unevenGround(double amplitude) {
    return gridTerrain(161, -400.0, 5.0, [amplitude](std::uint32_t c, std::uint32_t r) {
        const std::uint32_t hash = ((r * 73856093u) ^ (c * 19349663u)) * 2654435761u;
        return amplitude * (hash >> 8) / 16777216.0;
    });
}

// Whether the point lies inside the convex quadrilateral q (corners in order around it).
bool insideConvex(const std::array<std::array<double, 2>, 4>& q, double x, double y) {
    int positive = 0, negative = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& a = q[i];
        const auto& b = q[(i + 1) % 4];
        const double cross = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
        (cross > 0.0 ? positive : negative) += 1;
    }
    return positive == 4 || negative == 4;
}

struct WallCase {
    const char* name;
    double amplitude;  // of the uneven ground, metres
    double step;       // metres between the route's points
    double wallSouth;  // the wall's south face; it is 10 m deep
};

// A straight route with a point every half metre or metre over uneven ground, seen under about
// 5 degrees across a wall 80 m and more in front of it: each segment is a pixel or two long on
// screen, and the ground under its two ends differs. The wall hides all of the route, so every
// pixel the wall covers (its south face's outline on screen) shows at most the faint hidden
// part, one layer of 0.4 of the line's colour: no solid line and no white casing.
TEST(RenderRouteLine, AWallHidesTheSolidLineOverUnevenGround) {
    constexpr int kW = 960, kH = 540;
    constexpr double kFaint = 0.4;
    constexpr double kWallHeight = 40.0;
    const WallCase cases[] = {
        {"half-metre-points", 1.0, 0.5, 110.0},
        {"metre-points", 3.0, 1.0, 110.0},
        {"rough-ground", 3.0, 0.5, 100.0},
    };
    const Vec3 eye{0.0, -80.0, 25.0}, target{0.0, 200.0, 0.0};
    for (const WallCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto package = unevenGround(c.amplitude);
        const ql3d::Terrain& t = package->terrain;
        qltest::HandScene hand;
        hand.terrain(t);
        hand.building(-300.0, c.wallSouth, 300.0, c.wallSouth + 10.0, kWallHeight, 0.0f);
        const auto scene = [&] {
            auto built = hand.build();
            built->package = package;
            return built;
        }();
        std::vector<Vec3> points;
        for (double x = -150.0; x <= 150.0 + 1e-9; x += c.step)
            points.push_back({x, 200.0, t.heightOnMesh(x, 200.0)});
        const auto route = ql3d::RouteData::fromLocal(points, {"A", "B"}, {});
        ASSERT_TRUE(route);
        for (const Vec3& p : route->points)
            ASSERT_TRUE(behindBox(eye, p + Vec3{0.0, 0.0, 0.9}, -300.0, c.wallSouth, 300.0,
                                  c.wallSouth + 10.0, kWallHeight))
                << "the wall does not hide (" << p.x << ", " << p.y << ")";

        ql3d::UserParams u = lineOnly(40.0);
        u.routeCasing = true;
        u.routeXray = true;
        const ql3d::FrameSettings f = aimed(u, *scene, *route, kW, kH, eye, target, 1.0);
        ql3d::FrameSettings bare = f;
        bare.routeShown = false;
        const std::string name = std::string("route-wall-") + c.name;
        const Image with = qltest::renderOrThrow(*scene, route.get(), {f}, name);
        const Image without = qltest::renderOrThrow(*scene, route.get(), {bare}, name + "-bare");
        const Rgb line = qltest::lineColour(f);

        // The eye stands between the wall's ends and below its top: its south face is its
        // outline on screen.
        std::array<std::array<double, 2>, 4> outline{};
        const Vec3 corners[4] = {{-300.0, c.wallSouth, 0.0},
                                 {300.0, c.wallSouth, 0.0},
                                 {300.0, c.wallSouth, kWallHeight},
                                 {-300.0, c.wallSouth, kWallHeight}};
        for (std::size_t i = 0; i < 4; ++i)
            ASSERT_TRUE(qltest::projectToPixel(f, corners[i], &outline[i][0], &outline[i][1]));
        int covered = 0, faint = 0, shown = 0;
        std::string first;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                if (!insideConvex(outline, x, y) || !insideConvex(outline, x + 1.0, y) ||
                    !insideConvex(outline, x, y + 1.0) || !insideConvex(outline, x + 1.0, y + 1.0))
                    continue;
                ++covered;
                // How much of the line's colour the pixel holds over its background, and how far
                // it strays from that blend (white casing does).
                const Rgb p = qltest::linearPixel(with, x, y),
                          g = qltest::linearPixel(without, x, y);
                double num = 0.0, den = 0.0;
                for (int i = 0; i < 3; ++i) {
                    num += (p[i] - g[i]) * (line[i] - g[i]);
                    den += (line[i] - g[i]) * (line[i] - g[i]);
                }
                const double a = den > 1e-8 ? num / den : 0.0;
                double stray = 0.0;
                for (int i = 0; i < 3; ++i)
                    stray = std::max(stray, std::fabs(p[i] - g[i] - a * (line[i] - g[i])));
                if (a > kFaint - 0.03) ++faint;
                if (a > kFaint + 0.03 || stray > 0.02) {
                    if (++shown == 1)
                        first = "(" + std::to_string(x) + ", " + std::to_string(y) +
                                "): " + std::to_string(a) + " of the line, " +
                                std::to_string(stray) + " off it";
                }
            }
        }
        ASSERT_GT(covered, kW * kH / 4);
        ASSERT_GT(faint, 10000) << "too little of the hidden part behind the wall";
        EXPECT_EQ(shown, 0) << "of " << covered << " pixels behind the wall show more than the "
                            << "faint line, first at " << first;
    }
}

}  // namespace
