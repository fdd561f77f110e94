/*
 * Tests RegionalMap::fitView, which sets a View's centre and zoom so that the map's cut-out box
 * fits a raster. The region helper builds a loaded map from one record's box, and rasterView
 * builds a 1000 by 500 raster with a centre and zoom that no fit produces. After each fit, a
 * Projector is built from the fitted view. It maps the box corners to pixels: cornersIn collects
 * their bounding extent for contain mode, and insideConvex checks the raster's corners against the
 * projected quad for cover mode. Other cases cover margin handling, projection 2, fields the fit
 * must not touch, the zoom limits, a box at the antimeridian, and calls with no map or no view.
 */
#include "ql/projector.hpp"
#include "ql/regional_map.hpp"
#include "ql/view.hpp"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

using ql::Projector;
using ql::View;

// These feed the out-of-range margin cases and seed Extent.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A loaded map whose cut-out is the given box; fitting reads nothing else.
ql::RegionalMap region(float minLon, float minLat, float maxLon, float maxLat) {
    ql::CountryRecord r;
    r.minLon = minLon;
    r.minLat = minLat;
    r.maxLon = maxLon;
    r.maxLat = maxLat;
    r.ringCount = 1;
    ql::RegionalMap map;
    map.origin.records = {r};
    // Set directly because an unloaded map leaves the view as it was (see the last test), which
    // would make every fit a no-op.
    map.loaded = true;
    return map;
}

// The centre (-40, 12) and zoom 3 are far from any fitted value, so the equality checks prove that
// fitView overwrote them. The raster is twice as wide as it is high, so which axis binds depends
// on the box shape and the projection.
View rasterView(uint32_t projection, double rotation = 0.0) {
    View v;
    v.projection = projection;
    v.centerLon = -40.0;
    v.centerLat = 12.0;
    v.zoom = 3.0;
    v.rotation = rotation;
    v.width = 1000;
    v.height = 500;
    return v;
}

// The bounds start inverted, so the first projected corner sets all four and each later corner can
// only widen them.
struct Extent {
    double minX = kInf, maxX = -kInf, minY = kInf, maxY = -kInf;
};

// Projects all four combinations of the box's min and max longitude and latitude. With a rotation
// the corners form a turned quad, so the result is that quad's axis-aligned hull in pixels.
Extent cornersIn(const ql::RegionalMap& map, const View& v) {
    const Projector p(v);
    Extent e;
    for (double lon : {map.minLon(), map.maxLon()}) {
        for (double lat : {map.minLat(), map.maxLat()}) {
            double x = 0.0;
            double y = 0.0;
            p.project(lon, lat, x, y);
            e.minX = std::min(e.minX, x);
            e.maxX = std::max(e.maxX, x);
            e.minY = std::min(e.minY, y);
            e.maxY = std::max(e.maxY, y);
        }
    }
    return e;
}

// Whether the point lies inside or on the convex polygon, within a hundredth of a pixel.
bool insideConvex(const std::vector<std::pair<double, double>>& polygon, double x, double y) {
    // Records whether the point lies clearly left or clearly right of any edge. Lying on both
    // sides means outside, so the test works for either winding. For the square
    // (0,0),(10,0),(10,10),(0,10), the point (15,5) gives +5 on the first edge and -5 on the
    // second, so it is outside.
    bool left = false;
    bool right = false;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const auto [ax, ay] = polygon[i];
        const auto [bx, by] = polygon[(i + 1) % polygon.size()];
        // Dividing by the edge length turns the cross product into a distance in pixels, so 0.01
        // is a true hundredth of a pixel.
        const double side =
            ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / std::hypot(bx - ax, by - ay);
        left = left || side > 0.01;
        right = right || side < -0.01;
    }
    return !(left && right);
}

// Takes the view by value, so each call fits a fresh copy and the caller's view stays untouched.
double fittedZoom(const ql::RegionalMap& map, View v, double margin, bool cover) {
    map.fitView(&v, margin, cover);
    return v.zoom;
}

TEST(RegionalMapFitView, FramesTheCutOutWhole) {
    const ql::RegionalMap map = region(5.0f, 5.0f, 5.05f, 5.04f);
    for (uint32_t projection : {0u, 1u, 2u}) {
        for (double rotation : {0.0, 30.0, -100.0}) {
            SCOPED_TRACE(testing::Message() << projection << " " << rotation);
            View v = rasterView(projection, rotation);
            map.fitView(&v, 0.1, false);
            // The centre becomes the box centre exactly, and rotation and projection pass through
            // unchanged.
            EXPECT_EQ(v.centerLon, map.centerLon());
            EXPECT_EQ(v.centerLat, map.centerLat());
            EXPECT_EQ(v.rotation, rotation);
            EXPECT_EQ(v.projection, projection);
            // Inside the raster, filling 90 % of it along the tighter axis.
            const Extent e = cornersIn(map, v);
            EXPECT_GE(e.minX, -1e-6);
            EXPECT_LE(e.maxX, 1000.0 + 1e-6);
            EXPECT_GE(e.minY, -1e-6);
            EXPECT_LE(e.maxY, 500.0 + 1e-6);
            // Taking the larger of the two fractions selects the binding axis. A margin of 0.1
            // leaves a tenth of that axis empty.
            const double share = std::max((e.maxX - e.minX) / 1000.0, (e.maxY - e.minY) / 500.0);
            EXPECT_NEAR(share, 0.9, 1e-6);
        }
    }
}

TEST(RegionalMapFitView, FlatBoxZoomFollowsTheShorterSide) {
    const ql::RegionalMap map = region(5.0f, 5.0f, 5.05f, 5.04f);
    const double w = map.maxLon() - map.minLon();
    const double h = map.maxLat() - map.minLat();
    // At zoom 1 a degree is 1000 / 360 pixels on both axes.
    const double expected = std::min(1000.0 / (w * 1000.0 / 360.0), 500.0 / (h * 1000.0 / 360.0));
    EXPECT_NEAR(fittedZoom(map, rasterView(0), 0.0, false), expected, expected * 1e-12);
}

TEST(RegionalMapFitView, CoverFillsTheTurnedRaster) {
    const ql::RegionalMap map = region(5.0f, 5.0f, 5.05f, 5.04f);
    for (uint32_t projection : {0u, 1u}) {
        for (double rotation : {0.0, 30.0, 90.0, 200.0}) {
            SCOPED_TRACE(testing::Message() << projection << " " << rotation);
            View v = rasterView(projection, rotation);
            // In cover mode the raster must lie entirely inside the box rather than the box inside
            // the raster.
            map.fitView(&v, 0.0, true);
            EXPECT_EQ(v.rotation, rotation);
            // Every raster corner lies inside the projected cut-out (a convex quad). In Web
            // Mercator the box sits a few thousandths of a pixel off the anchor.
            const Projector p(v);
            // The vertices are in ring order, so consecutive entries are real edges of the quad
            // for insideConvex.
            std::vector<std::pair<double, double>> quad;
            for (auto [lon, lat] :
                 {std::pair{map.minLon(), map.minLat()}, std::pair{map.maxLon(), map.minLat()},
                  std::pair{map.maxLon(), map.maxLat()}, std::pair{map.minLon(), map.maxLat()}}) {
                double x = 0.0;
                double y = 0.0;
                p.project(lon, lat, x, y);
                quad.emplace_back(x, y);
            }
            for (auto [cx, cy] : {std::pair{0.0, 0.0}, std::pair{1000.0, 0.0},
                                  std::pair{0.0, 500.0}, std::pair{1000.0, 500.0}}) {
                EXPECT_TRUE(insideConvex(quad, cx, cy)) << cx << "," << cy;
            }
        }
    }
    // A larger margin zooms further in.
    EXPECT_GT(fittedZoom(map, rasterView(0, 30.0), 0.2, true),
              fittedZoom(map, rasterView(0, 30.0), 0.0, true));
}

TEST(RegionalMapFitView, MarginsOutsideTheRange) {
    const ql::RegionalMap map = region(5.0f, 5.0f, 5.05f, 5.04f);
    // Each out-of-range margin must give exactly the zoom of the in-range margin listed beside it.
    // These pairs show that margins clamp to between 0 and 0.9, and that NaN counts as 0.
    struct Case {
        double margin, same;
    };
    const std::vector<Case> cases = {
        {2.0, 0.9}, {kInf, 0.9}, {-0.5, 0.0}, {-kInf, 0.0}, {kNaN, 0.0}};
    for (bool cover : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.margin << (cover ? " cover" : ""));
            const double zoom = fittedZoom(map, rasterView(1, 20.0), c.margin, cover);
            // A NaN margin must not reach the zoom.
            EXPECT_FALSE(std::isnan(zoom));
            EXPECT_EQ(zoom, fittedZoom(map, rasterView(1, 20.0), c.same, cover));
        }
    }
    // Without rotation the zoom scales with one minus the margin: margin 0.25 gives three quarters
    // of the zoom at margin 0.
    EXPECT_NEAR(fittedZoom(map, rasterView(0), 0.25, false),
                0.75 * fittedZoom(map, rasterView(0), 0.0, false), 1e-9);
}

TEST(RegionalMapFitView, GlobeIgnoresCover) {
    const ql::RegionalMap map = region(5.0f, 5.0f, 5.05f, 5.04f);
    // Projection 2 gives the same zoom with or without cover, while projection 0 at the same
    // rotation does not.
    EXPECT_EQ(fittedZoom(map, rasterView(2, 30.0), 0.1, true),
              fittedZoom(map, rasterView(2, 30.0), 0.1, false));
    EXPECT_NE(fittedZoom(map, rasterView(0, 30.0), 0.1, true),
              fittedZoom(map, rasterView(0, 30.0), 0.1, false));
}

TEST(RegionalMapFitView, TiltAndOffsetsDoNotChangeTheZoomAndStay) {
    const ql::RegionalMap map = region(5.0f, 5.0f, 5.05f, 5.04f);
    View v = rasterView(1, 10.0);
    // These are non-default values, so the fit can be checked both for ignoring them when
    // computing the zoom and for leaving them untouched.
    v.tiltX = 0.5;
    v.tiltY = -0.2;
    v.offsetX = 0.2;
    v.offsetY = -0.1;
    map.fitView(&v, 0.1, false);
    EXPECT_EQ(v.zoom, fittedZoom(map, rasterView(1, 10.0), 0.1, false));
    EXPECT_EQ(v.tiltX, 0.5);
    EXPECT_EQ(v.tiltY, -0.2);
    EXPECT_EQ(v.offsetX, 0.2);
    EXPECT_EQ(v.offsetY, -0.1);
}

TEST(RegionalMapFitView, ZoomIsClamped) {
    // A thousandth of a millidegree would need far more than 16384.
    EXPECT_EQ(fittedZoom(region(5.0f, 5.0f, 5.0000005f, 5.0000005f), rasterView(0), 0.0, false),
              16384.0);
    // A raster without size, or one pixel high, cannot show a cut-out at all.
    View empty = rasterView(0);
    empty.width = 0;
    empty.height = 0;
    // A zero-size raster gets the lowest zoom, 0.125.
    EXPECT_EQ(fittedZoom(region(5.0f, 5.0f, 5.05f, 5.04f), empty, 0.0, false), 0.125);
    View tiny = rasterView(0);
    tiny.width = 4000;
    tiny.height = 1;
    // On this raster the one-pixel height wants a zoom far below 0.125, so the zoom is clamped up
    // to that limit.
    EXPECT_EQ(fittedZoom(region(-90.0f, -85.0f, 90.0f, 85.0f), tiny, 0.0, false), 0.125);
}

TEST(RegionalMapFitView, CutOutAtTheAntimeridian) {
    const ql::RegionalMap map = region(179.95f, -17.0f, 180.0f, -16.96f);
    View v = rasterView(1);
    map.fitView(&v, 0.0, false);
    // The centre is the plain average of 179.95 and 180, so no wrapping takes place for a box that
    // ends on the antimeridian.
    EXPECT_NEAR(v.centerLon, 179.975, 1e-5);
    // The east edge given as -180 lands on the raster once unwrapped around the centre.
    const Projector p(v);
    double x = 0.0;
    double y = 0.0;
    // -180 is the same meridian as 180. Unwrapping it around the centre keeps it from projecting a
    // whole world away.
    p.project(Projector::unwrapLon(-180.0, v.centerLon), -16.98, x, y);
    EXPECT_GE(x, 0.0);
    EXPECT_LE(x, 1000.0 + 1e-6);
    double lo = 0.0;
    double hi = 0.0;
    // The visible range must reach 180, so that the east edge is not cut off.
    p.visibleLonRange(lo, hi);
    EXPECT_GE(hi, 180.0);
}

TEST(RegionalMapFitView, LeavesTheViewAloneWithoutMapOrView) {
    const View before = rasterView(1, 15.0);
    View v = before;
    ql::RegionalMap empty;
    // The default map is not loaded, so the view keeps its centre and zoom even in cover mode.
    empty.fitView(&v, 0.1, true);
    EXPECT_EQ(v.centerLon, before.centerLon);
    EXPECT_EQ(v.centerLat, before.centerLat);
    EXPECT_EQ(v.zoom, before.zoom);
    // A null view must be accepted without a crash; there is nothing to check.
    region(5.0f, 5.0f, 5.05f, 5.04f).fitView(nullptr, 0.1, true);
}

}  // namespace
