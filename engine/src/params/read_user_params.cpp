/*
 * Builds a UserParams by reading each field from a Source under its table name and converting it
 * by field type. Doubles pass through, integers are rounded and saturated into int32, flags use a
 * 0.5 threshold, three vignette doubles are clamped to their row limits, and colours come straight
 * from the source. A name without a table row reads through a fallback row whose default and
 * limits are all zero. Non-finite numbers are replaced by the row default before any conversion.
 */
#include <cmath>
#include <cstdint>
#include <limits>

#include "ql3d/params/source.hpp"
#include "ql3d/params/table.hpp"
#include "ql3d/user_params.hpp"

namespace ql3d::params {
namespace {

// Stands in for a name missing from the table; with the current table it is never used.
constexpr Spec kFallback{"?",
                         "?",
                         Kind::Double,
                         kAllGroup,
                         0.0,
                         0.0,
                         0.0,
                         0.0,
                         0.0,
                         nullptr,
                         {0.0f, 0.0f, 0.0f, 1.0f},
                         nullptr,
                         false,
                         ""};

// Adaptor that looks up each name's Spec row and writes the converted value into the caller's
// field. It holds only a reference, so the Source must outlive the Reader.
class Reader {
  public:
    explicit Reader(Source& source) : source_(source) {}

    // A value that is not finite would poison the camera or the integer conversions below;
    // it takes the row's default instead.
    double number(const char* name) {
        const Spec& row = rowFor(name);
        const double v = source_.number(row);
        // Example: a NaN for camFov becomes that row's default of 40, and only then is it rounded,
        // thresholded or clamped.
        return std::isfinite(v) ? v : row.defaultValue;
    }
    void raw(const char* name, double& field) { field = number(name); }
    void rounded(const char* name, std::int32_t& field) {
        // Clamped into the integer range first so the conversion is always defined.
        constexpr double lo = std::numeric_limits<std::int32_t>::min();
        constexpr double hi = std::numeric_limits<std::int32_t>::max();
        // Rounding comes before saturation. Example: 2.5 becomes 3, and 1e12 becomes 2147483647.
        double v = std::round(number(name));
        if (v > hi) v = hi;
        if (v < lo) v = lo;
        field = static_cast<std::int32_t>(v);
    }
    // 0.5 itself is off. A value blended between frames, such as 0.7, is on.
    void onOff(const char* name, bool& field) { field = number(name) > 0.5; }
    void clamped(const char* name, double& field) {
        // Uses the row's hard minimum and maximum, not its display range. Example: vignetteRadius
        // 2.0 becomes 1.5.
        const Spec& row = rowFor(name);
        double v = number(name);
        if (v > row.maximum) v = row.maximum;
        if (v < row.minimum) v = row.minimum;
        field = v;
    }
    // Colours skip the finite check and any clamping and are used as the source returns them.
    void colour(const char* name, Colour& field) { field = source_.colour(rowFor(name)); }

  private:
    // Unknown names resolve to kFallback instead of null, so every accessor can use the row
    // directly.
    static const Spec& rowFor(const char* name) {
        const Spec* row = find(name);
        return row ? *row : kFallback;
    }
    Source& source_;
};

}  // namespace

UserParams readUserParams(Source& source) {
    UserParams p;
    Reader r(source);
    // Choice rows are stored as rounded indices, so a value of 1.6 selects index 2.
    r.rounded("look", p.look);
    r.rounded("quality", p.quality);
    r.rounded("cameraMode", p.cameraMode);
    // raw applies no limits. Only the non-finite check stands between the source and these fields.
    r.raw("routeProgress", p.routeProgress);
    r.raw("camZoom", p.camZoom);
    r.raw("camPitch", p.camPitch);
    r.raw("camHeading", p.camHeading);
    r.raw("sunTime", p.sunTime);
    r.raw("camEast", p.camEast);
    r.raw("camNorth", p.camNorth);
    r.raw("camTargetHeight", p.camTargetHeight);
    r.raw("camFov", p.camFov);
    r.raw("camRoll", p.camRoll);
    r.raw("camSmoothing", p.camSmoothing);
    r.raw("camReveal", p.camReveal);
    r.rounded("camRevealEasing", p.camRevealEasing);
    r.rounded("camEasing", p.camEasing);
    r.raw("camLookAhead", p.camLookAhead);
    r.raw("camSpeedZoom", p.camSpeedZoom);
    // Flags read this way store true for any source value above 0.5.
    r.onOff("routeShow", p.routeShow);
    r.rounded("routeEasing", p.routeEasing);
    r.raw("routeRamp", p.routeRamp);
    r.onOff("routeStopAtStations", p.routeStopAtStations);
    r.onOff("routeCustomColour", p.routeCustomColour);
    // Colour rows keep their default in the table's colour column, which the source is handed
    // through the row.
    r.colour("routeColour", p.routeColour);
    r.raw("routeWidth", p.routeWidth);
    r.onOff("routeCasing", p.routeCasing);
    r.onOff("routeXray", p.routeXray);
    r.onOff("routeDot", p.routeDot);
    r.rounded("routeSymbol", p.routeSymbol);
    r.onOff("labelsShow", p.labelsShow);
    r.rounded("labelStyle", p.labelStyle);
    r.rounded("labelFont", p.labelFont);
    r.raw("labelSize", p.labelSize);
    r.onOff("labelReveal", p.labelReveal);
    r.raw("symbolSize", p.symbolSize);
    r.onOff("routePin", p.routePin);
    r.onOff("pinCustomColour", p.pinCustomColour);
    r.colour("pinColour", p.pinColour);
    r.onOff("terrainShow", p.terrainShow);
    r.raw("terrainExaggeration", p.terrainExaggeration);
    r.onOff("buildingsShow", p.buildingsShow);
    r.raw("buildingHeightScale", p.buildingHeightScale);
    r.onOff("buildingProvenance", p.buildingProvenance);
    r.onOff("roadsShow", p.roadsShow);
    r.raw("roadWidth", p.roadWidth);
    r.onOff("waterShow", p.waterShow);
    r.onOff("parksShow", p.parksShow);
    r.onOff("treesShow", p.treesShow);
    r.rounded("sunMode", p.sunMode);
    r.rounded("sunMonth", p.sunMonth);
    r.rounded("sunDay", p.sunDay);
    r.raw("sunUtcOffset", p.sunUtcOffset);
    r.raw("sunAzimuth", p.sunAzimuth);
    r.raw("sunElevation", p.sunElevation);
    r.onOff("shadows", p.shadows);
    r.raw("shadowStrength", p.shadowStrength);
    r.raw("aoStrength", p.aoStrength);
    r.raw("fog", p.fog);
    r.raw("exposure", p.exposure);
    // These three rows are the only ones forced into their table limits in this function.
    r.clamped("vignetteStrength", p.vignetteStrength);
    r.clamped("vignetteRadius", p.vignetteRadius);
    r.clamped("vignetteSoftness", p.vignetteSoftness);
    r.onOff("transparent", p.transparent);
    return p;
}

}  // namespace ql3d::params
