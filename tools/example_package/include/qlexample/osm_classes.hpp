#pragma once

#include "qlexample/geojson.hpp"

#include <string>
#include <string_view>

namespace qlexample {

// The package layer a source feature goes to.
enum class Layer { None, Road, Water, Park, Landuse, Building };

// Which geometry of a feature a rule takes: its lines or its polygons.
enum class Shape { Line, Area };

// One row of the tag table: a feature whose tag `key` has the value `value` ("*": any value)
// goes with its `shape` geometry to `layer` with the class `featureClass` (empty: the tag's
// value itself).
struct TagRule {
    const char* key;
    const char* value;
    Shape shape;
    Layer layer;
    const char* featureClass;
};

struct Classification {
    Layer layer = Layer::None;
    std::string featureClass;
};

// The first rule of the table that matches the feature's tags for that geometry.
Classification classify(const GeoFeature& feature, Shape shape);

// Road decks from the OSM tags `bridge`, `tunnel` and `layer`: the "ql3d1;" attributes of a
// road record, e.g. "ql3d1;bridge=1;layer=1", or "ql3d1;layer=0" on the ground.
std::string roadAttributes(const GeoFeature& feature);

// Height of a building in metres from the type alone, for outlines without height or levels.
double typeDefaultHeight(std::string_view buildingType);

}  // namespace qlexample
