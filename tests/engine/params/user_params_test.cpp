/*
 * Tests readUserParams, which fills a UserParams record by asking a params Source for each engine
 * parameter in a fixed order and converting each number by its field's rule. RecordingSource
 * answers from its maps or the row default and records every name asked. That lets the tests check
 * the order of reads, agreement with the record's defaults, conversion of out-of-range, non-finite
 * and huge values, and colour pass-through.
 */
#include "ql3d/user_params.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/params/recording_source.hpp"
#include "ql3d/params/table.hpp"

using namespace ql3d::params;

TEST(ReadUserParams, AsksTheSourceInTheFixedOrder) {
    qltest::RecordingSource source;
    readUserParams(source);
    const std::vector<std::string> expected{"look",
                                            "quality",
                                            "cameraMode",
                                            "routeProgress",
                                            "camZoom",
                                            "camPitch",
                                            "camHeading",
                                            "sunTime",
                                            "camEast",
                                            "camNorth",
                                            "camTargetHeight",
                                            "camFov",
                                            "camRoll",
                                            "camSmoothing",
                                            "camReveal",
                                            "camRevealEasing",
                                            "camEasing",
                                            "camLookAhead",
                                            "camSpeedZoom",
                                            "routeShow",
                                            "routeEasing",
                                            "routeRamp",
                                            "routeStopAtStations",
                                            "routeCustomColour",
                                            "routeColour",
                                            "routeWidth",
                                            "routeCasing",
                                            "routeXray",
                                            "routeDot",
                                            "routeSymbol",
                                            "labelsShow",
                                            "labelStyle",
                                            "labelFont",
                                            "labelSize",
                                            "labelReveal",
                                            "symbolSize",
                                            "routePin",
                                            "pinCustomColour",
                                            "pinColour",
                                            "terrainShow",
                                            "terrainExaggeration",
                                            "buildingsShow",
                                            "buildingHeightScale",
                                            "buildingProvenance",
                                            "roadsShow",
                                            "roadWidth",
                                            "waterShow",
                                            "parksShow",
                                            "treesShow",
                                            "sunMode",
                                            "sunMonth",
                                            "sunDay",
                                            "sunUtcOffset",
                                            "sunAzimuth",
                                            "sunElevation",
                                            "shadows",
                                            "shadowStrength",
                                            "aoStrength",
                                            "fog",
                                            "exposure",
                                            "vignetteStrength",
                                            "vignetteRadius",
                                            "vignetteSoftness",
                                            "transparent"};
    // Comparing the whole vector catches a reordered, extra or missing read. The 64 names here and
    // the 16 rows handledByHull accepts together account for the table's 80 rows.
    EXPECT_EQ(source.asked, expected);
    // Everything read here is engine business; the shell reads the rest itself.
    for (const std::string& name : source.asked) EXPECT_FALSE(handledByHull(name)) << name;
}

// With no overrides every answer is the table default. The converted record must therefore equal a
// default-constructed UserParams, which ties the table defaults to the struct initialisers for the
// sampled fields.
TEST(ReadUserParams, TableDefaultsGiveTheRecordDefaults) {
    qltest::RecordingSource source;
    const ql3d::UserParams read = readUserParams(source);
    const ql3d::UserParams defaults;
    EXPECT_EQ(read.cameraMode, defaults.cameraMode);
    EXPECT_EQ(read.camRevealEasing, defaults.camRevealEasing);
    EXPECT_EQ(read.sunMonth, defaults.sunMonth);
    EXPECT_EQ(read.camZoom, defaults.camZoom);
    EXPECT_EQ(read.shadowStrength, defaults.shadowStrength);
    EXPECT_EQ(read.routeColour.b, defaults.routeColour.b);
    EXPECT_EQ(read.pinColour.r, defaults.pinColour.r);
    EXPECT_EQ(read.shadows, defaults.shadows);
    EXPECT_EQ(read.transparent, defaults.transparent);
}

// The cases show the rules. vignetteRadius is clamped to 0.05..1.5, vignetteStrength stops at 0,
// and camZoom passes 99 unchanged. Integer fields round halves away from zero (2.5 to 3, -2.5 to
// -3), and 11.49 gives 11. A bool such as routeShow is set only above 0.5.
TEST(ReadUserParams, ConvertsByEachFieldsRule) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double value;
        double expected;
    };
    const Case cases[] = {
        {"vignetteRadius", nan, 0.5},
        {"vignetteRadius", 7.0, 1.5},
        {"vignetteRadius", 0.0, 0.05},
        {"vignetteStrength", -1.0, 0.0},
        {"camZoom", 99.0, 99.0},
        {"look", 2.5, 3.0},
        {"look", -2.5, -3.0},
        {"sunMonth", 11.49, 11.0},
        {"routeShow", 0.5, 0.0},
        {"routeShow", 0.51, 1.0},
        // Values that are not finite take the row's default.
        {"camZoom", nan, 1.2},
        {"camPitch", inf, 36.0},
        {"cameraMode", nan, 1.0},
        {"shadows", -inf, 1.0},
        // Huge values saturate instead of overflowing the integer.
        {"look", 1e300, 2147483647.0},
        {"sunDay", -1e300, -2147483648.0},
    };
    // Each case overrides one parameter; every other read falls back to its table default.
    for (const Case& c : cases) {
        qltest::RecordingSource source;
        source.numbers[c.name] = c.value;
        const ql3d::UserParams p = readUserParams(source);
        const std::string n = c.name;
        // got picks the field matching the case name; a name left out of this chain would leave
        // got at 0.
        double got = 0.0;
        if (n == "vignetteRadius") got = p.vignetteRadius;
        if (n == "vignetteStrength") got = p.vignetteStrength;
        if (n == "camZoom") got = p.camZoom;
        if (n == "camPitch") got = p.camPitch;
        if (n == "look") got = p.look;
        if (n == "sunMonth") got = p.sunMonth;
        if (n == "sunDay") got = p.sunDay;
        if (n == "routeShow") got = p.routeShow;
        if (n == "cameraMode") got = p.cameraMode;
        if (n == "shadows") got = p.shadows;
        EXPECT_EQ(got, c.expected) << c.name << " = " << c.value;
    }
}

// Colours pass through unchanged. labelTexts and routeHeadSpeed are not among the names read from
// the source, so they keep their empty and zero starting values.
TEST(ReadUserParams, ColoursComeFromTheSource) {
    qltest::RecordingSource source;
    source.colours["pinColour"] = {0.1f, 0.2f, 0.3f, 0.4f};
    const ql3d::UserParams p = readUserParams(source);
    EXPECT_FLOAT_EQ(p.pinColour.a, 0.4f);
    EXPECT_FLOAT_EQ(p.pinColour.g, 0.2f);
    EXPECT_TRUE(p.labelTexts.empty());
    EXPECT_EQ(p.routeHeadSpeed, 0.0);
}
