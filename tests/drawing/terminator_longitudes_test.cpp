#include "daynight/terminator_longitudes.hpp"

#include "map_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using ql::drawing::terminatorLongitudes;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 640 by 360 pixels around 85 degrees east, 5 north.
ql::View view(double zoom, double rotation, double tiltX, double offsetX, double offsetY) {
    ql::View v = drawtest::flatView(640, 360, zoom * 640.0 / 360.0, 85.0, 5.0);
    v.rotation = rotation;
    v.tiltX = tiltX;
    v.offsetX = offsetX;
    v.offsetY = offsetY;
    return v;
}

std::vector<double> longitudes(const ql::View& v) {
    return terminatorLongitudes(ql::Projector(v), v);
}

// Untilted, the corners give the range: at zoom 2 the 640 pixels span 180 degrees.
TEST(TerminatorLongitudes, UntiltedViewIsSampledEvenlyOverWhatItShows) {
    const std::vector<double> lons = longitudes(view(2.0, 0.0, 0.0, 0.0, 0.0));
    ASSERT_EQ(lons.size(), 513u);
    EXPECT_NEAR(lons.front(), 85.0 - 90.0 - 5.0, 1e-9);
    EXPECT_NEAR(lons.back(), 85.0 + 90.0 + 5.0, 1e-9);
    for (std::size_t k = 1; k < lons.size(); ++k) {
        EXPECT_NEAR(lons[k] - lons[k - 1], 190.0 / 512.0, 1e-9);
    }
}

// Near the anchor a tilted view is sampled as finely as the same view untilted; further out
// the step grows, never shrinking away from the anchor, and the samples reach much farther
// than the untilted view shows.
TEST(TerminatorLongitudes, TiltedViewKeepsTheFineStepNearTheAnchorAndGrowsItFurtherOut) {
    const ql::View flat = view(6.0, 45.0, 0.0, 0.3, 0.5);
    const ql::View tilted = view(6.0, 45.0, 1.0, 0.3, 0.5);
    const std::vector<double> even = longitudes(flat);
    const double fine = even[1] - even[0];
    const std::vector<double> lons = longitudes(tilted);
    ASSERT_GT(lons.size(), 2u);
    EXPECT_LT(lons.front(), even.front() - 360.0);
    std::size_t nearAnchor = 0;
    for (std::size_t k = 1; k < lons.size(); ++k) {
        const double step = lons[k] - lons[k - 1];
        EXPECT_GT(step, 0.0);
        if (lons[k] >= even.front() && lons[k - 1] <= even.back()) {
            EXPECT_LE(step, fine * (1.0 + 1e-9)) << lons[k];
            ++nearAnchor;
        } else if (k > 1 && k + 1 < lons.size() && lons[k] < tilted.centerLon) {
            EXPECT_GE(step, lons[k + 1] - lons[k] - 1e-9) << lons[k];
        }
    }
    EXPECT_GT(nearAnchor, 100u);
}

// Looking above the horizon only, there is no earth to shade.
TEST(TerminatorLongitudes, RasterAboveTheHorizonHasNone) {
    EXPECT_TRUE(longitudes(view(6.0, 20.0, 1.0, 0.0, 3.0)).empty());
}

// Whatever the view, the samples come back finite and ascending.
TEST(TerminatorLongitudes, DegenerateTiltedViewsGiveFiniteAscendingSamples) {
    struct Case {
        const char* what;
        ql::View v;
    };
    std::vector<Case> cases;
    const ql::View base = view(6.0, 45.0, 1.0, 0.3, 0.5);
    ql::View v = base;
    v.tiltX = 90.0 / 65.0;
    cases.push_back({"seen edge-on", v});
    v.tiltX = 1e9;
    cases.push_back({"huge tilt", v});
    v = base;
    v.tiltY = kNaN;
    cases.push_back({"NaN sideways tilt", v});
    v = base;
    v.width = 0;
    v.height = 0;
    cases.push_back({"no size", v});
    v = base;
    v.zoom = 0.0;
    cases.push_back({"zoom 0", v});
    v.zoom = 1e-300;
    cases.push_back({"tiny zoom", v});
    v.zoom = 1e300;
    cases.push_back({"huge zoom", v});
    v = base;
    v.offsetY = -1e300;
    cases.push_back({"anchor far away", v});
    v = base;
    v.centerLon = 1e300;
    cases.push_back({"longitude far away", v});
    v.centerLon = kNaN;
    cases.push_back({"NaN longitude", v});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> lons = longitudes(c.v);
        for (std::size_t k = 0; k < lons.size(); ++k) {
            ASSERT_TRUE(std::isfinite(lons[k])) << k;
            if (k > 0) {
                ASSERT_GE(lons[k], lons[k - 1]) << k;
            }
        }
    }
}

}  // namespace
