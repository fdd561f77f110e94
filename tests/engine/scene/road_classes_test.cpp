/*
 * Checks SceneBuilder's static lookups for road class strings. roadClass fills a half width and an
 * importance for a class, and skipHighway, isRail and isPath sort a class into word lists. Each
 * test walks a table of cases and tags every expectation with the class string, so a failure names
 * its row. Matching is exact: a capitalised word, a trailing space, an unknown class or an empty
 * string all get the fallback of 2.0 and 0.1.
 */
#include <gtest/gtest.h>

#include <string>

#include "ql3d/scene_builder.hpp"

using ql3d::SceneBuilder;

namespace {

TEST(RoadClasses, HalfWidthAndImportanceByClass) {
    struct Case {
        const char* cls;
        double halfWidth;
        double importance;
    };
    // Path-like classes get importance 0, except track at 0.05. Link roads are narrower than the
    // roads they join.
    const Case cases[] = {
        {"motorway", 7.5, 1.0},
        {"trunk", 7.0, 0.92},
        {"primary", 6.0, 0.82},
        {"secondary", 5.0, 0.68},
        {"tertiary", 4.5, 0.55},
        {"motorway_link", 3.8, 0.8},
        {"trunk_link", 3.6, 0.75},
        {"primary_link", 3.4, 0.7},
        {"secondary_link", 3.2, 0.6},
        {"tertiary_link", 3.0, 0.5},
        {"residential", 3.5, 0.32},
        {"unclassified", 3.2, 0.3},
        {"living_street", 3.0, 0.25},
        {"pedestrian", 3.0, 0.2},
        {"service", 2.2, 0.15},
        {"footway", 1.1, 0.0},
        {"path", 1.0, 0.0},
        {"cycleway", 1.1, 0.0},
        {"steps", 1.2, 0.0},
        {"bridleway", 1.0, 0.0},
        {"track", 1.6, 0.05},
        // Not in the table, or not spelt exactly as in it.
        {"busway", 2.0, 0.1},
        {"Motorway", 2.0, 0.1},
        {"motorway ", 2.0, 0.1},
        {"", 2.0, 0.1},
    };
    for (const Case& c : cases) {
        // Both outputs start at -1, so every row, the fallback rows included, shows that the call
        // writes both values.
        double width = -1.0;
        double importance = -1.0;
        SceneBuilder::roadClass(c.cls, width, importance);
        // EXPECT_EQ on doubles means the table values must come back exactly, not just close.
        EXPECT_EQ(width, c.halfWidth) << c.cls;
        EXPECT_EQ(importance, c.importance) << c.cls;
    }
}

TEST(RoadClasses, WordLists) {
    struct Case {
        const char* cls;
        bool skip;
        bool rail;
        bool path;
    };
    // At most one flag is set in each row. "tram_stop" and "Rail" show that the lists do not match
    // on a prefix or ignore case.
    const Case cases[] = {
        {"proposed", true, false, false},     {"construction", true, false, false},
        {"abandoned", true, false, false},    {"platform", true, false, false},
        {"elevator", true, false, false},     {"bus_stop", true, false, false},
        {"corridor", true, false, false},     {"raceway", true, false, false},
        {"razed", true, false, false},        {"disused", true, false, false},
        {"rail", false, true, false},         {"light_rail", false, true, false},
        {"narrow_gauge", false, true, false}, {"preserved", false, true, false},
        {"funicular", false, true, false},    {"monorail", false, true, false},
        {"tram", false, true, false},         {"footway", false, false, true},
        {"path", false, false, true},         {"cycleway", false, false, true},
        {"steps", false, false, true},        {"bridleway", false, false, true},
        {"track", false, false, true},        {"service", false, false, false},
        {"motorway", false, false, false},    {"Rail", false, false, false},
        {"tram_stop", false, false, false},   {"", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SceneBuilder::skipHighway(c.cls), c.skip) << c.cls;
        EXPECT_EQ(SceneBuilder::isRail(c.cls), c.rail) << c.cls;
        EXPECT_EQ(SceneBuilder::isPath(c.cls), c.path) << c.cls;
    }
}

}  // namespace
