/*
 * Tests the graph that RoadRouter builds from a dataset. The tests cover which features count as
 * roads, how points merge into nodes after rounding to micro-degrees, and how edges and adjacency
 * lists are ordered. They also cover which bad inputs leave the graph empty with an error that
 * every later route call repeats. Datasets come from .qld files written by qltest::QldWriter, or
 * are edited in memory after loading to reach states the writer would not produce.
 */
#include "ql/road_router.hpp"

#include "ql/haversine.hpp"
#include "qltest/qld_writer.hpp"
#include "qltest/road_grid.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using qltest::roadGridPoint;
using qltest::roadLine;

// A failed load is reported but does not stop the test; the dataset is returned either way.
ql::Dataset loadFile(const qltest::QldWriter& w) {
    qltest::TempDir dir("ql-roads");
    w.write(dir / "roads.qld");
    ql::Dataset data;
    std::string error;
    EXPECT_TRUE(data.load((dir / "roads.qld").string(), &error)) << error;
    return data;
}

// unitsPerDegree sets the file's quantisation; the default stores one unit per micro-degree.
ql::Dataset oneLine(const std::string& featureClass, std::vector<ql::Point> points,
                    uint32_t unitsPerDegree = 1000000) {
    qltest::QldWriter w(unitsPerDegree);
    w.add(roadLine(featureClass, std::move(points)));
    return loadFile(w);
}

// A one-edge line, the grid's A-B, of the given feature class.
ql::Dataset shortLine(const std::string& featureClass) {
    return oneLine(featureClass, {roadGridPoint(0, 0), roadGridPoint(1, 0)});
}

// An unusable graph must hold its error and no nodes, adjacency or edges. A later route call must
// then fail with the same message and an empty result.
void expectUnusable(const ql::RoadRouter& router, const std::string& message) {
    const ql::RoadRouter::Graph& g = router.graph();
    EXPECT_EQ(g.error, message);
    EXPECT_TRUE(g.nodes.empty());
    EXPECT_TRUE(g.adjacency.empty());
    EXPECT_TRUE(g.edges.empty());
    // Every routing repeats the graph's message.
    const ql::RoadRouteResult r = router.route({roadGridPoint(0, 0), roadGridPoint(1, 0)}, 150.0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, message);
    EXPECT_TRUE(r.points.empty());
    EXPECT_TRUE(r.stations.empty());
    EXPECT_EQ(r.metres, 0.0);
}

TEST(RoadRouterGraph, GridKeepsOnlyOpenRoadLines) {
    const ql::RoadRouter router(loadFile(qltest::roadGridFile()));
    const ql::RoadRouter::Graph& g = router.graph();
    ASSERT_EQ(g.error, "");
    // A B C from the first line, D E F from the second; river, "_link" and ring add nothing.
    const std::vector<ql::Point> nodes = {roadGridPoint(0, 0), roadGridPoint(1, 0),
                                          roadGridPoint(2, 0), roadGridPoint(0, 1),
                                          roadGridPoint(1, 1), roadGridPoint(2, 1)};
    // Nodes appear in the order their points are first met, and shared points are not repeated.
    ASSERT_EQ(g.nodes.size(), nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(g.nodes[i].lon, nodes[i].lon) << i;
        EXPECT_EQ(g.nodes[i].lat, nodes[i].lat) << i;
    }
    struct Expected {
        uint32_t from, to;
    };
    // Edges keep the input order and each stores its from and to nodes as given. Adjacency lists
    // each edge at both of its ends, so E reaches D through edge 2 (from D to E).
    const Expected edges[] = {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {0, 3}, {2, 5}, {0, 4}};
    ASSERT_EQ(g.edges.size(), std::size(edges));
    ASSERT_EQ(g.adjacency.size(), nodes.size());
    for (size_t i = 0; i < std::size(edges); ++i) {
        const ql::RoadRouter::Edge& e = g.edges[i];
        EXPECT_EQ(e.from, edges[i].from) << i;
        EXPECT_EQ(e.to, edges[i].to) << i;
        // Edge metres are exactly the haversine distance of the two rounded node positions.
        EXPECT_EQ(e.metres, ql::haversineMetres(g.nodes[e.from], g.nodes[e.to])) << i;
    }
    // Node A: edges 0 (to B), 4 (to D) and 6 (to E), in edge order.
    ASSERT_EQ(g.adjacency[0].size(), 3u);
    EXPECT_EQ(g.adjacency[0][0].to, 1u);
    EXPECT_EQ(g.adjacency[0][1].to, 3u);
    EXPECT_EQ(g.adjacency[0][2].to, 4u);
    EXPECT_EQ(g.adjacency[0][2].edge, 6u);
    EXPECT_EQ(g.adjacency[0][2].metres, g.edges[6].metres);
    EXPECT_EQ(g.adjacency[4][0].to, 3u);  // E: back to D first
    EXPECT_EQ(g.adjacency[4][0].edge, 2u);
}

TEST(RoadRouterGraph, RoadClasses) {
    // Every listed class builds one edge, and so does a class with a single "_link" suffix after a
    // listed name. Matching is case-sensitive, so "Primary" fails. A bare or doubled "_link", an
    // unlisted stem and the empty class all fail.
    const char* const roads[] = {"motorway", "trunk",        "primary",      "secondary",
                                 "tertiary", "unclassified", "residential",  "living_street",
                                 "service",  "pedestrian",   "footway",      "steps",
                                 "path",     "track",        "cycleway",     "bridleway",
                                 "road",     "busway",       "primary_link", "steps_link"};
    const char* const others[] = {"_link", "Primary", "motorway_link_link", "link", "x_link",
                                  "river", ""};
    for (const char* featureClass : roads) {
        const ql::RoadRouter router(shortLine(featureClass));
        EXPECT_EQ(router.graph().error, "") << featureClass;
        EXPECT_EQ(router.graph().edges.size(), 1u) << featureClass;
    }
    for (const char* featureClass : others) {
        const ql::RoadRouter router(shortLine(featureClass));
        EXPECT_EQ(router.graph().error, "Keine offenen Strassenlinien fuer eine Route vorhanden.")
            << featureClass;
    }
}

// Kinds 2 and 6 have the bit worth 2 set and the bit worth 1 clear, and they build an edge. Kinds
// 1 and 3 have the bit worth 1 set, and kind 0 has neither bit, so none of these three is used.
TEST(RoadRouterGraph, OnlyRingKindsWithTheLineBitAndNoHoleBitCount) {
    struct Case {
        uint32_t kind;
        bool used;
    };
    for (const Case c :
         {Case{0, false}, Case{1, false}, Case{2, true}, Case{3, false}, Case{6, true}}) {
        qltest::QldWriter w;
        qltest::QldFeature f = roadLine("road", {roadGridPoint(0, 0), roadGridPoint(1, 0)});
        f.rings[0].kind = c.kind;
        w.add(f);
        const ql::RoadRouter router(loadFile(w));
        EXPECT_EQ(router.graph().edges.size(), c.used ? 1u : 0u) << c.kind;
    }
}

TEST(RoadRouterGraph, NothingToRouteOn) {
    struct Case {
        const char* name;
        ql::Dataset data;
    };
    qltest::QldWriter ringsOnly;
    // A closed outer ring with a hole, under a road class, still gives nothing to route on.
    qltest::QldFeature block("block",
                             {qltest::outerRing(qltest::boxPoints(13, 52, 13.01, 52.01)),
                              qltest::holeRing(qltest::boxPoints(13, 52, 13.001, 52.001))});
    block.featureClass = "residential";
    ringsOnly.add(block);
    const Case cases[] = {
        {"closed rings", loadFile(ringsOnly)},
        {"one point", oneLine("road", {roadGridPoint(0, 0)})},
        {"one node", oneLine("road", {{13.0000001, 52.0}, {12.9999996, 52.0}}, 10000000)},
        {"empty line", oneLine("road", {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectUnusable(ql::RoadRouter(c.data),
                       "Keine offenen Strassenlinien fuer eine Route vorhanden.");
    }
}

TEST(RoadRouterGraph, BadDataMessages) {
    const ql::Dataset valid = shortLine("road");
    struct Case {
        const char* name;
        ql::Dataset data;
        const char* message;
    };
    std::vector<Case> cases;
    // A dataset with no records at all gives its own message, separate from a dataset with no
    // usable roads.
    cases.push_back({"no records", ql::Dataset{}, "Keine gueltigen Strassendaten geladen."});

    qltest::QldWriter tooMany;
    tooMany.add(roadLine("road", {roadGridPoint(0, 0), roadGridPoint(1, 0)}));
    // One point over the budget of 1000000, taken from the header alone.
    tooMany.header().pointCount = 1000001;
    cases.push_back(
        {"point count", loadFile(tooMany), "Strassendaten ueberschreiten das Punktbudget."});

    ql::Dataset manyRings = valid;
    // More rings than the point budget also exceed it, even though most of them are empty.
    manyRings.rings.resize(1000001);
    cases.push_back({"rings", manyRings, "Strassendaten ueberschreiten das Punktbudget."});

    // The header stays within the budget, the rings' sum passes it.
    ql::Dataset ringSum = valid;
    ringSum.rings = {{600000, 0, 2, 0}, {600000, 0, 2, 0}};
    ringSum.pointCount = 1000000;
    cases.push_back({"ring sum", ringSum, "Strassendaten ueberschreiten das Punktbudget."});

    ql::Dataset mismatch = valid;
    // The header claims 3 points while the ring holds 2.
    mismatch.pointCount = 3;
    cases.push_back({"mismatch", mismatch, "Punktanzahl der Strassendaten ist widerspruechlich."});
    ql::Dataset noRings = valid;
    noRings.rings.clear();
    // With no rings, the header's point count has nothing to match.
    noRings.records[0].ringCount = 0;
    cases.push_back({"no rings", noRings, "Punktanzahl der Strassendaten ist widerspruechlich."});

    qltest::QldWriter truncated;
    truncated.add(roadLine("road", {roadGridPoint(0, 0), roadGridPoint(1, 0)}));
    // The ring claims 3 points but its geometry encodes only 2.
    truncated.ring(0).pointCount = 3;
    cases.push_back({"truncated", loadFile(truncated), "Unvollstaendige Strassengeometrie."});

    cases.push_back({"latitude", oneLine("road", {{13.0, 52.0}, {13.0, 90.5}}),
                     "Ungueltige Strassenkoordinaten."});
    cases.push_back({"longitude", oneLine("road", {{-180.5, 52.0}, {13.0, 52.0}}),
                     "Ungueltige Strassenkoordinaten."});
    ql::Dataset noScale = oneLine("road", {{0.0, 0.0}, {1.0, 1.0}});
    noScale.quantisation = 0;  // 0 times infinity: NaN
    cases.push_back({"NaN", noScale, "Ungueltige Strassenkoordinaten."});

    // A good line first: the error still empties the graph.
    qltest::QldWriter lateError;
    lateError.add(roadLine("road", {roadGridPoint(0, 0), roadGridPoint(1, 0)}));
    lateError.add(roadLine("road", {{13.0, 52.0}, {13.0, 91.0}}));
    cases.push_back({"late", loadFile(lateError), "Ungueltige Strassenkoordinaten."});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectUnusable(ql::RoadRouter(c.data), c.message);
    }
}

// Two records pointing at the same ring still build one edge.
TEST(RoadRouterGraph, EachRingIsUsedOnce) {
    qltest::QldWriter w;
    w.add(roadLine("road", {roadGridPoint(0, 0), roadGridPoint(1, 0)}));
    ql::CountryRecord again = w.record(0);
    w.addRecord(again);
    const ql::RoadRouter twice(loadFile(w));
    EXPECT_EQ(twice.graph().edges.size(), 1u);

    // A record that is no road does not use up the ring for a later road record.
    w.record(0).featureClass = w.text("river");
    const ql::RoadRouter later(loadFile(w));
    EXPECT_EQ(later.graph().edges.size(), 1u);
}

TEST(RoadRouterGraph, RingReferencesBeyondTheDatasetAreIgnored) {
    ql::Dataset data = shortLine("road");
    // The first range runs past the end of the ring list and the second starts past it. Both are
    // cut to the rings that exist, without an error, leaving the one real edge.
    data.records[0].ringCount = 0xFFFFFFFFu;
    data.records.push_back(data.records[0]);
    data.records[1].firstRing = 0xFFFFFFFFu;
    const ql::RoadRouter router(data);
    EXPECT_EQ(router.graph().error, "");
    EXPECT_EQ(router.graph().edges.size(), 1u);
}

TEST(RoadRouterGraph, LinesMeetAtRoundedMicroDegrees) {
    // Ten units per micro-degree: the two ends differ in the file but round to one node.
    qltest::QldWriter w(10000000);
    // 13.0010002 and 13.0009998 both round to 13.001, and 52.0000004 and 51.9999996 both round to
    // 52.0. The two lines therefore share node 1.
    w.add(roadLine("road", {{13.0, 52.0}, {13.0010002, 52.0000004}}));
    w.add(roadLine("road", {{13.0009998, 51.9999996}, {13.002, 52.0}}));
    const ql::RoadRouter router(loadFile(w));
    const ql::RoadRouter::Graph& g = router.graph();
    ASSERT_EQ(g.nodes.size(), 3u);
    // The node stores the rounded value, not either of the file's coordinates.
    EXPECT_EQ(g.nodes[1].lon, 13.001);
    EXPECT_EQ(g.nodes[1].lat, 52.0);
    ASSERT_EQ(g.edges.size(), 2u);
    EXPECT_EQ(g.edges[1].from, 1u);
}

TEST(RoadRouterGraph, BothSidesOfTheAntimeridianAreOneNode) {
    qltest::QldWriter w;
    // 180 and -180 merge into one node, which is stored as -180.
    w.add(roadLine("road", {{179.999, 10.0}, {180.0, 10.0}}));
    w.add(roadLine("road", {{-180.0, 10.0}, {-179.999, 10.0}}));
    const ql::RoadRouter router(loadFile(w));
    const ql::RoadRouter::Graph& g = router.graph();
    ASSERT_EQ(g.nodes.size(), 3u);
    EXPECT_EQ(g.nodes[1].lon, -180.0);
    ASSERT_EQ(g.edges.size(), 2u);
    EXPECT_EQ(g.edges[1].from, 1u);
    // Both edges measure the same 0.001 degree, so neither is measured the long way round.
    EXPECT_NEAR(g.edges[0].metres, g.edges[1].metres, 1e-6);
    EXPECT_LT(g.edges[0].metres, 120.0);  // the short way, not round the world
}

TEST(RoadRouterGraph, KeyHashPutsLongitudeHigh) {
    // The first value of the key fills the upper 32 bits and the second fills the lower 32 bits as
    // its two's-complement pattern. For example, -1 becomes 0xFFFFFFFF, and -180000000 becomes
    // 0xF5456B00 shifted into the upper half.
    EXPECT_EQ(ql::RoadRouter::KeyHash{}({1, -1}), size_t{0x00000001FFFFFFFFu});
    EXPECT_EQ(ql::RoadRouter::KeyHash{}({-180000000, 0}), size_t{0xF5456B00'00000000u});
}

TEST(RoadRouterGraph, CopiesShareTheGraph) {
    const ql::RoadRouter router(loadFile(qltest::roadGridFile()));
    const ql::RoadRouter copy = router;
    // The same address shows that a copy refers to the original's graph instead of rebuilding or
    // duplicating it.
    EXPECT_EQ(&copy.graph(), &router.graph());
}

}  // namespace
