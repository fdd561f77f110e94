#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/scene_fixture.hpp"
#include "ql3d/route/route_builder.hpp"
#include "ql3d/scene3d.hpp"

// A street along the bottom of a valley and a bridge that spans the valley above it, crossing
// the street at a right angle 37.5 m up. The street's height samples lie about 8.8 m apart, so
// right under the deck the nearest one is out of a route point's 3 m reach while a deck sample
// is not: only its direction tells it apart.
namespace {

using ql3d::Vec3;
using scenetest::at;

struct BridgeCase {
    const char* name;
    bool valley;
    double streetZ;  // the street's height under the deck
    double deckZ;
};

class RouteUnderBridge : public testing::TestWithParam<BridgeCase> {
  protected:
    void SetUp() override {
        scenetest::TestPackage package(200.0, 200.0);
        if (GetParam().valley) {
            package.terrain(
                41, 41, [](double x, double) { return static_cast<float>(0.25 * std::fabs(x)); });
        }
        const std::vector<ql::Point> street{at(0, -190), at(0, 190)};
        const std::vector<ql::Point> bridge{at(-150, 0), at(150, 0)};
        std::vector<qltest::QldFeature> flat;
        std::vector<qltest::QldFeature> solid;
        for (const auto& [points, attributes] :
             {std::pair{street, "ql3d1;layer=0"}, std::pair{bridge, "ql3d1;bridge=1;layer=1"}}) {
            qltest::QldFeature f("", {qltest::openLine(points)});
            f.featureClass = "residential";
            flat.push_back(f);
            f.attributes3d = attributes;
            solid.push_back(f);
        }
        package.roads() = scenetest::dataset(flat);
        package.get().roads3d = scenetest::dataset(solid);
        scene_ = package.build();
    }

    std::shared_ptr<const ql3d::RouteData> route(double x0, double y0, double x1, double y1) {
        char text[128];
        std::snprintf(text, sizeof text, "%.7f %.7f; %.7f %.7f", y0 / scenetest::kMetresPerDegree,
                      x0 / scenetest::kMetresPerDegree, y1 / scenetest::kMetresPerDegree,
                      x1 / scenetest::kMetresPerDegree);
        std::string message;
        auto built = ql3d::buildRoute(*scene_, text, &message);
        EXPECT_TRUE(built) << message;
        return built;
    }

    std::shared_ptr<const ql3d::Scene3D> scene_;
};

TEST_P(RouteUnderBridge, ARouteUnderTheBridgeStaysOnItsStreet) {
    const auto under = route(0, -148, 0, 148);
    ASSERT_TRUE(under);
    size_t nearDeck = 0;
    for (const Vec3& p : under->points) {
        EXPECT_NEAR(p.z, GetParam().streetZ, 1e-3) << "at y " << p.y;
        if (std::fabs(p.y) < 10.0) ++nearDeck;
    }
    EXPECT_GE(nearDeck, 4u);
}

TEST_P(RouteUnderBridge, ARouteOverTheBridgeKeepsTheDeckHeight) {
    const auto over = route(-140, 0, 140, 0);
    ASSERT_TRUE(over);
    size_t aboveStreet = 0;
    for (const Vec3& p : over->points) {
        EXPECT_NEAR(p.z, GetParam().deckZ, 1e-3) << "at x " << p.x;
        if (std::fabs(p.x) < 10.0) ++aboveStreet;
    }
    EXPECT_GE(aboveStreet, 4u);
}

INSTANTIATE_TEST_SUITE_P(Towns, RouteUnderBridge,
                         // In the valley the street (3.5 m each side) rests on its sides,
                         // 0.25 x 3.5 m up.
                         testing::Values(BridgeCase{"Valley", true, 0.875, 37.5},
                                         BridgeCase{"Flat", false, 0.0, 0.0}),
                         [](const testing::TestParamInfo<BridgeCase>& info) {
                             return info.param.name;
                         });

}  // namespace
