/*
 * Table-driven tests map OSM-style tags and a shape to a package layer and feature class through
 * qlexample::classify. They also check the 3D attribute string from roadAttributes and the default
 * heights from typeDefaultHeight. withTags builds a GeoFeature that holds only tags, so classify
 * sees nothing but those tags and the Shape passed alongside.
 */
#include "qlexample/osm_classes.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using qlexample::Layer;
using qlexample::Shape;

// featureClass is empty whenever the expected layer is None.
struct ClassCase {
    std::vector<std::pair<std::string, std::string>> tags;
    Shape shape;
    Layer layer;
    const char* featureClass;
};

// A failing case is shown by its tags, because the struct has no name.
void PrintTo(const ClassCase& c, std::ostream* os) {
    for (const auto& [k, v] : c.tags) *os << k << "=" << v << " ";
}

qlexample::GeoFeature withTags(const std::vector<std::pair<std::string, std::string>>& tags) {
    qlexample::GeoFeature f;
    for (const auto& [k, v] : tags) f.tags[k] = v;
    return f;
}

// Both raw OSM keys such as highway and building and the fclass key are classified. building:part
// counts as a building, and an extra amenity tag keeps the class "yes".
const ClassCase kClassCases[] = {
    {{{"highway", "secondary"}}, Shape::Line, Layer::Road, "secondary"},
    {{{"highway", "tertiary_link"}}, Shape::Line, Layer::Road, "tertiary_link"},
    {{{"highway", "steps"}}, Shape::Line, Layer::Road, "steps"},
    // Classes the scene skips or the router cannot follow are not written.
    {{{"highway", "elevator"}}, Shape::Line, Layer::None, ""},
    {{{"highway", "crossing"}}, Shape::Line, Layer::None, ""},
    // A pedestrian area is ground, its line a street.
    {{{"highway", "pedestrian"}, {"area", "yes"}}, Shape::Area, Layer::Landuse, "pedestrian"},
    {{{"place", "square"}}, Shape::Area, Layer::Landuse, "pedestrian"},
    {{{"natural", "water"}, {"water", "reservoir"}}, Shape::Area, Layer::Water, "water"},
    {{{"fclass", "park"}}, Shape::Area, Layer::Park, "park"},
    {{{"fclass", "grass"}}, Shape::Area, Layer::Park, "grass"},
    {{{"leisure", "park"}}, Shape::Area, Layer::Park, "park"},
    {{{"fclass", "commercial"}}, Shape::Area, Layer::Landuse, "commercial"},
    {{{"fclass", "bench"}}, Shape::Area, Layer::None, ""},
    {{{"building", "apartments"}}, Shape::Area, Layer::Building, "apartments"},
    {{{"building", "yes"}, {"amenity", "townhall"}}, Shape::Area, Layer::Building, "yes"},
    {{{"building", "construction"}}, Shape::Area, Layer::None, ""},
    {{{"building", "bridge"}}, Shape::Area, Layer::None, ""},
    {{{"building:part", "yes"}}, Shape::Area, Layer::Building, "yes"},
    // Walls are lines of no layer; a building outline given as a line is no building.
    {{{"barrier", "wall"}}, Shape::Line, Layer::None, ""},
    {{{"building", "yes"}}, Shape::Line, Layer::None, ""},
};

class OsmClasses : public testing::TestWithParam<ClassCase> {};

TEST_P(OsmClasses, MapTagsToThePackagesClasses) {
    const ClassCase& c = GetParam();
    const qlexample::Classification got = qlexample::classify(withTags(c.tags), c.shape);
    EXPECT_EQ(got.layer, c.layer);
    EXPECT_EQ(got.featureClass, c.featureClass);
}

INSTANTIATE_TEST_SUITE_P(Table, OsmClasses, testing::ValuesIn(kClassCases));

TEST(RoadAttributes, BridgesAndTunnelsFromTheOsmTags) {
    // bridge=no and tunnel=building_passage give the plain ground string. A layer of 99 comes out
    // as layer=0.
    const std::pair<std::vector<std::pair<std::string, std::string>>, const char*> cases[] = {
        {{}, "ql3d1;layer=0"},
        {{{"bridge", "yes"}, {"layer", "1"}}, "ql3d1;bridge=1;layer=1"},
        {{{"bridge", "no"}}, "ql3d1;layer=0"},
        {{{"tunnel", "yes"}, {"layer", "-1"}}, "ql3d1;tunnel=1;layer=-1"},
        // A passage through a building stays on the ground, drawn and routable.
        {{{"tunnel", "building_passage"}}, "ql3d1;layer=0"},
        {{{"bridge", "yes"}, {"layer", "99"}}, "ql3d1;bridge=1;layer=0"},
    };
    for (const auto& [tags, expected] : cases) {
        EXPECT_EQ(qlexample::roadAttributes(withTags(tags)), expected);
    }
}

TEST(TypeDefaultHeight, KnownTypesAndTheRest) {
    EXPECT_DOUBLE_EQ(qlexample::typeDefaultHeight("garage"), 3.0);
    EXPECT_DOUBLE_EQ(qlexample::typeDefaultHeight("office"), 22.0);
    // "castle" gets the same default height as the generic "yes".
    EXPECT_DOUBLE_EQ(qlexample::typeDefaultHeight("yes"), qlexample::typeDefaultHeight("castle"));
}

}  // namespace
