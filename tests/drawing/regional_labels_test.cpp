#include "ql/regional_labels.hpp"

#include "gfx/pixels.hpp"
#include "gfx/test_fonts.hpp"
#include "labels/label_fade.hpp"
#include "labels/label_writer.hpp"
#include "map_fixture.hpp"
#include "qltest/fnv1a.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using drawtest::line;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

qltest::QldFeature place(const char* name, double lon, double lat, double rank = 1.0) {
    qltest::QldFeature f(name, {});
    f.box = qltest::QldBox{lon, lat, lon, lat};
    f.anchor = ql::Point{lon, lat};
    f.rank = rank;
    f.featureClass = "town";
    return f;
}

const gfx::FontFace& dejaVu() {
    static const gfx::FontFace face = [] {
        gfx::FontFace f;
        EXPECT_TRUE(f.load(gfxtest::kDejaVuSans));
        return f;
    }();
    return face;
}

ql::RegionalLabelStyle labelStyle() {
    ql::RegionalLabelStyle style;
    style.size = 2.0;
    style.placeColor = {0.0, 0.0, 0.0, 1.0};
    style.roadNameColor = {0.2, 0.2, 0.2, 1.0};
    style.haloColor = {1.0, 1.0, 1.0, 1.0};
    return style;
}

// 0.01 degree is 400 pixels; s is 0.5, so places are 17 and road names 12.5 pixels high.
const ql::View kView = drawtest::flatView(800, 540, 40000.0, 10.01, 50.005);

struct Written {
    gfx::Image image;
    int count = -1;
};

Written label(const drawtest::Layers& layers, const ql::RegionalLabelStyle& style = labelStyle(),
              const gfx::FontFace& face = dejaVu()) {
    const ql::RegionalMap map = drawtest::makeMap(10.0, 50.0, 10.02, 50.01, layers);
    Written w;
    w.image = drawtest::blankImage(kView.width, kView.height);
    gfx::Context ctx(w.image);
    ql::drawRegionalLabels(ctx, map, ql::Projector(kView), kView, style, face, &w.count);
    return w;
}

double pixelX(double lon) {
    return (lon - 10.01) * 40000.0 + 400.0;
}

struct FadeCase {
    const char* placeClass;
    float minZoom;
    float maxZoom;
    double z;
    double fade;
};

class TileLabelFade : public ::testing::TestWithParam<FadeCase> {};

TEST_P(TileLabelFade, FadesInAndOut) {
    const FadeCase& c = GetParam();
    ql::CountryRecord record;
    record.minZoom = c.minZoom;
    record.maxZoom = c.maxZoom;
    EXPECT_NEAR(ql::drawing::tileLabelFade(record, c.z, ql::drawing::placeMinZoom(c.placeClass)),
                c.fade, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Table, TileLabelFade,
                         ::testing::Values(FadeCase{"village", 0.0f, 0.0f, 9.65, 0.0},
                                           FadeCase{"village", 0.0f, 0.0f, 9.95, 0.5},
                                           FadeCase{"village", 0.0f, 0.0f, 10.25, 1.0},
                                           FadeCase{"city", 13.0f, 0.0f, 12.65, 0.0},
                                           FadeCase{"city", 13.0f, 0.0f, 13.25, 1.0},
                                           FadeCase{"city", 13.0f, 14.0f, 14.35, 0.0},
                                           FadeCase{"city", 13.0f, 14.0f, 14.05, 0.5},
                                           FadeCase{"city", std::numeric_limits<float>::quiet_NaN(),
                                                    99.0f, 20.0, 1.0},
                                           FadeCase{"country", 0.0f, 0.0f, 0.25, 1.0},
                                           FadeCase{"isolated_dwelling", 0.0f, 0.0f, 13.95, 0.5},
                                           FadeCase{"castle", 0.0f, 0.0f, 10.95, 0.5}));

TEST(RegionalLabels, EachNameOnceAndNoRoadWithAPlaceName) {
    drawtest::Layers layers;
    layers.places = {place("Mitte", 10.005, 50.005, 2.0), place("Mitte", 10.015, 50.005, 1.0)};
    layers.roads.push_back(line("Mitte", {{10.001, 50.002}, {10.019, 50.002}}, "residential"));
    const Written w = label(layers);
    EXPECT_EQ(w.count, 1);
    const gfxtest::Ink ink = gfxtest::inkOf(w.image);
    ASSERT_FALSE(ink.empty());
    // The higher ranked one, left of the middle.
    EXPECT_LT(ink.x1, 400);
}

TEST(RegionalLabels, EdgesAndReservedBoxesKeepLabelsAway) {
    drawtest::Layers layers;
    layers.places = {place("Rand", 10.0002, 50.005), place("Frei", 10.01, 50.005)};
    EXPECT_EQ(label(layers).count, 1);  // "Rand" lies 8 pixels from the left edge
    ql::RegionalLabelStyle style = labelStyle();
    // Touching the box of "Frei" from the right; an invalid box beside it changes nothing.
    const double freeHalf = 0.5 * gfx::measureText(
                                      [] {
                                          gfx::Font f;
                                          f.create(dejaVu(), 17.0);
                                          return f;
                                      }(),
                                      "Frei");
    style.reservedBoxes = {{400.0 + freeHalf + 2.5, 0.0, 800.0, 540.0}, {kNaN, 0.0, 1.0, 1.0}};
    EXPECT_EQ(label(layers, style).count, 0);
    style.reservedBoxes[0].minX += 0.01;
    EXPECT_EQ(label(layers, style).count, 1);
}

TEST(RegionalLabels, InvalidStyleOrEmptyFaceWritesNothing) {
    drawtest::Layers layers;
    layers.places = {place("Frei", 10.01, 50.005)};
    ql::RegionalLabelStyle style = labelStyle();
    style.opacity = 0.0;
    EXPECT_EQ(label(layers, style).count, 0);
    style = labelStyle();
    style.size = kNaN;
    EXPECT_EQ(label(layers, style).count, 0);
    const Written none = label(layers, labelStyle(), gfx::FontFace());
    EXPECT_EQ(none.count, 0);
    EXPECT_TRUE(gfxtest::inkOf(none.image).empty());
    style = labelStyle();
    style.opacity = 2.0;
    EXPECT_EQ(gfxtest::maxDifference(label(layers, style).image, label(layers).image), 0u);
}

TEST(RegionalLabels, NaNRankSortsLast) {
    drawtest::Layers layers;
    // Overlapping anchors: only the first in label order is written.
    layers.places = {place("Ohne", 10.01, 50.005, kNaN), place("Mit", 10.01, 50.005, 1.0),
                     place("Auch", 10.01, 50.005, kNaN)};
    drawtest::Layers only;
    only.places = {place("Mit", 10.01, 50.005, 1.0)};
    const Written w = label(layers);
    EXPECT_EQ(w.count, 1);
    EXPECT_EQ(gfxtest::maxDifference(w.image, label(only).image), 0u);
}

TEST(RegionalLabels, RoadNameOnTheLongestStretchOfAllItsRecords) {
    drawtest::Layers layers;
    layers.roads = {line("Lange Strasse", {{10.002, 50.008}, {10.006, 50.008}}, "residential"),
                    line("Lange Strasse", {{10.002, 50.003}, {10.018, 50.003}}, "residential")};
    const Written w = label(layers);
    EXPECT_EQ(w.count, 1);
    const gfxtest::Ink ink = gfxtest::inkOf(w.image);
    const double y = (50.005 - 50.003) * 40000.0 + 270.0;
    EXPECT_LT(std::fabs(0.5 * (ink.y0 + ink.y1) - y), 8.0);
    EXPECT_LT(std::fabs(0.5 * (ink.x0 + ink.x1) - pixelX(10.01)), 8.0);

    // Too short for its text plus 10 pixels: no label.
    drawtest::Layers shortRoad;
    shortRoad.roads = {line("Lange Strasse", {{10.01, 50.003}, {10.0101, 50.003}}, "residential")};
    EXPECT_EQ(label(shortRoad).count, 0);
}

TEST(RegionalLabels, RoadNamesReadLeftToRightAndUpright) {
    const auto single = [](std::vector<ql::Point> points) {
        drawtest::Layers layers;
        layers.roads = {line("Ring", std::move(points), "tertiary")};
        return label(layers);
    };
    const Written east = single({{10.004, 50.005}, {10.016, 50.005}});
    const Written west = single({{10.016, 50.005}, {10.004, 50.005}});
    EXPECT_EQ(east.count, 1);
    EXPECT_EQ(gfxtest::maxDifference(east.image, west.image), 0u);
    // A hairpin: the long leg carries the name, the same as that leg alone.
    const Written hairpin =
        single({{10.004, 50.005}, {10.016, 50.005}, {10.016, 50.0049}, {10.012, 50.0049}});
    EXPECT_EQ(gfxtest::maxDifference(hairpin.image, east.image), 0u);
    // Northwards on screen: the ink stands upright along the road.
    const Written north = single({{10.01, 50.001}, {10.01, 50.009}});
    const gfxtest::Ink ink = gfxtest::inkOf(north.image);
    EXPECT_EQ(north.count, 1);
    EXPECT_GT(ink.y1 - ink.y0, 2 * (ink.x1 - ink.x0));
}

// A point of the map plane or of the raster, in pixels.
struct Xy {
    double x = 0.0;
    double y = 0.0;
};

// A road laid out in the flat, unrotated map plane of a view: pixels from the anchor, x east,
// y south. It passes the point `through` heading `heading` degrees (0 east, 90 south) and turns
// by `bend` radians per pixel, `reach` pixels both ways.
struct PlaneRoad {
    Xy through;
    double heading;
    double bend;
    double reach;
};

// A 1280 x 720 view.
ql::View view1280(uint32_t projection, double lon, double lat, double zoom, double rotation,
                  double tiltX, double tiltY, double offsetX, double offsetY) {
    ql::View v;
    v.projection = projection;
    v.centerLon = lon;
    v.centerLat = lat;
    v.zoom = zoom;
    v.rotation = rotation;
    v.tiltX = tiltX;
    v.tiltY = tiltY;
    v.offsetX = offsetX;
    v.offsetY = offsetY;
    v.width = 1280;
    v.height = 720;
    return v;
}

struct TiltedRoadCase {
    const char* what;
    ql::View view;
    PlaneRoad road;
};

void PrintTo(const TiltedRoadCase& c, std::ostream* os) {
    *os << c.what;
}

constexpr double kRad = std::numbers::pi / 180.0;

double mercatorY(double lat) {
    return std::log(std::tan(0.25 * std::numbers::pi + 0.5 * lat * kRad)) / kRad;
}

// Points of the road every 20 pixels of the map plane.
std::vector<Xy> planePoints(const PlaneRoad& road) {
    std::vector<Xy> points;
    const double a = road.heading * kRad;
    for (double u = -road.reach; u <= road.reach; u += 20.0) {
        if (road.bend == 0.0) {
            points.push_back({road.through.x + u * std::cos(a), road.through.y + u * std::sin(a)});
        } else {
            const double b = a + road.bend * u;
            points.push_back({road.through.x + (std::sin(b) - std::sin(a)) / road.bend,
                              road.through.y - (std::cos(b) - std::cos(a)) / road.bend});
        }
    }
    return points;
}

// The geographic point at a map-plane offset of the view: the inverse of the flat projections.
ql::Point geographic(const ql::View& v, Xy plane) {
    const double ppd = v.zoom * v.width / 360.0;
    const double lon = v.centerLon + plane.x / ppd;
    if (v.projection == 0) return {lon, v.centerLat - plane.y / ppd};
    const double y = (mercatorY(v.centerLat) - plane.y / ppd) * kRad;
    return {lon, (2.0 * std::atan(std::exp(y)) - 0.5 * std::numbers::pi) / kRad};
}

// Where the raster shows a map-plane offset: turned by the rotation, tilted back about the
// horizontal and then the vertical axis (65 degrees a unit), seen in perspective from 1.6 raster
// heights, never nearer than 0.15 of that, moved to the anchor.
Xy onRaster(const ql::View& v, Xy plane) {
    const double r = v.rotation * kRad;
    const double x = plane.x * std::cos(r) - plane.y * std::sin(r);
    const double y = plane.x * std::sin(r) + plane.y * std::cos(r);
    const double t1 = v.tiltX * 65.0 * kRad;
    const double t2 = v.tiltY * 65.0 * kRad;
    const double y1 = y * std::cos(t1);
    const double z1 = -y * std::sin(t1);
    const double x2 = x * std::cos(t2) - z1 * std::sin(t2);
    const double z2 = x * std::sin(t2) + z1 * std::cos(t2);
    const double d = 1.6 * v.height;
    const double scale = d / std::max(d + z2, 0.15 * d);
    return {x2 * scale + v.width * (0.5 + v.offsetX), y1 * scale + v.height * (0.5 + v.offsetY)};
}

double distanceToPolyline(Xy p, const std::vector<Xy>& line) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Xy a = line[i - 1];
        const double dx = line[i].x - a.x;
        const double dy = line[i].y - a.y;
        const double t = std::clamp(
            ((p.x - a.x) * dx + (p.y - a.y) * dy) / std::max(dx * dx + dy * dy, 1e-12), 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return best;
}

struct PlacedName {
    int count = -1;
    Xy centre;
    double distance = 0.0;  // from the road as the raster shows it
};

PlacedName placeName(const TiltedRoadCase& c) {
    const ql::View& v = c.view;
    std::vector<ql::Point> points;
    std::vector<Xy> shown;
    ql::Point lo{1e9, 1e9};
    ql::Point hi{-1e9, -1e9};
    for (const Xy& q : planePoints(c.road)) {
        const ql::Point g = geographic(v, q);
        points.push_back(g);
        shown.push_back(onRaster(v, q));
        lo = {std::min(lo.lon, g.lon), std::min(lo.lat, g.lat)};
        hi = {std::max(hi.lon, g.lon), std::max(hi.lat, g.lat)};
    }
    drawtest::Layers layers;
    layers.roads = {line("Kastanienallee", points, "primary")};
    const ql::RegionalMap map = drawtest::makeMap(lo.lon, lo.lat, hi.lon, hi.lat, layers);
    gfx::Image image = drawtest::blankImage(v.width, v.height);
    gfx::Context ctx(image);
    int count = -1;
    ql::drawRegionalLabels(ctx, map, ql::Projector(v), v, labelStyle(), dejaVu(), &count);
    PlacedName placed;
    placed.count = count;
    const gfxtest::Ink ink = gfxtest::inkOf(image);
    placed.centre = {0.5 * (ink.x0 + ink.x1), 0.5 * (ink.y0 + ink.y1)};
    placed.distance = distanceToPolyline(placed.centre, shown);
    return placed;
}

class RoadNameOnItsRoad : public ::testing::TestWithParam<TiltedRoadCase> {};

// Most of each road lies off the raster, where the tilt's depth floor bends a straight road and
// a gentle curve drifts far from any chord of it: the name still sits on the road as drawn.
TEST_P(RoadNameOnItsRoad, NameCentreLiesOnTheProjectedRoad) {
    const PlacedName placed = placeName(GetParam());
    ASSERT_EQ(placed.count, 1);
    // Size 2 at s = 720 / 1080: the text is 16.7 pixels high.
    EXPECT_LT(placed.distance, 0.5 * 2.0 * 12.5 * 720.0 / 1080.0)
        << "centre " << placed.centre.x << ", " << placed.centre.y;
}

// The first view leans so that the depth floor bends a straight road by a few degrees just off
// the raster's lower left.
const ql::View kLeaning =
    view1280(1, 1.02277241, 82.9884545, 6492.48, -19.7928, 0.6663, 0.510232, -0.081647, 0.117426);
const ql::View kTurnedPlate = view1280(0, 9.99, 53.55, 12000.0, 40.0, 0.8, 0.0, 0.1, 0.15);
const ql::View kBothTilts = view1280(1, 9.99, 53.55, 12000.0, 130.0, 0.4, -0.6, -0.1, 0.05);
const ql::View kUntilted = view1280(1, 9.99, 53.55, 12000.0, 0.0, 0.0, 0.0, 0.0, 0.0);

INSTANTIATE_TEST_SUITE_P(
    Table, RoadNameOnItsRoad,
    ::testing::Values(
        TiltedRoadCase{"MercatorStraight", kLeaning, {{0.0, -400.0}, 20.0, 0.0, 40000.0}},
        TiltedRoadCase{"MercatorCurve", kLeaning, {{0.0, 0.0}, 40.0, 1.0 / 8000.0, 3000.0}},
        TiltedRoadCase{"PlateStraight", kTurnedPlate, {{0.0, -400.0}, 120.0, 0.0, 40000.0}},
        TiltedRoadCase{"PlateCurve", kTurnedPlate, {{0.0, -400.0}, 0.0, 1.0 / 8000.0, 3000.0}},
        TiltedRoadCase{"BothTiltsStraight", kBothTilts, {{0.0, -400.0}, 0.0, 0.0, 40000.0}},
        TiltedRoadCase{"BothTiltsCurve", kBothTilts, {{0.0, 0.0}, 40.0, 1.0 / 8000.0, 3000.0}},
        TiltedRoadCase{"UntiltedCurve", kUntilted, {{0.0, 0.0}, 20.0, 1.0 / 8000.0, 3000.0}}),
    [](const ::testing::TestParamInfo<TiltedRoadCase>& info) { return info.param.what; });

TEST(RegionalLabels, RightToLeftAndComplexScriptsAreWritten) {
    drawtest::Layers layers;
    layers.places = {place("תל אביב", 10.005, 50.005), place("मुंबई", 10.015, 50.005)};
    gfx::FontFace lohit;
    ASSERT_TRUE(lohit.load(gfxtest::kLohitDevanagari));
    EXPECT_EQ(label(layers).count, 2);
    EXPECT_EQ(label(layers, labelStyle(), lohit).count, 2);
}

// Latin names, which the face covers, are written exactly as before fallback fonts existed: the
// hash was taken from the image of that code.
TEST(RegionalLabels, LatinNamesAreWrittenAsBefore) {
    drawtest::Layers layers;
    layers.places = {place("Köln-Deutz", 10.005, 50.005), place("İstanbul", 10.015, 50.005)};
    layers.roads = {line("Łódzka Straße", {{10.002, 50.003}, {10.018, 50.003}}, "primary")};
    const Written w = label(layers);
    ASSERT_EQ(w.count, 3);
    qltest::Fnv1a hash;
    for (std::uint32_t pixel : w.image.pixels()) hash.add32(pixel);
    EXPECT_EQ(hash.value, 0xB8E7CD0402A4D62Du) << std::hex << hash.value;
}

// Names in a script the face lacks are written with an installed face that has it: two
// different names make two different pictures, where .notdef boxes would make one.
TEST(RegionalLabels, NamesTheFaceLacksAreWrittenWithAFallbackFace) {
    const auto single = [](const char* name) {
        drawtest::Layers layers;
        layers.places = {place(name, 10.01, 50.005)};
        return label(layers);
    };
    const Written beijing = single("北京");
    const Written shanghai = single("上海");
    EXPECT_EQ(beijing.count, 1);
    EXPECT_EQ(shanghai.count, 1);
    EXPECT_GT(gfxtest::maxDifference(beijing.image, shanghai.image), 128u);
}

TEST(LabelWriter, RefusesNonFiniteBoxes) {
    gfx::Image image = drawtest::blankImage(200, 100);
    gfx::Context ctx(image);
    gfx::Font font;
    ASSERT_TRUE(font.create(dejaVu(), 12.0));
    ql::drawing::LabelWriter writer(ctx, drawtest::flatView(200, 100, 1.0, 0.0, 0.0), 0.1, 1.0,
                                    {1.0, 1.0, 1.0, 1.0});
    const ql::Rgba black{0.0, 0.0, 0.0, 1.0};
    EXPECT_FALSE(writer.write(font, "Nirgends", kNaN, 50.0, 0.0, 40.0, 12.0, black, 1.0));
    EXPECT_FALSE(writer.write(font, "Nirgends", 100.0, 50.0, kNaN, 40.0, 12.0, black, 1.0));
    EXPECT_FALSE(writer.write(font, "Nirgends", 100.0, 50.0, 0.0, INFINITY, 12.0, black, 1.0));
    EXPECT_TRUE(gfxtest::inkOf(image).empty());
    EXPECT_TRUE(writer.write(font, "Hier", 100.0, 50.0, 0.0, 30.0, 12.0, black, 1.0));
    EXPECT_FALSE(gfxtest::inkOf(image).empty());
}

TEST(RegionalLabels, ThreadsSharingOneFaceWriteAsSequentialCalls) {
    drawtest::Layers layers;
    layers.places = {place("Mitte", 10.005, 50.005), place("Ost", 10.015, 50.005)};
    layers.roads = {line("Allee", {{10.002, 50.003}, {10.018, 50.003}}, "primary")};
    const Written sequential = label(layers);
    Written a;
    Written b;
    std::thread ta([&] { a = label(layers); });
    std::thread tb([&] { b = label(layers); });
    ta.join();
    tb.join();
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(gfxtest::maxDifference(a.image, sequential.image), 0u);
    EXPECT_EQ(gfxtest::maxDifference(b.image, sequential.image), 0u);
}

}  // namespace
