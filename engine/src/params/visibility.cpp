/*
 * Decides whether a parameter's control is shown, from the current values of the settings it
 * depends on. UiState reads a setting from its values map first and falls back to the default in
 * the spec table found by find, so an unset setting behaves as its default. A setting listed in
 * animating counts as on and as matching every mode, so its dependants stay visible while it
 * animates. visible maps each dependent name to one rule and shows every other name.
 */
#include "ql3d/params/visibility.hpp"

#include <cmath>
#include <string_view>

#include "ql3d/params/table.hpp"

namespace ql3d::params {

// A name found neither in values nor in the table reads as 0.
double UiState::value(const std::string& name) const {
    if (auto it = values.find(name); it != values.end()) return it->second;
    const Spec* row = find(name);
    return row ? row->defaultValue : 0.0;
}

// The threshold is 0.5: a stored 0.4 is off and 0.6 is on.
bool UiState::on(const std::string& name) const {
    if (animating.count(name)) return true;
    if (auto it = values.find(name); it != values.end()) return it->second > 0.5;
    const Spec* row = find(name);
    return row ? row->defaultValue > 0.5 : false;
}

bool UiState::is(const std::string& name, int k) const {
    if (animating.count(name)) return true;
    double v;
    if (auto it = values.find(name); it != values.end()) {
        v = it->second;
    } else if (const Spec* row = find(name)) {
        v = row->defaultValue;
    } else {
        // A setting missing from the table acts as mode 0, so for example sunTime would still
        // show.
        return k == 0;
    }
    // std::round rounds halves away from zero; a NaN mode matches no option.
    return std::round(v) == static_cast<double>(k);
}

bool visible(const std::string& name, const UiState& ui) {
    const std::string_view n(name);
    // A linear scan of a short list of string_view literals, so no strings are built per test.
    auto any = [&](std::initializer_list<std::string_view> names) {
        for (std::string_view candidate : names) {
            if (candidate == n) return true;
        }
        return false;
    };
    if (any({"mapFile", "routeFile"})) return ui.is("mapSource", 1);
    if (any({"labelTexts", "labelStyle", "labelFont", "labelSize", "labelReveal"}))
        return ui.on("labelsShow");
    if (any({"camSmoothing", "camLookAhead", "camSpeedZoom"}))
        return ui.is("cameraMode", 1) || ui.is("cameraMode", 3);
    if (any({"camReveal", "camRevealEasing"})) return ui.is("cameraMode", 2);
    if (n == "flightHeight") return ui.is("routeKind", 2);
    if (any({"sunTime", "sunMonth", "sunDay", "sunUtcOffset"})) return ui.is("sunMode", 0);
    if (any({"sunAzimuth", "sunElevation"})) return ui.is("sunMode", 1);
    if (any({"motionSamples", "shutterAngle", "motionBoost"})) return ui.on("motionBlur");
    if (n == "routeColour") return ui.on("routeCustomColour");
    if (n == "pinColour") return ui.on("pinCustomColour");
    if (n == "shadowStrength") return ui.on("shadows");
    // Names with no rule are always shown.
    return true;
}

}  // namespace ql3d::params
