/*
 * Gathers every value that shapes a frame into one plain struct of numbers, flags, two colours and
 * a text, each with an in-class default, so a default-constructed UserParams can be used without
 * reading any source. readUserParams builds a fresh one from a params::Source in a fixed order and
 * returns it by value, so each caller holds its own copy.
 */
#pragma once

#include <cstdint>
#include <string>

#include "ql3d/colour.hpp"

namespace ql3d {

namespace params {
// Only forward-declared here: readUserParams takes the source by reference, so this header needs
// no definition of Source.
class Source;
}

// The parameter values that shape one frame, read at one time. Defaults equal the table's.
struct UserParams {
    std::int32_t look = 0;
    std::int32_t quality = 0;
    std::int32_t cameraMode = 1;
    double routeProgress = 1.0;
    std::int32_t routeEasing = 0;
    double routeRamp = 0.2;
    bool routeStopAtStations = false;
    std::int32_t camEasing = 0;
    double camZoom = 1.2;
    double camPitch = 36.0;
    double camHeading = -20.0;
    double camRoll = 0.0;
    double camFov = 40.0;
    double camEast = 0.0;
    double camNorth = 0.0;
    double camTargetHeight = 0.0;
    double camSmoothing = 250.0;
    double camReveal = 0.0;
    double camLookAhead = 0.2;
    double camSpeedZoom = 0.5;
    double routeHeadSpeed = 0.0;  // set by the shell, metres per second
    std::int32_t camRevealEasing = 10;
    std::int32_t sunMode = 0;
    std::int32_t sunMonth = 9;
    std::int32_t sunDay = 15;
    double sunTime = 16.0;
    double sunUtcOffset = 2.0;
    double sunAzimuth = 225.0;
    double sunElevation = 35.0;
    bool shadows = true;
    double shadowStrength = 0.75;
    double aoStrength = 0.6;
    double fog = 0.3;
    double exposure = 0.0;
    double vignetteStrength = 0.0;
    double vignetteRadius = 0.5;
    double vignetteSoftness = 0.5;
    bool terrainShow = true;
    double terrainExaggeration = 1.0;
    bool buildingsShow = true;
    double buildingHeightScale = 1.0;
    bool buildingProvenance = false;
    bool roadsShow = true;
    double roadWidth = 1.0;
    bool waterShow = true;
    bool parksShow = true;
    bool treesShow = true;
    bool routeShow = true;
    bool routeCustomColour = false;
    Colour routeColour{0.1f, 0.49f, 0.96f, 1.0f};
    double routeWidth = 14.0;
    bool routeCasing = true;
    bool routeXray = true;
    bool routeDot = true;
    std::int32_t routeSymbol = 0;
    double symbolSize = 16.0;
    bool routePin = true;
    bool labelsShow = true;
    // Unlike the other fields, this one owns heap memory, so copying a UserParams also copies the
    // whole text.
    std::string labelTexts;  // set by the shell
    std::int32_t labelStyle = 0;
    std::int32_t labelFont = 0;
    double labelSize = 30.0;
    bool labelReveal = true;
    bool pinCustomColour = false;
    Colour pinColour{0.94f, 0.27f, 0.23f, 1.0f};
    bool transparent = false;
};

namespace params {

// Reads the 64 parameters the engine uses from a source, in a fixed order.
UserParams readUserParams(Source& source);

}  // namespace params
}  // namespace ql3d
