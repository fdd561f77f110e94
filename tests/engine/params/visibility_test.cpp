/*
 * Checks which parameters the UI shows, depending on the parameter that controls them. Each case
 * puts one value into a fresh UiState, may mark that controller as animating, and compares
 * visible() with the expected answer. A second test leaves the state empty, so values come from
 * the parameter table's defaults and unknown names read as zero.
 */
#include "ql3d/params/visibility.hpp"

#include <gtest/gtest.h>

#include "ql3d/params/table.hpp"

using namespace ql3d::params;

TEST(Visibility, FollowsTheControllingParameter) {
    struct Case {
        const char* name;
        const char* controller;
        double value;
        bool animated;
        bool expected;
    };
    // The animated rows show parameters that the same value would hide: flightHeight is hidden at
    // routeKind 0 but shown while routeKind is animating. shadowStrength is hidden with shadows at
    // 0.4 and shown at 0.6.
    const Case cases[] = {
        {"mapFile", "mapSource", 0, false, false},
        {"routeFile", "mapSource", 1, false, true},
        {"labelFont", "labelsShow", 0, false, false},
        {"labelTexts", "labelsShow", 1, false, true},
        {"camSmoothing", "cameraMode", 0, false, false},
        {"camLookAhead", "cameraMode", 1, false, true},
        {"camSpeedZoom", "cameraMode", 3, false, true},
        {"camSpeedZoom", "cameraMode", 2, false, false},
        {"camReveal", "cameraMode", 2, false, true},
        {"camRevealEasing", "cameraMode", 1, false, false},
        {"flightHeight", "routeKind", 2, false, true},
        {"flightHeight", "routeKind", 1, false, false},
        {"flightHeight", "routeKind", 0, true, true},
        {"sunTime", "sunMode", 0, false, true},
        {"sunUtcOffset", "sunMode", 1, false, false},
        {"sunAzimuth", "sunMode", 1, false, true},
        {"sunElevation", "sunMode", 0, false, false},
        {"sunElevation", "sunMode", 0, true, true},
        {"motionSamples", "motionBlur", 0, false, false},
        {"motionBoost", "motionBlur", 0, true, true},
        {"routeColour", "routeCustomColour", 1, false, true},
        {"routeColour", "routeCustomColour", 0, false, false},
        {"pinColour", "pinCustomColour", 0, false, false},
        {"pinColour", "pinCustomColour", 0, true, true},
        {"shadowStrength", "shadows", 0.4, false, false},
        {"shadowStrength", "shadows", 0.6, false, true},
        {"camZoom", "cameraMode", 0, false, true},
        {"info", "mapSource", 1, false, true},
        // Modes round halves away from zero.
        {"flightHeight", "routeKind", 1.5, false, true},
        {"camReveal", "cameraMode", 1.49, false, false},
    };
    for (const Case& c : cases) {
        // A new state for each case, so no value or animation from an earlier case carries over.
        UiState ui;
        ui.values[c.controller] = c.value;
        if (c.animated) ui.animating.insert(c.controller);
        EXPECT_EQ(visible(c.name, ui), c.expected) << c.name << " with " << c.controller << " = "
                                                   << c.value << (c.animated ? " (animated)" : "");
    }
}

TEST(Visibility, MissingValuesFallBackToTheTableDefaults) {
    const UiState ui;
    EXPECT_FALSE(visible("mapFile", ui));      // mapSource defaults to the example
    EXPECT_TRUE(visible("camSmoothing", ui));  // cameraMode defaults to route following
    EXPECT_TRUE(visible("sunTime", ui));
    EXPECT_TRUE(visible("labelFont", ui));
    EXPECT_EQ(ui.value("camFov"), 40.0);
    // An unknown name reads as 0, so it is off and matches mode 0 but not mode 1.
    EXPECT_EQ(ui.value("nonsense"), 0.0);
    EXPECT_FALSE(ui.on("nonsense"));
    EXPECT_TRUE(ui.is("nonsense", 0));
    EXPECT_FALSE(ui.is("nonsense", 1));
}
