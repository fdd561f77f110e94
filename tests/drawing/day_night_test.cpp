#include "ql/day_night.hpp"

#include "gfx/pixels.hpp"
#include "map_fixture.hpp"
#include "ql/sun.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using drawtest::alpha;

constexpr double kRad = std::numbers::pi / 180.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

ql::MapStyle night(double twilight = 0.0) {
    ql::MapStyle style;
    style.dayNight = true;
    style.year = 2024;
    style.month = 6;
    style.day = 21;
    style.hour = 9.5;
    style.nightOpacity = 1.0;
    style.twilight = twilight;
    style.nightColor = {0.0, 0.0, 0.2, 1.0};
    return style;
}

gfx::Image shade(const ql::View& view, const ql::MapStyle& style) {
    gfx::Image image = drawtest::blankImage(view.width, view.height);
    gfx::Context ctx(image);
    ql::drawDayNight(ctx, ql::Projector(view), view, style);
    return image;
}

// The shading over a light map colour, left as a PNG in the build folder for a person to look at.
void keepPicture(const std::string& name, const ql::View& view, const ql::MapStyle& style) {
    gfx::Image image = drawtest::blankImage(view.width, view.height);
    gfx::Context ctx(image);
    ctx.setFillColor(gfx::Rgba32(236, 232, 224));
    ctx.fillAll();
    ql::drawDayNight(ctx, ql::Projector(view), view, style);
    std::filesystem::create_directories(QLDRAW_NIGHT_IMAGE_DIR);
    ASSERT_TRUE(image.writePng(std::string(QLDRAW_NIGHT_IMAGE_DIR) + "/" + name + ".png"));
}

ql::View world(uint32_t projection) {
    ql::View v;
    v.projection = projection;
    v.width = 720;
    v.height = 360;
    return v;
}

// The sun's elevation in degrees at a place.
double elevation(const ql::MapStyle& style, double lon, double lat) {
    const ql::Point sun = ql::subsolarPoint(style.year, style.month, style.day, style.hour);
    const double c =
        std::sin(lat * kRad) * std::sin(sun.lat * kRad) +
        std::cos(lat * kRad) * std::cos(sun.lat * kRad) * std::cos((lon - sun.lon) * kRad);
    return std::asin(std::clamp(c, -1.0, 1.0)) / kRad;
}

struct ViewCase {
    const char* name;
    ql::View view;
};

void PrintTo(const ViewCase& c, std::ostream* os) {
    *os << c.name;
}

ql::View tilted(uint32_t projection, double zoom, double rotation, double tiltX, double lon,
                double lat) {
    ql::View v;
    v.projection = projection;
    v.width = 480;
    v.height = 360;
    v.zoom = zoom;
    v.rotation = rotation;
    v.tiltX = tiltX;
    v.centerLon = lon;
    v.centerLat = lat;
    return v;
}

class HardEdge : public ::testing::TestWithParam<ViewCase> {};

// Seeded places: night below -1 degree of sun elevation, untouched above +1.
TEST_P(HardEdge, DarkensExactlyWhereTheSunIsDown) {
    const ql::View view = GetParam().view;
    const ql::MapStyle style = night();
    const gfx::Image image = shade(view, style);
    const ql::Projector projector(view);
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> lonDist(-180.0, 180.0);
    std::uniform_real_distribution<double> latDist(-80.0, 80.0);
    int checked = 0;
    for (int n = 0; n < 3000; ++n) {
        const double lon = lonDist(random);
        const double lat = latDist(random);
        const double el = elevation(style, lon, lat);
        if (std::fabs(el) < 1.0) continue;
        double x = 0.0, y = 0.0;
        if (!projector.project(lon, lat, x, y)) continue;
        if (view.projection == 2) {
            // Away from the rim, where a degree shrinks below a pixel.
            const double lc = view.centerLon * kRad, pc = view.centerLat * kRad;
            const double cosC = std::sin(pc) * std::sin(lat * kRad) +
                                std::cos(pc) * std::cos(lat * kRad) * std::cos(lon * kRad - lc);
            if (cosC < 0.3) continue;
        }
        if (x < 1 || y < 1 || x > view.width - 2 || y > view.height - 2) continue;
        const unsigned a = alpha(image.pixel(static_cast<int>(x), static_cast<int>(y)));
        EXPECT_EQ(a, el < 0.0 ? 255u : 0u) << lon << ", " << lat << " at " << x << ", " << y;
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Views, HardEdge,
    ::testing::Values(ViewCase{"plate", world(0)}, ViewCase{"mercator", world(1)},
                      ViewCase{"rotated", tilted(0, 1.5, 30.0, 0.0, 20.0, 10.0)},
                      ViewCase{"tilted", tilted(1, 2.0, -20.0, 0.5, -60.0, 30.0)},
                      ViewCase{"globe", tilted(2, 1.0, 0.0, 0.0, -40.0, 20.0)},
                      ViewCase{"tiltedGlobe", tilted(2, 1.0, 20.0, 0.5, -60.0, 35.0)}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// The place a pixel of a flat view shows, or nothing where a tilted view shows no ground.
std::optional<ql::Point> groundAt(const ql::Projector& p, double x, double y) {
    const ql::View& view = p.view;
    double a = 0.0;
    double b = 0.0;
    if (!p.unplace(x, y, a, b)) return std::nullopt;
    const double lon = view.centerLon + a / p.pixelsPerDegree;
    if (view.projection == 1) {
        const double mercY = p.centerMercY - b / p.pixelsPerDegree;
        return ql::Point{lon,
                         (2.0 * std::atan(std::exp(mercY * kRad)) - 0.5 * std::numbers::pi) / kRad};
    }
    return ql::Point{lon, view.centerLat - b / p.pixelsPerDegree};
}

ql::View moved(uint32_t projection, double zoom, double lon, double lat, double offsetX,
               double offsetY, double rotation, double tiltX = 0.0, double tiltY = 0.0) {
    ql::View v = tilted(projection, zoom, rotation, tiltX, lon, lat);
    v.width = 640;
    v.tiltY = tiltY;
    v.offsetX = offsetX;
    v.offsetY = offsetY;
    return v;
}

ql::MapStyle nightAt(int month, int day, double hour) {
    ql::MapStyle style = night();
    style.month = month;
    style.day = day;
    style.hour = hour;
    return style;
}

struct WholeCase {
    const char* name;
    ql::View view;
    ql::MapStyle style = night();
    bool someDay = true;  // the view shows ground where the sun is up
};

void PrintTo(const WholeCase& c, std::ostream* os) {
    *os << c.name;
}

// What the ground around a pixel's centre shows, sampled every `reach` / 2 pixels out to
// `reach` on each side. Near a tilted view's horizon a pixel covers a wide stretch of ground, at
// last many turns of the earth, so there the centre alone says little. The sun's elevation
// changes by at most a degree per degree of ground: where every sample's elevation has one sign
// and exceeds the ground between neighbouring samples, the sun is on that side all around.
struct Around {
    bool ground = false;  // some of it shows ground
    bool sky = false;     // some of it shows none
    bool down = false;    // the sun is down at the first sample showing ground
    double margin = 0.0;  // smallest |elevation|, 0 if the sun is not on the same side all over
    double step = 0.0;    // widest |longitude| + |latitude| difference of neighbouring samples
    double maxLat = 0.0;  // largest |latitude|
};

Around around(const ql::Projector& projector, const ql::MapStyle& style, int x, int y,
              double reach) {
    const int n = reach > 0.0 ? 5 : 1;
    std::vector<std::optional<ql::Point>> places;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const double dx = n == 1 ? 0.0 : reach * (i - 2) / 2.0;
            const double dy = n == 1 ? 0.0 : reach * (j - 2) / 2.0;
            places.push_back(groundAt(projector, x + 0.5 + dx, y + 0.5 + dy));
        }
    }
    Around r;
    for (int k = 0; k < n * n; ++k) {
        const std::optional<ql::Point>& place = places[static_cast<std::size_t>(k)];
        if (!place) {
            r.sky = true;
            continue;
        }
        const double el = elevation(style, place->lon, place->lat);
        if (!r.ground) {
            r.down = el < 0.0;
            r.margin = std::fabs(el);
        }
        r.ground = true;
        r.margin = (el < 0.0) == r.down ? std::min(r.margin, std::fabs(el)) : 0.0;
        r.maxLat = std::max(r.maxLat, std::fabs(place->lat));
        for (const int neighbour : {k % n > 0 ? k - 1 : -1, k >= n ? k - n : -1}) {
            if (neighbour < 0) continue;
            const std::optional<ql::Point>& other = places[static_cast<std::size_t>(neighbour)];
            if (!other) continue;
            r.step = std::max(
                r.step, std::fabs(place->lon - other->lon) + std::fabs(place->lat - other->lat));
        }
    }
    return r;
}

class WholeRaster : public ::testing::TestWithParam<WholeCase> {};

// Every pixel of a view whose anchor is moved, turned, tilted or which shows the earth several
// times over is night exactly where the sun is down at the place it shows, up to every edge and
// up to the horizon; above the horizon nothing is shaded.
TEST_P(WholeRaster, NightCoversEveryPixelWhereTheSunIsDown) {
    const ql::View view = GetParam().view;
    const ql::MapStyle& style = GetParam().style;
    const gfx::Image image = shade(view, style);
    keepPicture(GetParam().name, view, style);
    // A tilted view's terminator, sampled ever more coarsely far out, may stray up to about a
    // pixel from the true one.
    const ql::Projector projector(view);
    const double reach = projector.perspective ? 1.5 : 0.0;
    int nightPixels = 0;
    int dayPixels = 0;
    for (int y = 2; y < view.height - 2; y += 2) {
        for (int x = 2; x < view.width - 2; x += 2) {
            const Around ground = around(projector, style, x, y, reach);
            const unsigned a = alpha(image.pixel(x, y));
            if (!ground.ground) {
                ASSERT_EQ(a, 0u) << "sky pixel " << x << ", " << y;
                continue;
            }
            if (ground.sky || ground.maxLat > 80.0 || ground.margin < 1.5 + ground.step) continue;
            const std::optional<ql::Point> place = groundAt(projector, x + 0.5, y + 0.5);
            ASSERT_EQ(a, ground.down ? 255u : 0u)
                << "pixel " << x << ", " << y << " shows " << place->lon << ", " << place->lat;
            ++(ground.down ? nightPixels : dayPixels);
        }
    }
    EXPECT_GT(nightPixels, 1000);
    if (GetParam().someDay && (view.zoom < 1.0 || projector.perspective)) {
        EXPECT_GT(dayPixels, 1000);
    }
}

// Hamburg at city zoom, 320 x 240, tilted: on December 21st at 22:00 UT the sun stands far below
// its horizon in every pixel.
ql::View hamburg(uint32_t projection, double rotation, double tiltX, double offsetX,
                 double offsetY) {
    ql::View v = moved(projection, 15000.0, 9.99, 53.55, offsetX, offsetY, rotation, tiltX);
    v.width = 320;
    v.height = 240;
    return v;
}

// A tilted view whose anchor lies on the terminator: at the equator it runs 90 degrees from
// the subsolar meridian.
ql::View acrossTheTerminator(uint32_t projection, const ql::MapStyle& style, double zoom) {
    const ql::Point sun = ql::subsolarPoint(style.year, style.month, style.day, style.hour);
    ql::View v = moved(projection, zoom, sun.lon + 90.0, 0.0, 0.1, 0.2, 40.0, 0.8);
    v.width = 320;
    v.height = 240;
    return v;
}

// The night of June 21st, 9:30 UT lies around 142 degrees west; the sun stands at 37.5 east.
// On March 20th at noon the night spans about 90 degrees east to 90 west across the
// antimeridian.
INSTANTIATE_TEST_SUITE_P(
    Views, WholeRaster,
    ::testing::Values(
        WholeCase{"mercatorMovedLeft", moved(1, 8.0, -150.0, 0.0, -0.45, 0.0, 0.0)},
        WholeCase{"plateMovedLeft", moved(0, 1.0, -120.0, 0.0, -0.4, 0.0, 0.0)},
        WholeCase{"plateMovedRight", moved(0, 1.0, -160.0, 10.0, 0.4, 0.2, 0.0)},
        WholeCase{"mercatorMovedAndTurned", moved(1, 3.0, -95.0, 52.0, 0.35, -0.3, 35.0)},
        WholeCase{"lowZoom", moved(0, 0.3, 0.0, 0.0, 0.0, 0.0, 0.0)},
        WholeCase{"lowZoomMoved", moved(1, 0.25, 60.0, 0.0, -0.3, 0.0, 10.0)},
        WholeCase{"plateTiltedTurnedMoved", moved(0, 6.0, 85.0, 5.0, 0.3, 0.5, 45.0, 1.0),
                  nightAt(3, 20, 12.0)},
        WholeCase{"mercatorTiltedTurnedMoved", moved(1, 6.0, 85.0, 5.0, 0.3, 0.5, 45.0, 1.0),
                  nightAt(3, 20, 12.0)},
        WholeCase{"plateEastTowardsTheViewer", moved(0, 4.0, -60.0, 10.0, 0.1, 0.45, 90.0, 0.9),
                  nightAt(3, 20, 12.0)},
        WholeCase{"mercatorTiltedBothWays",
                  moved(1, 3.0, -150.0, 20.0, -0.2, 0.3, -30.0, 0.4, 0.7)},
        WholeCase{"plateTiltedLowZoom", moved(0, 0.5, 30.0, -10.0, 0.0, 0.2, 20.0, 0.6)},
        WholeCase{"mercatorLowerPartRecedes", moved(1, 2.0, 120.0, -20.0, 0.0, -0.45, 110.0, -0.9),
                  nightAt(3, 20, 12.0)},
        WholeCase{"mercatorCityTilted", hamburg(1, 0.0, 0.5, 0.0, 0.0), nightAt(12, 21, 22.0),
                  false},
        WholeCase{"plateCityTilted", hamburg(0, 0.0, 0.5, 0.0, 0.0), nightAt(12, 21, 22.0), false},
        WholeCase{"mercatorCityTurnedMoved", hamburg(1, 40.0, 0.8, 0.2, 0.3), nightAt(12, 21, 22.0),
                  false},
        WholeCase{"plateCityTurnedMoved", hamburg(0, 40.0, 0.8, 0.2, 0.3), nightAt(12, 21, 22.0),
                  false},
        WholeCase{"plateTerminatorTiltedZoom20", acrossTheTerminator(0, nightAt(3, 20, 12.0), 20.0),
                  nightAt(3, 20, 12.0)}),
    [](const ::testing::TestParamInfo<WholeCase>& info) { return std::string(info.param.name); });

ql::View globeAt(double lon, double lat) {
    return tilted(2, 1.0, 0.0, 0.0, lon, lat);
}

// The place a pixel of the globe shows, or nothing off the globe: the orthographic projection
// about the view's centre run backwards.
std::optional<ql::Point> globeGroundAt(const ql::Projector& p, double x, double y) {
    const ql::View& view = p.view;
    double a = 0.0;
    double b = 0.0;
    if (!p.unplace(x, y, a, b)) return std::nullopt;
    const double east = a / p.globeRadius;
    const double north = -b / p.globeRadius;
    const double r2 = east * east + north * north;
    if (!(r2 < 1.0)) return std::nullopt;
    const double up = std::sqrt(1.0 - r2);
    const double lc = view.centerLon * kRad;
    const double pc = view.centerLat * kRad;
    const double px = up * std::cos(pc) * std::cos(lc) - east * std::sin(lc) -
                      north * std::sin(pc) * std::cos(lc);
    const double py = up * std::cos(pc) * std::sin(lc) + east * std::cos(lc) -
                      north * std::sin(pc) * std::sin(lc);
    const double pz = up * std::sin(pc) + north * std::cos(pc);
    return ql::Point{std::atan2(py, px) / kRad, std::asin(std::clamp(pz, -1.0, 1.0)) / kRad};
}

// How many of the 12 twilight bands lie over ground where the sun stands `depth` degrees down:
// band i covers depths beyond t (1 - i / 11), the last one the whole night.
int bandsOver(double depth, double twilight) {
    int n = 0;
    for (int i = 0; i < 12; ++i) {
        if (depth > twilight * (1.0 - i / 11.0)) ++n;
    }
    return n;
}

struct TwilightCase {
    const char* name;
    ql::View view;
    ql::MapStyle style;
    bool someDay = true;   // the view shows ground where the sun is up
    bool someDeep = true;  // and where it stands deeper than the twilight
    double margin = 0.05;  // degrees of the sun's depth
};

// The latitude at which a flat map ends: the poles, or Web Mercator's limit.
double mapEdge(const ql::View& view) {
    return view.projection == 1 ? 85.0511287798 : 90.0;
}

void PrintTo(const TwilightCase& c, std::ostream* os) {
    *os << c.name;
}

class Twilight : public ::testing::TestWithParam<TwilightCase> {};

// The twilight's shading starts where the sun sets and deepens evenly with the sun's depth below
// the horizon, each of the 12 bands adding a twelfth of the night alpha, to the full alpha
// where the sun stands `twilight` degrees down. Each pixel's alpha is compared with the bands
// over the depths of the ground within a pixel of it, widened by a small margin, up to the poles
// and Web Mercator's edge.
TEST_P(Twilight, ShadingFollowsTheSunsDepth) {
    const TwilightCase& c = GetParam();
    const gfx::Image image = shade(c.view, c.style);
    keepPicture(c.name, c.view, c.style);
    const ql::Projector projector(c.view);
    const bool globe = c.view.projection == 2;
    const double t = c.style.twilight;
    int day = 0;
    int ramp = 0;
    int deep = 0;
    // Beyond a flat map's edge there is no ground to shade.
    const double edge = globe ? 90.0 : mapEdge(c.view);
    for (int y = 1; y < c.view.height - 1; y += 2) {
        for (int x = 1; x < c.view.width - 1; x += 2) {
            double lo = 1e9;
            double hi = -1e9;
            bool whole = true;
            for (const double dy : {0.0, 0.5, 1.0}) {
                for (const double dx : {0.0, 0.5, 1.0}) {
                    const std::optional<ql::Point> place =
                        globe ? globeGroundAt(projector, x + dx, y + dy)
                              : groundAt(projector, x + dx, y + dy);
                    if (!place || std::fabs(place->lat) > edge) {
                        whole = false;
                        continue;
                    }
                    const double depth = -elevation(c.style, place->lon, place->lat);
                    lo = std::min(lo, depth);
                    hi = std::max(hi, depth);
                }
            }
            const unsigned a = alpha(image.pixel(x, y));
            if (!whole || hi - lo > 2.0) continue;
            const int fewest = bandsOver(lo - c.margin, t);
            const int most = bandsOver(hi + c.margin, t);
            if (most == 0) {
                ASSERT_EQ(a, 0u) << "sun up at " << x << ", " << y << ", depth " << hi;
                ++day;
            } else if (fewest == 12) {
                ASSERT_EQ(a, 255u) << "deep night at " << x << ", " << y << ", depth " << lo;
                ++deep;
            } else {
                ASSERT_GE(a + 2, 255u * fewest / 12) << x << ", " << y << ", depth " << lo;
                ASSERT_LE(a, 255u * most / 12 + 2) << x << ", " << y << ", depth " << hi;
                ++ramp;
            }
        }
    }
    if (c.someDay) {
        EXPECT_GT(day, 200);
    }
    EXPECT_GT(ramp, 200);
    if (c.someDeep) {
        EXPECT_GT(deep, 200);
    }
}

ql::MapStyle twilightAt(int month, int day, double hour, double twilight) {
    ql::MapStyle style = nightAt(month, day, hour);
    style.twilight = twilight;
    return style;
}

// A view centred `away` degrees beyond the terminator on the equator, on the night side.
ql::View pastSunset(uint32_t projection, const ql::MapStyle& style, double zoom, double away,
                    double rotation, double tiltX) {
    const ql::Point sun = ql::subsolarPoint(style.year, style.month, style.day, style.hour);
    ql::View v = moved(projection, zoom, sun.lon + 90.0 + away, 0.0, -0.1, 0.1, rotation, tiltX);
    if (projection == 2) v.width = 480;
    return v;
}

// A tilted city view at the western end of the oval where the sun stands 18 * 6 / 11 degrees
// down: at the equinox that end lies on the equator, 90 degrees less that depth west of the
// antisolar point.
ql::View ovalEnd(const ql::MapStyle& style) {
    const ql::Point sun = ql::subsolarPoint(style.year, style.month, style.day, style.hour);
    return moved(0, 1000.0, sun.lon + 90.0 + 18.0 * 6.0 / 11.0, 0.0, 0.1, 0.2, 30.0, 0.6);
}

// The June solstice puts the southern winter's twilight bands around the south pole; a twilight
// wider than the declination and the equinox make ovals of them around the antisolar point.
const ql::MapStyle kJune = twilightAt(6, 21, 9.5, 18.0);
const ql::MapStyle kJuneWide = twilightAt(6, 21, 9.5, 36.0);
const ql::MapStyle kMarch = twilightAt(3, 20, 12.0, 18.0);
// On May 1st at 3:18 UT the sun stands 15.2 degrees north and 129.8 east: the band where it
// stands 24 * 7 / 11 = 15.27 degrees down is an oval around the antisolar point (15.2 south,
// 50.2 west) that passes within 0.07 degrees of the south pole, the one 24 * 8 / 11 degrees
// down within 2.3 degrees. On November 3rd the sun stands 15.2 degrees south and 126.4 east.
const ql::MapStyle kMay = twilightAt(5, 1, 3.3, 24.0);
const ql::MapStyle kNovember = twilightAt(11, 3, 3.3, 24.0);

// A 640 x 400 flat view of the ground around a pole.
ql::View nearPole(uint32_t projection, double zoom, double lon, double lat) {
    ql::View v = moved(projection, zoom, lon, lat, 0.0, 0.0, 0.0);
    v.height = 400;
    return v;
}

// The latitude on the meridian lon, nearest to the night's pole, where the sun stands `depth`
// degrees down; found by halving between the pole and 40 degrees from it.
double bandEdge(const ql::MapStyle& style, double lon, double depth) {
    const ql::Point sun = ql::subsolarPoint(style.year, style.month, style.day, style.hour);
    const double pole = sun.lat > 0.0 ? -90.0 : 90.0;
    double deep = pole - (pole > 0.0 ? 40.0 : -40.0);  // assumed deeper than depth
    double shallow = pole;
    for (int n = 0; n < 60; ++n) {
        const double middle = 0.5 * (deep + shallow);
        (-elevation(style, lon, middle) > depth ? deep : shallow) = middle;
    }
    return 0.5 * (deep + shallow);
}

// A flat view at Web Mercator's edge, centred where the band 24 * 8 / 11 degrees down crosses
// the meridian lon.
ql::View mercatorEdge(const ql::MapStyle& style, double zoom, double lon) {
    return nearPole(1, zoom, lon, bandEdge(style, lon, 24.0 * 8.0 / 11.0));
}

INSTANTIATE_TEST_SUITE_P(
    Views, Twilight,
    ::testing::Values(
        TwilightCase{"twilightJunePlate", world(0), kJune},
        TwilightCase{"twilightJuneWideMercator", world(1), kJuneWide},
        TwilightCase{"twilightMarchPlate", world(0), kMarch},
        TwilightCase{"twilightJuneWideLowZoom", moved(0, 0.3, 20.0, 0.0, 0.1, 0.0, 10.0),
                     kJuneWide},
        TwilightCase{"twilightJunePlateTilted", pastSunset(0, kJune, 2.5, 5.0, 30.0, 0.6), kJune},
        TwilightCase{"twilightMarchMercatorTilted", pastSunset(1, kMarch, 3.0, 8.0, -20.0, 0.7),
                     kMarch},
        TwilightCase{"twilightJuneWidePlateTilted", pastSunset(0, kJuneWide, 1.5, 20.0, 10.0, 0.5),
                     kJuneWide},
        TwilightCase{"twilightJuneGlobe", pastSunset(2, kJune, 1.0, 10.0, 0.0, 0.0), kJune},
        TwilightCase{"twilightJuneGlobeAntisolar", globeAt(37.5 - 180.0, -23.4), kJune, false},
        TwilightCase{"twilightMarchCityTiltedAtAnOvalsEnd", ovalEnd(kMarch), kMarch, false, false,
                     0.002},
        TwilightCase{"twilightMarchGlobeTilted", pastSunset(2, kMarch, 1.0, 10.0, 20.0, 0.5),
                     kMarch},
        TwilightCase{"twilightSouthPolePlateZoom400", nearPole(0, 400.0, 15.0, -89.75), kMay, false,
                     false},
        TwilightCase{"twilightSouthPolePlateZoom20", nearPole(0, 20.0, 15.0, -84.0), kMay, false,
                     false},
        TwilightCase{"twilightNorthPolePlateZoom400", nearPole(0, 400.0, -120.0, 89.75), kNovember,
                     false, false},
        TwilightCase{"twilightNorthPolePlateZoom20", nearPole(0, 20.0, -120.0, 84.0), kNovember,
                     false, false},
        TwilightCase{"twilightSouthEdgeMercatorZoom400", mercatorEdge(kMay, 400.0, 15.0), kMay,
                     false, false},
        TwilightCase{"twilightSouthEdgeMercatorZoom20", nearPole(1, 20.0, 5.0, -85.0), kMay, false,
                     false},
        TwilightCase{"twilightNorthEdgeMercatorZoom400", mercatorEdge(kNovember, 400.0, -120.0),
                     kNovember, false, false},
        TwilightCase{"twilightNorthEdgeMercatorZoom20", nearPole(1, 20.0, -110.0, 85.0), kNovember,
                     false, false}),
    [](const ::testing::TestParamInfo<TwilightCase>& info) {
        return std::string(info.param.name);
    });

TEST(DayNight, AntisolarGlobeIsDarkWholeAndSubsolarGlobeStaysLit) {
    const ql::MapStyle style = night();
    const ql::Point sun = ql::subsolarPoint(style.year, style.month, style.day, style.hour);
    const gfx::Image dark = shade(globeAt(sun.lon + 180.0, -sun.lat), style);
    EXPECT_EQ(alpha(dark.pixel(240, 180)), 255u);
    EXPECT_EQ(alpha(dark.pixel(240 + 158, 180)), 255u);  // radius 162
    EXPECT_EQ(alpha(dark.pixel(240 + 166, 180)), 0u);
    const gfx::Image lit = shade(globeAt(sun.lon, sun.lat), style);
    EXPECT_EQ(gfxtest::inkOf(lit).count, 0);
}

TEST(DayNight, OpacityColourAlphaAndBands) {
    ql::MapStyle strong = night();
    strong.nightOpacity = 3.0;  // as 1
    const ql::View view = world(0);
    const ql::Point sun = ql::subsolarPoint(2024, 6, 21, 9.5);
    double x = 0.0, y = 0.0;
    ql::Projector(view).project(ql::Projector::unwrapLon(sun.lon + 180.0, 0.0), -40.0, x, y);
    const gfx::Image one = shade(view, strong);
    EXPECT_EQ(one.pixel(static_cast<int>(x), static_cast<int>(y)), 0xFF000033u);

    ql::MapStyle clear = night();
    clear.nightColor.a = 0.0;
    EXPECT_EQ(gfxtest::inkOf(shade(view, clear)).count, 0);
    ql::MapStyle off = night();
    off.nightOpacity = 0.0;
    EXPECT_EQ(gfxtest::inkOf(shade(view, off)).count, 0);
    ql::MapStyle noTime = night();
    noTime.hour = kNaN;
    EXPECT_EQ(gfxtest::inkOf(shade(view, noTime)).count, 0);

    // A NaN twilight is a hard edge.
    ql::MapStyle nanTwilight = night(kNaN);
    EXPECT_EQ(gfxtest::maxDifference(shade(view, nanTwilight), one), 0u);
}

// The deep night, under every band, gets the whole night alpha whatever the twilight's width;
// the twilight in between is a ramp from the day to that alpha.
TEST(DayNight, DeepNightGetsTheFullAlphaForEveryTwilight) {
    const ql::View view = world(0);
    const ql::Point sun = ql::subsolarPoint(2024, 6, 21, 9.5);
    const ql::Projector projector(view);
    double x = 0.0, y = 0.0;
    projector.project(ql::Projector::unwrapLon(sun.lon + 180.0, 0.0), -40.0, x, y);
    for (const double opacity : {0.3, 0.6, 1.0}) {
        for (const double twilight : {0.0, 0.5, 0.6, 2.0, 6.0, 20.0}) {
            ql::MapStyle style = night(twilight);
            style.nightOpacity = opacity;
            const gfx::Image image = shade(view, style);
            const double deep = alpha(image.pixel(static_cast<int>(x), static_cast<int>(y)));
            EXPECT_NEAR(deep, 255.0 * opacity, 1.0) << opacity << " " << twilight;
        }
    }

    // Along the midnight meridian the twilight of 20 degrees climbs from the day to the full
    // night alpha in many steps, never back.
    ql::MapStyle style = night(20.0);
    style.nightOpacity = 0.6;
    const gfx::Image image = shade(view, style);
    keepPicture("twilight20", view, style);
    const double midnight = ql::Projector::unwrapLon(sun.lon + 180.0, 0.0);
    unsigned previous = 0;
    std::set<unsigned> levels;
    for (double lat = 89.0; lat >= 0.0; lat -= 0.25) {
        projector.project(midnight, lat, x, y);
        const unsigned a = alpha(image.pixel(static_cast<int>(x), static_cast<int>(y)));
        EXPECT_GE(a, previous) << lat;
        previous = a;
        levels.insert(a);
    }
    EXPECT_EQ(*levels.begin(), 0u);
    EXPECT_NEAR(*levels.rbegin(), 153.0, 1.0);
    EXPECT_GE(levels.size(), 10u);
}

TEST(DayNight, EquinoxAndWideViewsStayFinite) {
    ql::MapStyle equinox = night();
    equinox.month = 3;
    equinox.day = 20;
    ql::View wide = world(0);
    wide.zoom = 0.2;  // more than 900 degrees in view
    const gfx::Image image = shade(wide, equinox);
    // The terminator spans every longitude the raster shows: noon and midnight at each copy.
    const ql::Point sun = ql::subsolarPoint(2024, 3, 20, 9.5);
    const ql::Projector p(wide);
    for (double offset : {-360.0, -180.0, 0.0, 180.0, 360.0}) {
        double x = 0.0, y = 0.0;
        p.project(sun.lon + offset, 0.0, x, y);
        const unsigned expected = offset == 0.0 || std::fabs(offset) == 360.0 ? 0u : 255u;
        EXPECT_EQ(alpha(image.pixel(static_cast<int>(x), static_cast<int>(y))), expected) << offset;
    }
}

// Views that show the earth smaller than a pixel, or nowhere, leave at most a few pixels of
// night and no non-finite number reaches the canvas.
TEST(DayNight, DegenerateViewsShadeAtMostAPixel) {
    // A twilight of 36 degrees makes ovals of the deeper bands, one per copy of the earth.
    for (const double twilight : {6.0, 36.0}) {
        for (const double zoom : {0.0, 1e-300, kNaN}) {
            ql::View view = world(1);
            view.zoom = zoom;
            view.offsetX = zoom == 0.0 ? 1e300 : 0.3;
            EXPECT_LE(gfxtest::inkOf(shade(view, night(twilight))).count, 4) << zoom;
        }
    }
}

}  // namespace
