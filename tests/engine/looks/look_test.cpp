/*
 * Checks the ql3d look table and its colour helpers. The tests cover the names in index order,
 * indices outside the table falling back to look 0, every listed colour being opaque with channels
 * in [0, 1], and every field of every look against the palette written out as hex numbers and
 * floats. They also check that fromHex splits 0xRRGGBB into channels divided by 255 and that
 * linear converts sRGB to linear values while passing alpha through.
 */
#include "ql3d/looks/look.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "ql3d/looks/colour_conversion.hpp"

namespace {

using ql3d::Colour;

// EXPECT_FLOAT_EQ allows a difference of a few units in the last place; tests that need bit-exact
// values use EXPECT_EQ instead.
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
        // The name stored in each look must match lookName for the same index.
        EXPECT_STREQ(ql3d::lookFor(i).name, ql3d::lookName(i));
    }
}

TEST(LookTest, IndicesOutsideTheTableGiveTheFirstLook) {
    // This covers both ends of the int32 range. Comparing addresses shows that the very same table
    // entry is returned, not merely an equal one.
    for (const std::int32_t index : {4, -1, 1000, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(&ql3d::lookFor(index), &ql3d::lookFor(0)) << index;
        EXPECT_STREQ(ql3d::lookName(index), "Hell") << index;
    }
}

TEST(LookTest, ColoursAreOpaqueAndInRange) {
    for (std::int32_t i = 0; i < ql3d::kLookCount; ++i) {
        const ql3d::Look& l = ql3d::lookFor(i);
        for (const Colour& c :
             {l.skyZenith,    l.skyHorizon,   l.ground,       l.landuse,     l.green,
              l.water,        l.streetCasing, l.streetMinor,  l.streetMajor, l.path,
              l.buildingWall, l.buildingRoof, l.route,        l.routeCasing, l.pin,
              l.sunColour,    l.skyColour,    l.bounceColour, l.treeCrown,   l.tint,
              l.rail}) {
            EXPECT_EQ(c.a, 1.0f) << l.name;
            for (const float v : {c.r, c.g, c.b}) {
                EXPECT_GE(v, 0.0f) << l.name;
                EXPECT_LE(v, 1.0f) << l.name;
            }
        }
        EXPECT_GT(l.sunStrength, 0.0f) << l.name;
        EXPECT_GT(l.fogFactor, 0.0f) << l.name;
        // routeGlow may be exactly 1 but never less, unlike the two strictly positive numbers
        // above it.
        EXPECT_GE(l.routeGlow, 1.0f) << l.name;
    }
}

TEST(LookTest, FromHexSplitsTheChannels) {
    // 0x1A7CF5 splits into 26, 124 and 245, each divided by 255.
    expectColour(ql3d::fromHex(0x1A7CF5, 1.0f), 26.0f / 255.0f, 124.0f / 255.0f, 245.0f / 255.0f,
                 1.0f);
    const Colour route = ql3d::lookFor(0).route;
    // The same channels are rebuilt with shifts and compared exactly with look 0's route colour.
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
    // 0.04045 lies on the linear segment, so it is divided by 12.92 and compared exactly.
    EXPECT_EQ(edge.r, 0.04045f / 12.92f);
    EXPECT_EQ(edge.a, 0.3f);
    const Colour mid = ql3d::linear({0.5f, 0.25f, 0.75f, 1.0f});
    // 0.5 maps to ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214.
    EXPECT_NEAR(mid.r, 0.214, 0.0005);
    EXPECT_NEAR(mid.g, std::pow((0.25 + 0.055) / 1.055, 2.4), 1e-6);
    EXPECT_NEAR(mid.b, std::pow((0.75 + 0.055) / 1.055, 2.4), 1e-6);
}

TEST(LookTest, LinearIsContinuousAtTheKnee) {
    // At the knee, both pieces give about 0.00313. The next float above must land within 1e-6 of
    // that value and strictly higher, which shows the curve is continuous and rising there.
    const float below = ql3d::linear({0.04045f, 0, 0, 1}).r;
    const float above = ql3d::linear({std::nextafter(0.04045f, 1.0f), 0, 0, 1}).r;
    EXPECT_NEAR(below, above, 1e-6f);
    EXPECT_LT(below, above);
}

// The four looks, field by field, as the palette was designed: colours as 0xRRGGBB, then the
// light and style numbers. Written out here so that a slip in the table shows.
TEST(LookTest, TableHoldsTheDesignedPalette) {
    struct ColourRow {
        // Member pointers let one loop read the same field from each look; hex[i] holds the value
        // for look i.
        Colour ql3d::Look::*field;
        const char* name;
        std::uint32_t hex[4];
    };
    const ColourRow colours[] = {
        {&ql3d::Look::skyZenith, "skyZenith", {0xA9CBEE, 0x0C1019, 0x0C2C52, 0xE6E2DC}},
        {&ql3d::Look::skyHorizon, "skyHorizon", {0xF1F4F8, 0x1F2633, 0x16406E, 0xF3F0EB}},
        {&ql3d::Look::ground, "ground", {0xF0EEE9, 0x1C1F25, 0x123B66, 0xE9E4DC}},
        {&ql3d::Look::landuse, "landuse", {0xEBE8E2, 0x1E2228, 0x134070, 0xE6E1D9}},
        {&ql3d::Look::green, "green", {0xB6E39F, 0x1A2A21, 0x154573, 0xE3DFD6}},
        {&ql3d::Look::water, "water", {0x8FCFF4, 0x0D1A29, 0x0B2F58, 0xD5D1CA}},
        {&ql3d::Look::streetCasing, "streetCasing", {0xDCD8D1, 0x14161A, 0x0E335C, 0xDCD6CC}},
        {&ql3d::Look::streetMinor, "streetMinor", {0xFFFFFF, 0x3A3F47, 0x5C92CC, 0xF1EDE6}},
        {&ql3d::Look::streetMajor, "streetMajor", {0xFDE9B0, 0x7A6238, 0x8DBBEA, 0xF3EFE8}},
        {&ql3d::Look::path, "path", {0xF7F5F1, 0x2C3037, 0x3E74AD, 0xECE7DF}},
        {&ql3d::Look::buildingWall, "buildingWall", {0xE9E7E3, 0x323843, 0x2A6AA8, 0xEEE9E1}},
        {&ql3d::Look::buildingRoof, "buildingRoof", {0xFBFAF8, 0x474E5A, 0x6EA4DC, 0xF6F3EE}},
        {&ql3d::Look::route, "route", {0x1A7CF5, 0x3D9BFF, 0xFFD24A, 0xE8552F}},
        {&ql3d::Look::routeCasing, "routeCasing", {0xFFFFFF, 0xE4F0FF, 0x0C2C52, 0xFFFFFF}},
        {&ql3d::Look::pin, "pin", {0xF0443A, 0xFF5D52, 0xFFFFFF, 0x1D1D1F}},
        {&ql3d::Look::sunColour, "sunColour", {0xFFF4E4, 0xD0DCFF, 0xFFFFFF, 0xFFF2E2}},
        {&ql3d::Look::skyColour, "skyColour", {0xE3ECF8, 0xAAB5C9, 0xBCD4F0, 0xE6ECF4}},
        {&ql3d::Look::bounceColour, "bounceColour", {0xF3EEE6, 0x3A4250, 0x6C8FB8, 0xF0E8DC}},
        {&ql3d::Look::treeCrown, "treeCrown", {0x9CD57D, 0x2A4634, 0x2F6AA6, 0xE4DFD6}},
        {&ql3d::Look::tint, "tint", {0xFFF0DC, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
        {&ql3d::Look::rail, "rail", {0xB9B4AD, 0x4A515E, 0x8DBBEA, 0xC9C1B4}},
    };
    struct NumberRow {
        float ql3d::Look::*field;
        const char* name;
        float value[4];
    };
    const NumberRow numbers[] = {
        {&ql3d::Look::sunStrength, "sunStrength", {0.45f, 0.22f, 0.65f, 0.8f}},
        {&ql3d::Look::skyStrength, "skyStrength", {0.7f, 0.66f, 0.45f, 0.38f}},
        {&ql3d::Look::bounceStrength, "bounceStrength", {0.18f, 0.06f, 0.12f, 0.12f}},
        {&ql3d::Look::fogFactor, "fogFactor", {0.9f, 1.3f, 0.7f, 0.8f}},
        {&ql3d::Look::routeGlow, "routeGlow", {1.0f, 2.0f, 1.2f, 1.0f}},
        {&ql3d::Look::contactShadow, "contactShadow", {0.75f, 0.45f, 0.35f, 0.5f}},
        {&ql3d::Look::wallGradient, "wallGradient", {0.3f, 0.3f, 0.2f, 0.3f}},
        {&ql3d::Look::buildingScatter, "buildingScatter", {0.06f, 0.08f, 0.0f, 0.0f}},
        {&ql3d::Look::tintShare, "tintShare", {0.45f, 0.0f, 0.0f, 0.0f}},
    };
    // The columns follow look index order 0 to 3: Hell, Nacht, Blaupause and Ton.
    for (std::int32_t i = 0; i < ql3d::kLookCount; ++i) {
        const ql3d::Look& look = ql3d::lookFor(i);
        for (const ColourRow& row : colours) {
            const Colour& c = look.*row.field;
            const std::uint32_t hex = row.hex[i];
            // The comparison is exact, so the table must hold the same float as the byte / 255.0f
            // computed here.
            EXPECT_EQ(c.r, static_cast<float>(hex >> 16) / 255.0f) << look.name << " " << row.name;
            EXPECT_EQ(c.g, static_cast<float>((hex >> 8) & 0xFFu) / 255.0f)
                << look.name << " " << row.name;
            EXPECT_EQ(c.b, static_cast<float>(hex & 0xFFu) / 255.0f)
                << look.name << " " << row.name;
            EXPECT_EQ(c.a, 1.0f) << look.name << " " << row.name;
        }
        // The light and style numbers are compared exactly as well, against the float literals in
        // the table above.
        for (const NumberRow& row : numbers)
            EXPECT_EQ(look.*row.field, row.value[i]) << look.name << " " << row.name;
    }
}

}  // namespace
