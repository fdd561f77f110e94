/*
 * Tests ImportedRoute::fitView, which frames a loaded route in a View. It sets projection 1 and
 * centres on the route's span in longitude and Web Mercator y. The zoom comes from that span and a
 * margin. Rotation, tilt and offset are zeroed, and the raster size is kept. The longitude span
 * leaves out the widest gap between points, so a route across the antimeridian stays narrow. Zoom
 * and latitude are clamped, and without a view, a raster or a route the view is untouched.
 */
#include "ql/imported_route.hpp"
#include "ql/view.hpp"
#include "ql/web_mercator.hpp"
#include "qltest/route_package.hpp"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// A route through the points with a station at each end.
ql::ImportedRoute routeThrough(const std::vector<ql::Point>& points) {
    // Loads the route and station bytes from memory, with the stations at the first and last
    // point.
    ql::ImportedRoute r;
    std::string error;
    EXPECT_TRUE(r.loadSnapshot(
        qltest::routeFile(points).bytes(),
        qltest::stationsFile({{"Start", points.front()}, {"Ziel", points.back()}}).bytes(), &error))
        << error;
    return r;
}

// A view with every field set away from what fitView writes.
ql::View busyView(int width = 800, int height = 600) {
    // Every field differs from what fitView writes, so any field it fails to set shows up.
    ql::View v;
    v.projection = 2;
    v.centerLon = 7.0;
    v.centerLat = 8.0;
    v.zoom = 3.0;
    v.rotation = 30.0;
    v.tiltX = 0.5;
    v.tiltY = -0.25;
    v.offsetX = 0.1;
    v.offsetY = -0.2;
    v.width = width;
    v.height = height;
    return v;
}

void expectSameView(const ql::View& a, const ql::View& b) {
    EXPECT_EQ(a.projection, b.projection);
    EXPECT_EQ(a.centerLon, b.centerLon);
    EXPECT_EQ(a.centerLat, b.centerLat);
    EXPECT_EQ(a.zoom, b.zoom);
    EXPECT_EQ(a.rotation, b.rotation);
    EXPECT_EQ(a.tiltX, b.tiltX);
    EXPECT_EQ(a.tiltY, b.tiltY);
    EXPECT_EQ(a.offsetX, b.offsetX);
    EXPECT_EQ(a.offsetY, b.offsetY);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
}

double inverseMercator(double y) {
    // Inverts webMercatorY as these tests use it, with y in degree units, so y = 0 is the equator.
    return std::atan(std::sinh(y * std::numbers::pi / 180.0)) * 180.0 / std::numbers::pi;
}

TEST(ImportedRouteFit, FramesARouteAcrossTheAntimeridian) {
    const ql::ImportedRoute route = routeThrough({{179.0, 10.0}, {-179.0, 10.0}});
    ql::View view = busyView();
    route.fitView(&view, 0.0);
    EXPECT_EQ(view.projection, 1u);
    EXPECT_EQ(std::fabs(view.centerLon), 180.0);
    EXPECT_NEAR(view.centerLat, 10.0, 1e-9);
    // With margin 0 the fill is 1, so the zoom is 360 over the 2-degree span, 180.
    EXPECT_DOUBLE_EQ(view.zoom, 360.0 / 2.0);  // a span of 2 degrees, not 358
    EXPECT_EQ(view.rotation, 0.0);
    EXPECT_EQ(view.tiltX, 0.0);
    EXPECT_EQ(view.tiltY, 0.0);
    EXPECT_EQ(view.offsetX, 0.0);
    EXPECT_EQ(view.offsetY, 0.0);
    EXPECT_EQ(view.width, 800);
    EXPECT_EQ(view.height, 600);

    // The same span away from the antimeridian.
    ql::View plain = busyView();
    routeThrough({{-1.0, 10.0}, {1.0, 10.0}}).fitView(&plain, 0.0);
    EXPECT_EQ(plain.centerLon, 0.0);
    EXPECT_DOUBLE_EQ(plain.zoom, view.zoom);
}

TEST(ImportedRouteFit, TallRouteIsFittedToTheHeight) {
    const ql::ImportedRoute route = routeThrough({{13.0, 0.0}, {13.0, 10.0}, {13.5, 20.0}});
    ql::View view = busyView(200, 100);
    route.fitView(&view, 0.12);
    const double minY = ql::webMercatorY(0.0);
    const double maxY = ql::webMercatorY(20.0);
    // 0.76 is the fill for margin 0.12. Here the span in Mercator y, not in latitude, sets the
    // zoom.
    EXPECT_DOUBLE_EQ(view.zoom, 0.76 * 0.5 * 360.0 / (maxY - minY));
    EXPECT_DOUBLE_EQ(view.centerLat, inverseMercator((minY + maxY) / 2.0));
    // 13.25 is midway between the longitudes 13.0 and 13.5.
    EXPECT_DOUBLE_EQ(view.centerLon, 13.25);
}

TEST(ImportedRouteFit, MarginShrinksTheFill) {
    const ql::ImportedRoute route = routeThrough({{179.0, 10.0}, {-179.0, 10.0}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The fill is 1 - 2 × margin, held within [0.1, 1]. So 0.25 gives 0.5, 0.45 and 2.0 give 0.1,
    // and -1 gives 1. NaN and both infinities get the fill of margin 0.12.
    const struct {
        double margin;
        double fill;
    } cases[] = {{0.0, 1.0}, {0.12, 0.76}, {nan, 0.76},  {inf, 0.76}, {0.45, 0.1},
                 {2.0, 0.1}, {-1.0, 1.0},  {-inf, 0.76}, {0.25, 0.5}};
    for (const auto& c : cases) {
        ql::View view = busyView();
        route.fitView(&view, c.margin);
        EXPECT_DOUBLE_EQ(view.zoom, c.fill * 180.0) << c.margin;
    }
}

TEST(ImportedRouteFit, FirstOfEqualGapsIsLeftOut) {
    // Gaps of 90 degrees all round: the one from 0 to 90 is left out, so the route spans
    // 90 to 360 with its centre at 225, that is -135.
    const ql::ImportedRoute route =
        routeThrough({{0.0, 0.0}, {90.0, 0.0}, {180.0, 0.0}, {-90.0, 0.0}});
    ql::View view = busyView();
    route.fitView(&view, 0.0);
    EXPECT_EQ(view.centerLon, -135.0);
    EXPECT_DOUBLE_EQ(view.zoom, 360.0 / 270.0);
}

TEST(ImportedRouteFit, ZoomAndLatitudeAreClamped) {
    ql::View tiny = busyView();
    routeThrough({{13.0, 52.0}, {13.000001, 52.0}}).fitView(&tiny, 0.0);
    // A span of a millionth of a degree would zoom far in, but the zoom stops at 16384.
    EXPECT_EQ(tiny.zoom, 16384.0);

    ql::View flat = busyView(1000, 10);
    routeThrough({{0.0, -80.0}, {0.0, 80.0}}).fitView(&flat, 0.0);
    // A route 160 degrees tall in a 10-pixel-high raster hits the lower bound of 0.125.
    EXPECT_EQ(flat.zoom, 0.125);

    ql::View polar = busyView();
    routeThrough({{0.0, 89.0}, {1.0, 89.5}}).fitView(&polar, 0.0);
    EXPECT_LE(polar.centerLat, ql::kWebMercatorMaxLat);
    // Points near 89 degrees would centre above the Mercator limit, so centerLat is held at
    // kWebMercatorMaxLat.
    EXPECT_NEAR(polar.centerLat, ql::kWebMercatorMaxLat, 1e-9);
}

TEST(ImportedRouteFit, LeavesTheViewAloneWithoutRouteOrRaster) {
    const ql::ImportedRoute route = routeThrough({{179.0, 10.0}, {-179.0, 10.0}});
    // A null view is accepted.
    route.fitView(nullptr, 0.1);

    // A zero or negative width or height leaves every field as it was.
    for (const ql::View& before : {busyView(0, 600), busyView(800, 0), busyView(-5, 600)}) {
        ql::View view = before;
        route.fitView(&view, 0.1);
        expectSameView(view, before);
    }
    ql::View view = busyView();
    // A default route with nothing loaded changes nothing either.
    ql::ImportedRoute{}.fitView(&view, 0.1);
    expectSameView(view, busyView());
}

}  // namespace
