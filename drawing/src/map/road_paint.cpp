/*
 * Turns a road's class, name state and detail level into a rank, stroke width and fade alpha taken
 * from a fixed class table, and picks the text a road is labelled with. Footway-like classes
 * without a name use a later fade range.
 */
#include "map/road_paint.hpp"

#include <array>

#include "map/detail_metrics.hpp"

namespace ql::drawing {

namespace {

struct RoadClass {
    std::string_view name;
    int rank;
    // Width is q·base clamped to min..max. Alpha ramps from 0 at q = fadeFrom up to 1 at q =
    // fadeTo.
    double base, min, max, fadeFrom, fadeTo;
    bool footway = false;  // fades in later when unnamed
};

constexpr std::array<RoadClass, 16> kRoadClasses{{
    {"motorway", 6, 15.0, 4.5, 12.0, 0.01, 0.025},
    {"trunk", 6, 15.0, 4.5, 12.0, 0.01, 0.025},
    {"primary", 5, 11.0, 3.5, 10.0, 0.02, 0.045},
    {"secondary", 4, 8.0, 2.8, 8.0, 0.025, 0.06},
    {"tertiary", 3, 6.0, 2.1, 6.0, 0.05, 0.12},
    {"residential", 2, 4.6, 1.6, 5.0, 0.08, 0.22},
    {"unclassified", 2, 4.6, 1.6, 5.0, 0.08, 0.22},
    {"living_street", 2, 4.6, 1.6, 5.0, 0.08, 0.22},
    {"road", 2, 4.6, 1.6, 5.0, 0.08, 0.22},
    {"service", 1, 3.2, 1.1, 3.5, 0.32, 0.78},
    {"steps", 0, 1.0, 0.65, 1.4, 1.0, 1.9},
    {"footway", 0, 1.0, 0.65, 1.4, 0.55, 1.35, true},
    {"path", 0, 1.0, 0.65, 1.4, 0.55, 1.35, true},
    {"pedestrian", 0, 1.0, 0.65, 1.4, 0.55, 1.35, true},
    {"cycleway", 0, 1.0, 0.65, 1.4, 0.55, 1.35, true},
    {"bridleway", 0, 1.0, 0.65, 1.4, 0.55, 1.35, true},
}};

// Footways and their kin show later when nobody gave them a name.
constexpr double kUnnamedFadeFrom = 0.85;
constexpr double kUnnamedFadeTo = 1.8;

}  // namespace

RoadPaint roadPaint(std::string_view roadClass, bool named, double q, double s,
                    double widthFactor) {
    constexpr std::string_view kLink = "_link";
    // The suffix is stripped only when something precedes it, so "motorway_link" reads as
    // "motorway" while a bare "_link" stays unknown.
    if (roadClass.size() >= kLink.size() + 1 && roadClass.ends_with(kLink)) {
        roadClass.remove_suffix(kLink.size());
    }
    const RoadClass* found = nullptr;
    // The whole table is scanned; with unique names, at most one entry matches.
    for (const RoadClass& c : kRoadClasses) {
        if (c.name == roadClass) found = &c;
    }
    if (!found) return {};
    const bool late = found->footway && !named;
    const double from = late ? kUnnamedFadeFrom : found->fadeFrom;
    const double to = late ? kUnnamedFadeTo : found->fadeTo;
    RoadPaint paint;
    paint.rank = found->rank;
    // Example: primary, q = 0.5, s = 1, factor 1 give 0.5·11 = 5.5, inside 3.5..10, so the width
    // is 5.5 px.
    paint.width = widthFactor * s * clampNaNLow(q * found->base, found->min, found->max);
    // Example at q = 1.0: a named footway gives t = 0.5625 and alpha ≈ 0.59, while an unnamed one
    // gives t ≈ 0.16 and alpha ≈ 0.07.
    paint.alpha = smoothstep01((q - from) / (to - from));
    return paint;
}

const char* labelText(const Dataset& data, const CountryRecord& record) {
    const char* display = data.str(record.displayName);
    // An empty display name falls back to the name; when both are empty, the empty name is
    // returned.
    return display[0] != '\0' ? display : data.str(record.name);
}

bool isNamed(const Dataset& data, const CountryRecord& record) {
    return labelText(data, record)[0] != '\0';
}

}  // namespace ql::drawing
