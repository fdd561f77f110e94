#include "ql3d/looks/look.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "ql3d/looks/colour_conversion.hpp"

namespace {

using ql3d::Colour;

void expectColour(const Colour& c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

TEST(LookTest, NamesInIndexOrder) {
    EXPECT_STREQ(ql3d::lookName(0), "Hell");
    EXPECT_STREQ(ql3d::lookName(1), "Nacht");
    EXPECT_STREQ(ql3d::lookName(2), "Blaupause");
    EXPECT_STREQ(ql3d::lookName(3), "Ton");
    for (std::int32_t i = 0; i < ql3d::kLookCount; ++i) {
        EXPECT_STREQ(ql3d::lookFor(i).name, ql3d::lookName(i));
    }
}

TEST(LookTest, IndicesOutsideTheTableGiveTheFirstLook) {
    for (const std::int32_t index : {4, -1, 1000, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(&ql3d::lookFor(index), &ql3d::lookFor(0)) << index;
        EXPECT_STREQ(ql3d::lookName(index), "Hell") << index;
    }
}

TEST(LookTest, ColoursAreOpaqueAndInRange) {
    for (std::int32_t i = 0; i < ql3d::kLookCount; ++i) {
        const ql3d::Look& l = ql3d::lookFor(i);
        for (const Colour& c :
             {l.skyZenith, l.skyHorizon, l.ground, l.landuse, l.green, l.water, l.streetCasing,
              l.streetMinor, l.streetMajor, l.path, l.buildingWall, l.buildingRoof, l.route,
              l.routeCasing, l.pin, l.sunColour, l.skyColour, l.bounceColour, l.treeCrown, l.tint,
              l.rail}) {
            EXPECT_EQ(c.a, 1.0f) << l.name;
            for (const float v : {c.r, c.g, c.b}) {
                EXPECT_GE(v, 0.0f) << l.name;
                EXPECT_LE(v, 1.0f) << l.name;
            }
        }
        EXPECT_GT(l.sunStrength, 0.0f) << l.name;
        EXPECT_GT(l.fogFactor, 0.0f) << l.name;
        EXPECT_GE(l.routeGlow, 1.0f) << l.name;
    }
}

TEST(LookTest, FromHexSplitsTheChannels) {
    expectColour(ql3d::fromHex(0x1A7CF5, 1.0f), 26.0f / 255.0f, 124.0f / 255.0f, 245.0f / 255.0f,
                 1.0f);
    const Colour route = ql3d::lookFor(0).route;
    const Colour made = ql3d::fromHex((26u << 16) | (124u << 8) | 245u, 1.0f);
    EXPECT_EQ(made.r, route.r);
    EXPECT_EQ(made.g, route.g);
    EXPECT_EQ(made.b, route.b);
    EXPECT_EQ(made.a, route.a);
    expectColour(ql3d::fromHex(0xFF0080, 0.25f), 1.0f, 0.0f, 128.0f / 255.0f, 0.25f);
    // Bits above the 24 colour bits are not part of the colour.
    expectColour(ql3d::fromHex(0xFF000000u, 1.0f), 0.0f, 0.0f, 0.0f, 1.0f);
}

TEST(LookTest, LinearConvertsTheColourChannelsOnly) {
    expectColour(ql3d::linear({1.0f, 1.0f, 1.0f, 0.5f}), 1.0f, 1.0f, 1.0f, 0.5f);
    expectColour(ql3d::linear({0.0f, 0.0f, 0.0f, 1.0f}), 0.0f, 0.0f, 0.0f, 1.0f);
    const Colour edge = ql3d::linear({0.04045f, 0.04045f, 0.04045f, 0.3f});
    EXPECT_EQ(edge.r, 0.04045f / 12.92f);
    EXPECT_EQ(edge.a, 0.3f);
    const Colour mid = ql3d::linear({0.5f, 0.25f, 0.75f, 1.0f});
    EXPECT_NEAR(mid.r, 0.214, 0.0005);
    EXPECT_NEAR(mid.g, std::pow((0.25 + 0.055) / 1.055, 2.4), 1e-6);
    EXPECT_NEAR(mid.b, std::pow((0.75 + 0.055) / 1.055, 2.4), 1e-6);
}

TEST(LookTest, LinearIsContinuousAtTheKnee) {
    const float below = ql3d::linear({0.04045f, 0, 0, 1}).r;
    const float above = ql3d::linear({std::nextafter(0.04045f, 1.0f), 0, 0, 1}).r;
    EXPECT_NEAR(below, above, 1e-6f);
    EXPECT_LT(below, above);
}

}  // namespace
