#include "qlexample/osm_classes.hpp"

#include <array>
#include <cstdlib>
#include <string>

namespace qlexample {

namespace {

// Every mapping from source tags to the package's classes. The road classes are those the
// scene draws and the router follows; green classes are those the scene plants trees on or
// leaves open ("grass", "meadow"). The central extract writes its class as `fclass`, the OSM
// exports write plain OSM tags; the reader maps the central buildings' `type` to `building`.
// Rows are tried in order.
constexpr TagRule kTagTable[] = {
    // Streets and paths: the class is the OSM value.
    {"highway", "motorway", Shape::Line, Layer::Road, ""},
    {"highway", "trunk", Shape::Line, Layer::Road, ""},
    {"highway", "primary", Shape::Line, Layer::Road, ""},
    {"highway", "secondary", Shape::Line, Layer::Road, ""},
    {"highway", "tertiary", Shape::Line, Layer::Road, ""},
    {"highway", "motorway_link", Shape::Line, Layer::Road, ""},
    {"highway", "trunk_link", Shape::Line, Layer::Road, ""},
    {"highway", "primary_link", Shape::Line, Layer::Road, ""},
    {"highway", "secondary_link", Shape::Line, Layer::Road, ""},
    {"highway", "tertiary_link", Shape::Line, Layer::Road, ""},
    {"highway", "residential", Shape::Line, Layer::Road, ""},
    {"highway", "unclassified", Shape::Line, Layer::Road, ""},
    {"highway", "living_street", Shape::Line, Layer::Road, ""},
    {"highway", "pedestrian", Shape::Line, Layer::Road, ""},
    {"highway", "service", Shape::Line, Layer::Road, ""},
    {"highway", "footway", Shape::Line, Layer::Road, ""},
    {"highway", "path", Shape::Line, Layer::Road, ""},
    {"highway", "cycleway", Shape::Line, Layer::Road, ""},
    {"highway", "steps", Shape::Line, Layer::Road, ""},
    {"highway", "bridleway", Shape::Line, Layer::Road, ""},
    {"highway", "track", Shape::Line, Layer::Road, ""},
    // Squares and pedestrian areas are paved ground.
    {"place", "square", Shape::Area, Layer::Landuse, "pedestrian"},
    {"highway", "pedestrian", Shape::Area, Layer::Landuse, "pedestrian"},
    {"highway", "footway", Shape::Area, Layer::Landuse, "pedestrian"},
    // Water.
    {"natural", "water", Shape::Area, Layer::Water, "water"},
    {"waterway", "riverbank", Shape::Area, Layer::Water, "water"},
    {"landuse", "basin", Shape::Area, Layer::Water, "water"},
    // Green areas.
    {"leisure", "park", Shape::Area, Layer::Park, "park"},
    {"leisure", "garden", Shape::Area, Layer::Park, "garden"},
    {"landuse", "grass", Shape::Area, Layer::Park, "grass"},
    {"landuse", "meadow", Shape::Area, Layer::Park, "meadow"},
    {"landuse", "forest", Shape::Area, Layer::Park, "forest"},
    {"natural", "wood", Shape::Area, Layer::Park, "wood"},
    {"natural", "scrub", Shape::Area, Layer::Park, "scrub"},
    {"landuse", "cemetery", Shape::Area, Layer::Park, "cemetery"},
    {"fclass", "park", Shape::Area, Layer::Park, "park"},
    {"fclass", "grass", Shape::Area, Layer::Park, "grass"},
    {"fclass", "meadow", Shape::Area, Layer::Park, "meadow"},
    {"fclass", "forest", Shape::Area, Layer::Park, "forest"},
    {"fclass", "scrub", Shape::Area, Layer::Park, "scrub"},
    {"fclass", "cemetery", Shape::Area, Layer::Park, "cemetery"},
    // Built-up land.
    {"landuse", "commercial", Shape::Area, Layer::Landuse, "commercial"},
    {"landuse", "residential", Shape::Area, Layer::Landuse, "residential"},
    {"landuse", "industrial", Shape::Area, Layer::Landuse, "industrial"},
    {"landuse", "retail", Shape::Area, Layer::Landuse, "retail"},
    {"fclass", "commercial", Shape::Area, Layer::Landuse, "commercial"},
    {"fclass", "residential", Shape::Area, Layer::Landuse, "residential"},
    {"fclass", "industrial", Shape::Area, Layer::Landuse, "industrial"},
    {"fclass", "retail", Shape::Area, Layer::Landuse, "retail"},
    // Buildings: outlines that stand no building are left out; the class is the type.
    {"building", "no", Shape::Area, Layer::None, ""},
    {"building", "construction", Shape::Area, Layer::None, ""},
    {"building", "bridge", Shape::Area, Layer::None, ""},
    {"building", "*", Shape::Area, Layer::Building, ""},
    {"building:part", "no", Shape::Area, Layer::None, ""},
    {"building:part", "*", Shape::Area, Layer::Building, ""},
};

struct TypeHeight {
    const char* type;
    double metres;
};

// Typical heights of central Hamburg's buildings by type; "yes" and unknown types take the
// height of a five-storey block.
constexpr TypeHeight kTypeHeights[] = {
    {"apartments", 18.0},    {"residential", 15.0},
    {"house", 8.0},          {"semidetached_house", 8.0},
    {"office", 22.0},        {"commercial", 18.0},
    {"retail", 15.0},        {"hotel", 22.0},
    {"public", 18.0},        {"civic", 18.0},
    {"university", 18.0},    {"school", 12.0},
    {"church", 25.0},        {"cathedral", 30.0},
    {"train_station", 15.0}, {"warehouse", 20.0},
    {"industrial", 12.0},    {"parking", 12.0},
    {"garage", 3.0},         {"shed", 3.0},
    {"kiosk", 3.0},          {"toilets", 3.0},
    {"roof", 4.0},           {"service", 4.0},
    {"houseboat", 4.0},      {"ship", 8.0},
    {"storage_tank", 10.0},  {"temporary", 3.0},
};
constexpr double kOtherTypeHeight = 16.0;

bool isYes(const std::string& value) {
    return !value.empty() && value != "no" && value != "0" && value != "false";
}

}  // namespace

Classification classify(const GeoFeature& feature, Shape shape) {
    for (const TagRule& rule : kTagTable) {
        if (rule.shape != shape) continue;
        const std::string value = feature.tag(rule.key);
        if (value.empty()) continue;
        if (std::string_view(rule.value) != "*" && value != rule.value) continue;
        if (rule.layer == Layer::None) return {};
        return {rule.layer, *rule.featureClass ? std::string(rule.featureClass) : value};
    }
    return {};
}

std::string roadAttributes(const GeoFeature& feature) {
    // A passage through a building runs on the ground and stays drawn and routable.
    const std::string tunnel = feature.tag("tunnel");
    const bool isTunnel = isYes(tunnel) && tunnel != "building_passage";
    const bool isBridge = isYes(feature.tag("bridge"));
    long layer = std::strtol(feature.tag("layer").c_str(), nullptr, 10);
    if (layer < -5 || layer > 5) layer = 0;
    std::string text = "ql3d1;";
    if (isBridge) text += "bridge=1;";
    if (isTunnel) text += "tunnel=1;";
    return text + "layer=" + std::to_string(layer);
}

double typeDefaultHeight(std::string_view buildingType) {
    for (const TypeHeight& t : kTypeHeights) {
        if (buildingType == t.type) return t.metres;
    }
    return kOtherTypeHeight;
}

}  // namespace qlexample
