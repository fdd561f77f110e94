#include "ql3d/scene_builder.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

// The road classes of the map data (exact, case-sensitive words) and how they are drawn.
namespace ql3d {

namespace {

// Never drawn: planned, ruined or not really a way.
constexpr std::array<std::string_view, 10> kSkip = {
    "proposed", "construction", "abandoned", "platform", "elevator",
    "bus_stop", "corridor",     "raceway",   "razed",    "disused",
};

constexpr std::array<std::string_view, 7> kRails = {
    "rail", "light_rail", "narrow_gauge", "preserved", "funicular", "monorail", "tram",
};

constexpr std::array<std::string_view, 6> kPaths = {
    "footway", "path", "cycleway", "steps", "bridleway", "track",
};

struct RoadClassRow {
    std::string_view cls;
    double halfWidth;   // metres from the centre line at road width factor 1
    double importance;  // 0..1, blends the ribbon toward its second colour
};

constexpr std::array<RoadClassRow, 21> kClasses = {{
    {"motorway", 7.5, 1.0},       {"trunk", 7.0, 0.92},       {"primary", 6.0, 0.82},
    {"secondary", 5.0, 0.68},     {"tertiary", 4.5, 0.55},    {"motorway_link", 3.8, 0.8},
    {"trunk_link", 3.6, 0.75},    {"primary_link", 3.4, 0.7}, {"secondary_link", 3.2, 0.6},
    {"tertiary_link", 3.0, 0.5},  {"residential", 3.5, 0.32}, {"unclassified", 3.2, 0.3},
    {"living_street", 3.0, 0.25}, {"pedestrian", 3.0, 0.2},   {"service", 2.2, 0.15},
    {"footway", 1.1, 0.0},        {"path", 1.0, 0.0},         {"cycleway", 1.1, 0.0},
    {"steps", 1.2, 0.0},          {"bridleway", 1.0, 0.0},    {"track", 1.6, 0.05},
}};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, const std::string& cls) {
    return std::find(words.begin(), words.end(), cls) != words.end();
}

}  // namespace

bool SceneBuilder::skipHighway(const std::string& cls) {
    return contains(kSkip, cls);
}

bool SceneBuilder::isRail(const std::string& cls) {
    return contains(kRails, cls);
}

bool SceneBuilder::isPath(const std::string& cls) {
    return contains(kPaths, cls);
}

void SceneBuilder::roadClass(const std::string& cls, double& width, double& importance) {
    for (const RoadClassRow& row : kClasses) {
        if (row.cls == cls) {
            width = row.halfWidth;
            importance = row.importance;
            return;
        }
    }
    width = 2.0;
    importance = 0.1;
}

}  // namespace ql3d
