#include "ql/regional_map_drawing.hpp"

#include "map_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using drawtest::green;
using drawtest::red;

qltest::QldFeature building(double minLon, double minLat, double maxLon, double maxLat,
                            const char* height) {
    qltest::QldFeature f = drawtest::area("Haus", minLon, minLat, maxLon, maxLat);
    f.attribute = height;
    return f;
}

struct Scene {
    gfx::Image image;
    int count = -1;
    ql::View view;
};

// A studio view tilted by half the full tilt on a white background: 0.01 degree is 400 pixels.
Scene drawBuildings(const std::vector<qltest::QldFeature>& buildings) {
    drawtest::Layers layers;
    layers.buildings = buildings;
    const ql::RegionalMap map = drawtest::makeMap(10.0, 50.0, 10.02, 50.01, layers);
    Scene scene;
    scene.view = drawtest::flatView(400, 300, 40000.0, 10.01, 50.005);
    scene.view.tiltX = 0.5;
    ql::RegionalStyle style;
    style.studio = true;
    style.buildingColor = {1.0, 0.0, 0.0, 1.0};
    style.outlineColor = {1.0, 0.0, 0.0, 0.0};
    scene.image = drawtest::blankImage(400, 300);
    gfx::Context ctx(scene.image);
    ctx.setFillColor(gfx::Rgba32(255, 255, 255));
    ctx.fillAll();
    const ql::Projector projector(scene.view);
    ql::drawRegionalMap(ctx, map, projector, scene.view, style, &scene.count);
    return scene;
}

std::uint32_t groundPixel(const Scene& scene, double lon, double lat) {
    const ql::Projector p(scene.view);
    double x = 0.0, y = 0.0;
    p.project(lon, lat, x, y);
    return scene.image.pixel(static_cast<int>(x), static_cast<int>(y));
}

TEST(RaisedBuildings, RoofAboveFootprintAndShadowToTheSouthEast) {
    const Scene scene =
        drawBuildings({building(10.0095, 50.0045, 10.0105, 50.0055, "ql-height-m:60")});
    EXPECT_EQ(scene.count, 1);
    const ql::Projector p(scene.view);
    double gx = 0.0, gy = 0.0, rx = 0.0, ry = 0.0;
    ASSERT_TRUE(p.projectElevated(10.01, 50.005, 0.0, &gx, &gy));
    ASSERT_TRUE(p.projectElevated(10.01, 50.005, 60.0, &rx, &ry));
    EXPECT_LT(ry, gy - 5.0);
    // The roof, lightened from the building colour.
    const std::uint32_t roof = scene.image.pixel(static_cast<int>(rx), static_cast<int>(ry));
    EXPECT_EQ(red(roof), 255u);
    EXPECT_EQ(green(roof), 14u);
    // Shadow east of the footprint, none west of it.
    const double dLon = 0.42 * 60.0 / (std::cos(50.005 * 3.141592653589793 / 180.0) * 111320.0);
    const std::uint32_t east = groundPixel(scene, 10.0105 + 0.6 * dLon, 50.0047);
    const std::uint32_t west = groundPixel(scene, 10.0095 - 0.6 * dLon, 50.0047);
    EXPECT_EQ(west, 0xFFFFFFFFu);
    EXPECT_EQ(red(east), green(east));  // grey, not a wall
    EXPECT_LT(red(east), 240u);
}

// Where the courtyard's wall along `lat` shows when it faces the viewer: `fromRoof` pixels below
// its roof edge.
std::uint32_t wallPixel(const Scene& scene, double lat, double fromRoof) {
    const ql::Projector p(scene.view);
    double x = 0.0, y = 0.0;
    EXPECT_TRUE(p.projectElevated(10.01, lat, 30.0, &x, &y));
    return scene.image.pixel(static_cast<int>(x), static_cast<int>(y + fromRoof));
}

TEST(RaisedBuildings, CourtyardShowsOnlyWallsFacingTheViewer) {
    qltest::QldFeature yard = building(10.009, 50.004, 10.011, 50.006, "ql-height-m:30");
    std::vector<ql::Point> hole = qltest::boxPoints(10.0095, 50.0045, 10.0105, 50.0055);
    std::reverse(hole.begin(), hole.end());  // holes wind against their outer ring
    yard.rings.push_back(qltest::holeRing(hole));
    const Scene scene = drawBuildings({yard});
    EXPECT_EQ(scene.count, 1);
    // The courtyard's far (north) wall faces the viewer: shaded red, not the lighter roof.
    const std::uint32_t far = wallPixel(scene, 50.0055, 3.0);
    EXPECT_EQ(drawtest::alpha(far), 255u);
    EXPECT_EQ(green(far), 0u);
    EXPECT_LT(red(far), 240u);

    // The same hole in a group without an outer ring shows no walls, only its roof edge.
    qltest::QldFeature orphan = yard;
    orphan.rings[1].group = 7;
    const Scene alone = drawBuildings({orphan});
    const std::uint32_t ground = wallPixel(alone, 50.0055, 3.0);
    EXPECT_EQ(red(ground), green(ground));  // the courtyard's ground in the shadow
}

TEST(RaisedBuildings, RoofPastTheDepthFloorDropsBuildingAndShadow) {
    const Scene both =
        drawBuildings({building(10.0095, 50.0045, 10.0105, 50.0055, "ql-height-m:30"),
                       building(10.0095, 50.0015, 10.0105, 50.0025, "ql-height-m:1200")});
    EXPECT_EQ(both.count, 1);
    EXPECT_EQ(groundPixel(both, 10.01, 50.002), 0xFFFFFFFFu);
    EXPECT_EQ(groundPixel(both, 10.0106, 50.0016), 0xFFFFFFFFu);
}

}  // namespace
