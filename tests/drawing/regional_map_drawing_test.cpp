/*
 * Tests for drawRegionalMap and the helpers it builds on: colour packing, the road paint table,
 * the detail metrics, and whole-map drawing in classic, studio, tile and globe setups. Each
 * drawing test builds a small in-memory map with the drawtest fixture and draws it through `draw`
 * onto a fresh image. It then checks the returned record count and single pixels, whose positions
 * follow from the view's pixels per degree. Most tests use threeAreas with regionView and
 * plainStyle, so every layer lands on known pixels in a colour of its own.
 */
#include "ql/regional_map_drawing.hpp"

#include "map/detail_metrics.hpp"
#include "map/map_geometry.hpp"
#include "map/road_paint.hpp"
#include "map_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using drawtest::alpha;
using drawtest::area;
using drawtest::blue;
using drawtest::green;
using drawtest::line;
using drawtest::red;

// Non-finite inputs for colours, detail levels and record boxes.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Opaque, easily told apart.
ql::RegionalStyle plainStyle(bool studio) {
    // Each layer colour is opaque and differs in at least one channel, so a probed pixel
    // identifies its layer exactly.
    ql::RegionalStyle style;
    style.roadColor = {1.0, 1.0, 0.0, 1.0};
    style.waterColor = {0.0, 0.0, 1.0, 1.0};
    style.parkColor = {0.0, 1.0, 0.0, 1.0};
    style.buildingColor = {1.0, 0.0, 0.0, 1.0};
    style.outlineColor = {0.0, 0.0, 0.0, 1.0};
    style.landColor = {0.5, 0.5, 0.5, 1.0};
    style.builtUpColor = {0.8, 0.7, 0.6, 1.0};
    style.farmColor = {0.7, 0.8, 0.5, 1.0};
    style.widthScale = 30.0;
    style.studio = studio;
    return style;
}

// The region spans a 200 × 100 raster exactly: 10000 pixels per degree.
ql::RegionalMap threeAreas() {
    // At 10000 pixels per degree around 10.01, 50.005, x = (lon - 10.01) * 10000 + 100 and y =
    // (50.005 - lat) * 10000 + 50. That puts the park at x 10..60, the water at x 140..190, the
    // house at x 80..120 and y 40..60, and the road on row 5.
    drawtest::Layers layers;
    layers.parks.push_back(area("Park", 10.001, 50.001, 10.006, 50.009));
    layers.water.push_back(area("See", 10.014, 50.001, 10.019, 50.009));
    layers.buildings.push_back(area("Haus", 10.008, 50.004, 10.012, 50.006));
    layers.roads.push_back(line("Weg", {{10.0005, 50.0095}, {10.0195, 50.0095}}, "primary"));
    return drawtest::makeMap(10.0, 50.0, 10.02, 50.01, layers);
}

// The pixels per degree grow with the height while the width stays 200. At height 100 the region's
// 0.02 degrees span exactly the 200 columns.
ql::View regionView(int height = 100) {
    return drawtest::flatView(200, height, 10000.0 * height / 100.0, 10.01, 50.005);
}

struct Drawn {
    gfx::Image image;
    int count = -1;
};

// The count starts at -1, so a test can tell whether drawRegionalMap wrote it. The unloaded case
// expects it to be set to 0.
Drawn draw(const ql::RegionalMap& map, const ql::View& view, const ql::RegionalStyle& style) {
    Drawn d;
    d.image = drawtest::blankImage(view.width, view.height);
    gfx::Context ctx(d.image);
    const ql::Projector projector(view);
    ql::drawRegionalMap(ctx, map, projector, view, style, &d.count);
    return d;
}

// The colour, a factor that scales its alpha, and the packed ARGB value expected from toRgba32.
struct ColourCase {
    ql::Rgba color;
    double factor;
    std::uint32_t expected;
};

class ColourConversion : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourConversion, ClampsRoundsAndScalesAlpha) {
    EXPECT_EQ(ql::toRgba32(GetParam().color, GetParam().factor).value, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ColourConversion,
                         ::testing::Values(ColourCase{{1.0, 0.5, 0.0, 1.0}, 1.0, 0xFFFF8000u},
                                           ColourCase{{kNaN, -kInf, kInf, kNaN}, 1.0, 0x000000FFu},
                                           ColourCase{{-0.5, 2.0, 0.2, 1.0}, 0.5, 0x8000FF33u},
                                           ColourCase{{0.0, 0.0, 0.0, 1.0}, kNaN, 0x00000000u},
                                           ColourCase{{0.0, 0.0, 0.0, 0.5}, 3.0, 0xFF000000u}));

// q is the detail level passed to roadPaint. Rank -1 marks a class the table does not know, which
// gets zero width and alpha.
struct PaintCase {
    const char* roadClass;
    bool named;
    double q;
    int rank;
    double width;  // s 1, factor 1
    double alpha;
};

class RoadPaintTable : public ::testing::TestWithParam<PaintCase> {};

TEST_P(RoadPaintTable, RankWidthAndFade) {
    const PaintCase& c = GetParam();
    const ql::drawing::RoadPaint paint =
        ql::drawing::roadPaint(c.roadClass, c.named, c.q, 1.0, 1.0);
    EXPECT_EQ(paint.rank, c.rank);
    EXPECT_NEAR(paint.width, c.width, 1e-12);
    EXPECT_NEAR(paint.alpha, c.alpha, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Table, RoadPaintTable,
                         ::testing::Values(PaintCase{"motorway", false, 0.025, 6, 4.5, 1.0},
                                           PaintCase{"primary_link", false, 0.5, 5, 5.5, 1.0},
                                           PaintCase{"_link", false, 1.0, -1, 0.0, 0.0},
                                           PaintCase{"busway", false, 1.0, -1, 0.0, 0.0},
                                           PaintCase{"footway", true, 0.55, 0, 0.65, 0.0},
                                           PaintCase{"footway", true, 0.95, 0, 0.95, 0.5},
                                           PaintCase{"footway", true, 1.35, 0, 1.35, 1.0},
                                           PaintCase{"footway", false, 1.325, 0, 1.325, 0.5},
                                           PaintCase{"bridleway", false, 1.8, 0, 1.4, 1.0},
                                           PaintCase{"steps", true, 1.45, 0, 1.4, 0.5},
                                           PaintCase{"residential", false, kNaN, 2, 1.6, 0.0}));

// s is the raster height over 1080, so 2160 rows give 2. q is the pixels per degree over 111320,
// divided by s.
TEST(DetailMetrics, ScaleAndDetailLevel) {
    const ql::View tall = drawtest::flatView(100, 2160, 1000.0, 0.0, 0.0);
    const ql::drawing::DetailMetrics m = ql::drawing::detailMetrics(ql::Projector(tall), tall);
    EXPECT_DOUBLE_EQ(m.s, 2.0);
    EXPECT_NEAR(m.q, 1000.0 / 111320.0 / 2.0, 1e-12);

    // A zero-height view still yields s = 1/1080. Latitude 89 is evaluated as 85, which keeps the
    // cosine away from zero.
    ql::View flat = drawtest::flatView(100, 0, 1000.0, 0.0, 89.0);
    const ql::drawing::DetailMetrics pole = ql::drawing::detailMetrics(ql::Projector(flat), flat);
    EXPECT_DOUBLE_EQ(pole.s, 1.0 / 1080.0);
    // The latitude is taken at 85°.
    EXPECT_NEAR(pole.q, 1000.0 / (std::cos(85.0 * std::numbers::pi / 180.0) * 111320.0) * 1080.0,
                1e-9);
}

// Four records drawn (park, water, house, road) give a count of 4. The road's 30-pixel width
// reaches down from row 5 to the top rows, yet row 30 stays empty.
TEST(RegionalMapDrawing, ClassicFillsEachLayerInItsColourAndCountsIt) {
    const Drawn d = draw(threeAreas(), regionView(), plainStyle(false));
    EXPECT_EQ(d.count, 4);
    const std::uint32_t park = d.image.pixel(35, 50);
    const std::uint32_t water = d.image.pixel(165, 50);
    const std::uint32_t house = d.image.pixel(100, 50);
    EXPECT_EQ(park, 0xFF00FF00u);
    EXPECT_EQ(water, 0xFF0000FFu);
    EXPECT_EQ(house, 0xFFFF0000u);
    EXPECT_EQ(d.image.pixel(100, 5), 0xFFFFFF00u);  // the road along the top
    EXPECT_EQ(alpha(d.image.pixel(100, 30)), 0u);   // nothing between
}

// The map is not loaded, so nothing is drawn and the count is 0 rather than the -1 it started
// with.
TEST(RegionalMapDrawing, UnloadedOrOutsideMapLeavesImageAndCountAlone) {
    ql::RegionalMap unloaded;
    const Drawn none = draw(unloaded, regionView(), plainStyle(false));
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(drawtest::columnInk(none.image, 100), 0);

    // Centred at longitude 12, the view misses the region and no record is counted.
    ql::View away = regionView();
    away.centerLon = 12.0;
    const Drawn outside = draw(threeAreas(), away, plainStyle(true));
    EXPECT_EQ(outside.count, 0);

    // A null count is accepted.
    gfx::Image image = drawtest::blankImage(200, 100);
    gfx::Context ctx(image);
    const ql::View view = regionView();
    ql::drawRegionalMap(ctx, threeAreas(), ql::Projector(view), view, plainStyle(false), nullptr);
    EXPECT_EQ(image.pixel(35, 50), 0xFF00FF00u);
}

// The stroke width and composition mode set before the call survive it. Cap and join are found at
// Butt and Miter afterwards.
TEST(RegionalMapDrawing, RestoresTheContextState) {
    gfx::Image image = drawtest::blankImage(200, 100);
    gfx::Context ctx(image);
    ctx.setStrokeWidth(7.0);
    ctx.setCompOp(gfx::CompOp::SrcCopy);
    const ql::View view = regionView();
    ql::drawRegionalMap(ctx, threeAreas(), ql::Projector(view), view, plainStyle(true), nullptr);
    EXPECT_EQ(ctx.state().strokeWidth, 7.0);
    EXPECT_EQ(ctx.state().compOp, gfx::CompOp::SrcCopy);
    EXPECT_EQ(ctx.state().cap, gfx::StrokeCap::Butt);
    EXPECT_EQ(ctx.state().join, gfx::StrokeJoin::Miter);
}

// At 10 pixels per degree, the line along the equator crosses column 20 of both views. A
// widthScale of 100 is drawn 30 pixels thick at s = 1 and 60 pixels thick at s = 2.
TEST(RegionalMapDrawing, DoubleHeightDrawsLinesTwiceAsWide) {
    drawtest::Layers layers;
    layers.roads.push_back(line("Weg", {{-1.0, 0.0}, {1.0, 0.0}}, "residential"));
    const ql::RegionalMap map = drawtest::makeMap(-1.0, -1.0, 1.0, 1.0, layers);
    ql::RegionalStyle style = plainStyle(false);
    style.widthScale = 100.0;  // drawn as 30
    const ql::View single = drawtest::flatView(40, 1080, 10.0, 0.0, 0.0);
    const ql::View twice = drawtest::flatView(40, 2160, 10.0, 0.0, 0.0);
    EXPECT_EQ(drawtest::columnInk(draw(map, single, style).image, 20), 30);
    EXPECT_EQ(drawtest::columnInk(draw(map, twice, style).image, 20), 60);
}

// At 100000 pixels per degree, the motorway runs along row 540 and the residential road along
// column 100, so pixel (100, 540) is the crossing.
TEST(RegionalMapDrawing, StudioDrawsHigherRanksOverLowerOnesAtACrossing) {
    drawtest::Layers layers;
    // Listed first, but the motorway's rank puts it on top.
    layers.roads.push_back(line("Autobahn", {{10.0, 50.005}, {10.02, 50.005}}, "motorway"));
    layers.roads.push_back(line("Gasse", {{10.01, 50.0}, {10.01, 50.01}}, "residential"));
    const ql::RegionalMap map = drawtest::makeMap(10.0, 50.0, 10.02, 50.01, layers);
    const ql::View view = drawtest::flatView(200, 1080, 100000.0, 10.01, 50.005);
    ql::RegionalStyle style = plainStyle(true);
    style.widthScale = 1.2;
    style.roadColor = {0.5, 0.5, 0.5, 1.0};
    const Drawn d = draw(map, view, style);
    EXPECT_EQ(d.count, 2);
    const int cy = 540;
    // Motorway fill lifted by 0.10, residential by -0.03.
    EXPECT_EQ(red(d.image.pixel(100, cy)), 153u);
    EXPECT_EQ(red(d.image.pixel(100, cy - 100)), 120u);
    // The casing: black just outside the motorway's fill, beside the crossing.
    int y = cy;
    while (red(d.image.pixel(60, y)) == 153u) --y;
    EXPECT_LT(red(d.image.pixel(60, y - 1)), 60u);
}

// One park record has a NaN box, and one water record has a vertex a billion degrees east. The
// house is drawn normally beside them.
TEST(RegionalMapDrawing, BadRecordsDrawNothingAndMapGoesOn) {
    drawtest::Layers layers;
    qltest::QldFeature broken = area("Kaputt", 10.001, 50.001, 10.006, 50.009);
    broken.box = qltest::QldBox{kNaN, 50.001, 10.006, 50.009};
    layers.parks.push_back(broken);
    qltest::QldFeature huge = area("Riesig", 10.014, 50.001, 10.019, 50.009);
    huge.rings[0].points[1].lon = 1e9;  // far beyond anything a canvas holds
    layers.water.push_back(huge);
    layers.buildings.push_back(area("Haus", 10.008, 50.004, 10.012, 50.006));
    const ql::RegionalMap map = drawtest::makeMap(10.0, 50.0, 10.02, 50.01, layers);
    const Drawn d = draw(map, regionView(), plainStyle(false));
    // The NaN-box park leaves its pixels empty, the house is still drawn, and two of the three
    // records are counted.
    EXPECT_EQ(alpha(d.image.pixel(35, 50)), 0u);
    EXPECT_EQ(d.image.pixel(100, 50), 0xFFFF0000u);
    EXPECT_EQ(d.count, 2);
}

// With the region 0.02 degrees wide, 1e9 pixels per degree puts the corners near ±1e7 pixels from
// the centre. The park must still cover both corners of the 64 × 48 raster.
TEST(RegionalMapDrawing, HugeZoomFillsTheRasterFromOutsideVertices) {
    drawtest::Layers layers;
    layers.parks.push_back(area("Park", 10.0, 50.0, 10.02, 50.01));
    const ql::RegionalMap map = drawtest::makeMap(10.0, 50.0, 10.02, 50.01, layers);
    for (double ppd : {1e9, 1e11}) {  // vertices near ±1e7 and ±1e9 pixels
        ql::RegionalStyle style = plainStyle(true);
        const Drawn d = draw(map, drawtest::flatView(64, 48, ppd, 10.01, 50.005), style);
        EXPECT_EQ(d.image.pixel(0, 0), 0xFF00FF00u) << ppd;
        EXPECT_EQ(d.image.pixel(63, 47), 0xFF00FF00u) << ppd;
    }
}

// Land covers the left half, which gets grey 0x80 (0.5 * 255 rounded). The uncovered right half
// shows the water colour as sea.
TEST(RegionalMapDrawing, BaseOfLandOverSea) {
    drawtest::Layers layers;
    layers.land.push_back(area("Land", 10.0, 50.0, 10.01, 50.01));
    const ql::RegionalMap map = drawtest::makeMap(10.0, 50.0, 10.02, 50.01, layers);
    const Drawn d = draw(map, regionView(), plainStyle(false));
    EXPECT_EQ(d.image.pixel(50, 50), 0xFF808080u);
    EXPECT_EQ(d.image.pixel(150, 50), 0xFF0000FFu);
    EXPECT_EQ(d.count, 1);

    // A tile map with landBase and no land records is filled with the land colour over its whole
    // cut-out.
    ql::RegionalStyle tile = plainStyle(true);
    tile.landBase = true;
    const ql::RegionalMap tileMap = drawtest::makeMap(10.0, 50.0, 10.02, 50.01, {}, true);
    const Drawn base = draw(tileMap, regionView(), tile);
    EXPECT_EQ(base.image.pixel(150, 50), 0xFF808080u);
    EXPECT_EQ(base.count, 1);
}

// Projection 2 is the globe. The equator line runs from 60° east past 180 round to 60° west, with
// longitudes over 180 wrapped to negative ones.
TEST(RegionalMapDrawing, GlobeClampsRingsToTheHorizonAndBreaksLines) {
    drawtest::Layers layers;
    // From the visible side round behind the globe and back.
    std::vector<ql::Point> equator;
    for (double lon = 60.0; lon <= 300.0; lon += 10.0) {
        equator.push_back({lon > 180.0 ? lon - 360.0 : lon, 0.0});
    }
    layers.roads.push_back(line("Ring", equator, "motorway"));
    const ql::RegionalMap map = drawtest::makeMap(-179.0, -60.0, 179.0, 60.0, layers, true);
    ql::View view;
    view.projection = 2;
    view.width = 200;
    view.height = 200;
    ql::RegionalStyle style = plainStyle(false);
    style.roadColor = {1.0, 1.0, 1.0, 1.0};
    const Drawn d = draw(map, view, style);
    // Visible part from 60° to the rim, and from the other rim to -60°; nothing across the
    // disc where the hidden part would come back as a chord.
    const ql::Projector p(view);
    double x = 0.0, y = 0.0;
    p.project(75.0, 0.0, x, y);
    EXPECT_GT(alpha(d.image.pixel(static_cast<int>(x), static_cast<int>(y))), 0u);
    // Pixel (100, 100), the raster's centre, must stay empty, so no chord joins the two visible
    // ends of the line.
    EXPECT_EQ(alpha(d.image.pixel(100, 100)), 0u);
    EXPECT_EQ(d.count, 1);
}

}  // namespace

namespace {

// At s = 1 "Klein" covers 1 × 1 pixel, an area of 1. "Gross" covers 4 × 4 = 16. Only the larger
// one is drawn, with its outline made transparent so only the fill is probed.
TEST(RegionalMapDrawing, StudioBuildingsFadeInWithTheirPixelArea) {
    // 100000 pixels per degree at the equator, s = 1: one pixel is 0.00001 degree.
    drawtest::Layers layers;
    layers.buildings = {area("Klein", 0.0, 0.0, 0.00001, 0.00001),
                        area("Gross", 0.0002, 0.0, 0.00024, 0.00004)};
    const ql::RegionalMap map = drawtest::makeMap(-0.0005, -0.0005, 0.0005, 0.0005, layers);
    ql::RegionalStyle style = plainStyle(true);
    style.outlineColor.a = 0.0;
    const ql::View view = drawtest::flatView(100, 1080, 100000.0, 0.0, 0.0);
    const Drawn d = draw(map, view, style);
    EXPECT_EQ(d.count, 1);  // 1 square pixel is below 1.5, 16 above 9
    // Gross's corner at 0.00022, 0.00002 maps to x = 22 + 50 = 72 and y = 540 - 2 = 538.
    EXPECT_EQ(d.image.pixel(72, 538), 0xFFFF0000u);
}

// The park lies just west of 180°, and the view is centred at -179.999. Shifted by 360°, the park
// spans x 10..80, so column 45 falls inside it.
TEST(RegionalMapDrawing, RecordBeyondTheAntimeridianDrawsNextToTheView) {
    drawtest::Layers layers;
    layers.parks = {area("Park", 179.992, -0.004, 179.999, 0.004)};
    const ql::RegionalMap map = drawtest::makeMap(179.99, -0.005, 180.0, 0.005, layers);
    const Drawn d =
        draw(map, drawtest::flatView(200, 100, 10000.0, -179.999, 0.0), plainStyle(true));
    EXPECT_EQ(d.image.pixel(45, 50), 0xFF00FF00u);
    EXPECT_EQ(d.count, 1);
}

}  // namespace
