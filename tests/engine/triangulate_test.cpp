/*
 * Tests polygon triangulation with an outer ring and holes. Each case calls triangulatePolygon
 * through a wrapper that pre-fills the outputs. The checks are that every triangle indexes the
 * output points and turns counter-clockwise, that the triangle areas sum to the outer area minus
 * the holes, and that no two triangles overlap beyond 1e-9 of that area. Random inputs come from a
 * seeded SplitMix64: star-shaped rings with well-separated holes, holes sharing a vertex with
 * other rings, or lattice points with repeats and NaNs. Fixed cases pin down orientation,
 * cleaning, degenerate input and the exact order of the output points.
 */
#include "ql3d/triangulate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "ql3d/clip_convex.hpp"
#include "ql3d/ring.hpp"
#include "qltest/splitmix64.hpp"

namespace {

using ql3d::P2;
using Ring = std::vector<P2>;
using Polygon = std::vector<Ring>;
using Indices = std::vector<std::uint32_t>;

// Twice the signed area of triangle a, b, c, positive when c lies left of the directed line a ->
// b; a=(0,0), b=(1,0), c=(0,1) gives 1.
double cross(P2 a, P2 b, P2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Bundles the success flag with both outputs, so each test can inspect all three after one call.
struct Result {
    bool ok = false;
    Ring points;
    Indices indices;
};

Result triangulate(const Polygon& polygon) {
    // The sentinel point {7,7} and indices 0,0,0 let the degenerate tests see that a failing call
    // still clears both outputs instead of leaving stale data.
    Result r;
    // Outputs arrive filled; the triangulation empties them.
    r.points = {{7, 7}};
    r.indices = {0, 0, 0};
    r.ok = ql3d::triangulatePolygon(polygon, r.points, r.indices);
    return r;
}

// Every triangle indexes the output points and turns counter-clockwise.
void expectWellFormed(const Result& r) {
    // The flag must match whether any triangle came out, so a true result with no indices fails,
    // and so does a false one with indices.
    ASSERT_EQ(r.ok, !r.indices.empty());
    ASSERT_EQ(r.indices.size() % 3, 0u);
    for (std::uint32_t i : r.indices) ASSERT_LT(i, r.points.size());
    for (std::size_t t = 0; t < r.indices.size(); t += 3) {
        // A strictly positive cross rejects both clockwise and zero-area triangles; the message
        // names the failing triangle as t / 3.
        ASSERT_GT(
            cross(r.points[r.indices[t]], r.points[r.indices[t + 1]], r.points[r.indices[t + 2]]),
            0.0)
            << "triangle " << t / 3;
    }
}

// Triangle t occupies indices 3t, 3t+1 and 3t+2; returns its three points in output order.
Ring triangleOf(const Result& r, std::size_t t) {
    return {r.points[r.indices[3 * t]], r.points[r.indices[3 * t + 1]],
            r.points[r.indices[3 * t + 2]]};
}

// Sums signed areas, so a clockwise triangle would subtract; the sum equals the covered area only
// if no triangles overlap, which largestOverlap checks separately.
double areaSum(const Result& r) {
    double sum = 0.0;
    for (std::size_t t = 0; t < r.indices.size() / 3; ++t)
        sum += ql3d::signedArea(triangleOf(r, t));
    return sum;
}

// The largest area that two triangles share: one clipped to the three sides of the other.
double largestOverlap(const Result& r) {
    double worst = 0.0;
    const std::size_t n = r.indices.size() / 3;
    for (std::size_t i = 0; i < n; ++i) {
        const Ring a = triangleOf(r, i);
        for (std::size_t j = i + 1; j < n; ++j) {
            Ring part = triangleOf(r, j);
            Ring next;
            // Clipping stops early once fewer than three points remain, because the overlap is
            // then already empty.
            for (int k = 0; k < 3 && part.size() >= 3; ++k) {
                const P2 p = a[std::size_t(k)];
                const P2 q = a[std::size_t((k + 1) % 3)];
                // Left of p -> q.
                ql3d::clipConvex(part, p.y - q.y, q.x - p.x, p.x * q.y - p.y * q.x, next);
                // The clipped polygon becomes the input for the next edge, and the old buffer is
                // reused as the next output.
                part.swap(next);
            }
            // Neighbours sharing an edge clip to nothing or to a sliver of zero area, so only real
            // overlap raises worst.
            worst = std::max(worst, std::fabs(ql3d::signedArea(part)));
        }
    }
    return worst;
}

double ringArea(const Ring& ring) {
    // Absolute area of the cleaned ring, so either orientation counts the same.
    return std::fabs(ql3d::signedArea(ql3d::cleaned(ring)));
}

double expectedArea(const Polygon& polygon) {
    // Outer area minus each hole's area; a 10x10 square with a 3x3 hole gives 100 - 9 = 91.
    double area = ringArea(polygon[0]);
    for (std::size_t h = 1; h < polygon.size(); ++h) area -= ringArea(polygon[h]);
    return area;
}

// A ring around c whose vertices lie at increasing angles: always simple.
Ring star(qltest::SplitMix64& rng, P2 c, double rMin, double rMax, int n) {
    Ring ring;
    for (int k = 0; k < n; ++k) {
        // Vertex k lands in its own slice of the circle, between 0.1 and 0.9 of the way across, so
        // the angles strictly increase; with n = 4, vertex 1 lies between 0.55 pi and 0.95 pi.
        const double angle = (k + rng.uniform(0.1, 0.9)) * 2.0 * std::numbers::pi / n;
        const double r = rng.uniform(rMin, rMax);
        ring.push_back({c.x + r * std::cos(angle), c.y + r * std::sin(angle)});
    }
    return ring;
}

// Distance from c to the nearest edge of a ring that is star-shaped around c.
double innerRadius(const Ring& ring, P2 c) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const P2 a = ring[i];
        const P2 b = ring[(i + 1) % ring.size()];
        // |cross| over the edge length is the distance from c to the line through the edge, which
        // is never more than the distance to the segment, so the minimum bounds a circle around c
        // that stays inside the ring.
        best = std::min(best, std::fabs(cross(a, b, c)) / std::hypot(b.x - a.x, b.y - a.y));
    }
    return best;
}

// The ring in a random orientation, sometimes with its first point repeated at the end.
Ring shuffled(qltest::SplitMix64& rng, Ring ring) {
    // Reverses the ring half the time; one time in three it also appends a copy of the first
    // point.
    if (rng.below(2)) std::reverse(ring.begin(), ring.end());
    if (rng.below(3) == 0) ring.push_back(ring.front());
    return ring;
}

void expectCovers(const Polygon& polygon, const Result& r) {
    expectWellFormed(r);
    const double area = expectedArea(polygon);
    // Both tolerances scale with the expected area, so the same check suits tiny and huge random
    // polygons.
    EXPECT_NEAR(areaSum(r), area, 1e-9 * area);
    EXPECT_LE(largestOverlap(r), 1e-9 * area);
}

TEST(Triangulate, RandomStarsWithHolesAreCoveredExactly) {
    qltest::SplitMix64 rng(0x7121A);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        // Centres up to 5000 away from the origin and sizes from 5 to 500 make the relative
        // tolerances carry real weight.
        const P2 c{rng.uniform(-5000.0, 5000.0), rng.uniform(-5000.0, 5000.0)};
        const double size = rng.uniform(5.0, 500.0);
        const Ring outer = star(rng, c, 0.6 * size, size, 3 + int(rng.below(40)));
        // room stays inside the inscribed circle of the outer ring; holes reach at most room from
        // c, since their centres lie within room - holeSize and their radius is at most holeSize.
        const double room = 0.9 * innerRadius(outer, c);
        Polygon polygon{shuffled(rng, outer)};
        std::vector<P2> centres;
        const double holeSize = 0.2 * room;
        const int holes = int(rng.below(7));
        // Rejected centres use up attempts, so a trial can end with fewer holes than were drawn,
        // or with none.
        for (int attempt = 0; attempt < 50 && int(centres.size()) < holes; ++attempt) {
            const double angle = rng.uniform(0.0, 2.0 * std::numbers::pi);
            const double dist = rng.uniform(0.0, room - holeSize);
            const P2 h{c.x + dist * std::cos(angle), c.y + dist * std::sin(angle)};
            const bool apart = std::all_of(centres.begin(), centres.end(), [&](P2 o) {
                // A centre distance above 2.05 hole radii keeps two holes from touching, since
                // each reaches at most holeSize from its centre.
                return std::hypot(o.x - h.x, o.y - h.y) > 2.05 * holeSize;
            });
            if (!apart) continue;
            centres.push_back(h);
            polygon.push_back(
                shuffled(rng, star(rng, h, 0.3 * holeSize, holeSize, 3 + int(rng.below(10)))));
        }

        const Result r = triangulate(polygon);
        ASSERT_TRUE(r.ok);
        expectCovers(polygon, r);
        // No point added: the cleaned rings, the outer one counter-clockwise, holes clockwise.
        Ring expected = ql3d::cleaned(polygon[0]);
        if (ql3d::signedArea(expected) < 0) std::reverse(expected.begin(), expected.end());
        for (std::size_t h = 1; h < polygon.size(); ++h) {
            Ring hole = ql3d::cleaned(polygon[h]);
            if (ql3d::signedArea(hole) > 0) std::reverse(hole.begin(), hole.end());
            expected.insert(expected.end(), hole.begin(), hole.end());
        }
        // Exact equality requires every coordinate to come through unchanged, only reordered ring
        // by ring.
        EXPECT_EQ(r.points, expected);
    }
}

TEST(Triangulate, SelfIntersectingRingsEndWithValidTriangles) {
    // Rings on a 12x12 integer lattice, with occasional NaN and repeated points, may cross
    // themselves or each other; only well-formed output is demanded, not coverage.
    qltest::SplitMix64 rng(99);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int trial = 0; trial < 2000; ++trial) {
        SCOPED_TRACE(trial);
        Polygon polygon;
        const int rings = 1 + int(rng.below(4));
        std::size_t total = 0;
        for (int k = 0; k < rings; ++k) {
            Ring ring;
            // The outer ring gets 0 to 39 points and each hole 0 to 11, so empty and too-short
            // rings occur as well.
            const int n = int(rng.below(k == 0 ? 40 : 12));
            for (int i = 0; i < n; ++i) {
                // A coarse lattice makes repeated, collinear and touching points common.
                P2 p{double(rng.below(12)), double(rng.below(12))};
                if (rng.below(50) == 0) p.x = nan;
                // One time in ten the ring repeats its previous point.
                if (rng.below(10) == 0 && !ring.empty()) p = ring.back();
                ring.push_back(p);
            }
            total += ring.size();
            polygon.push_back(ring);
        }
        const Result r = triangulate(polygon);
        expectWellFormed(r);
        // total counts raw points, duplicates and NaNs included, so the output may reorder or drop
        // points but never add any.
        EXPECT_LE(r.points.size(), total);
    }
}

TEST(Triangulate, OrientationOfTheInputDoesNotMatter) {
    const Ring ccw{{0, 0}, {4, 0}, {4, 3}, {2, 5}, {0, 3}};
    Ring cw = ccw;
    std::reverse(cw.begin(), cw.end());
    const Result a = triangulate({ccw});
    const Result b = triangulate({cw});
    expectCovers({ccw}, a);
    expectCovers({cw}, b);
    // A simple ring of five vertices gives 5 - 2 = 3 triangles, hence 9 indices.
    EXPECT_EQ(a.indices.size(), 9u);
    // The output holds the ring counter-clockwise, in either case.
    EXPECT_GT(ql3d::signedArea(b.points), 0.0);
    // Reversing the clockwise ring restores ccw with the same first point, which this exact
    // comparison requires.
    EXPECT_EQ(b.points, ccw);
}

TEST(Triangulate, RepeatedAndNonFinitePointsAreCleanedFirst) {
    const double inf = std::numeric_limits<double>::infinity();
    // Cleaning must drop the consecutive duplicates, the point with an infinite x and the closing
    // repeat, leaving the 3x3 square: 4 points and 2 triangles.
    const Result r =
        triangulate({{{0, 0}, {0, 0}, {3, 0}, {inf, 1}, {3, 3}, {3, 3}, {0, 3}, {0, 0}}});
    expectCovers({{{0, 0}, {3, 0}, {3, 3}, {0, 3}}}, r);
    EXPECT_EQ(r.points, (Ring{{0, 0}, {3, 0}, {3, 3}, {0, 3}}));
    EXPECT_EQ(r.indices.size(), 6u);
}

TEST(Triangulate, SquareWithASquareHoleGivesEightTriangles) {
    const Ring outer{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Holes may arrive in either orientation; the output always stores them clockwise.
    const Ring hole{{3, 3}, {6, 3}, {6, 6}, {3, 6}};  // counter-clockwise: gets reversed
    const Result r = triangulate({outer, hole});
    expectCovers({outer, hole}, r);
    // 8 vertices and 1 hole give 8 + 2*1 - 2 = 8 triangles, so 24 indices.
    EXPECT_EQ(r.indices.size(), 24u);
    // The hole's points follow the outer ones, reversed: (3,3),(6,3),(6,6),(3,6) becomes
    // (3,6),(6,6),(6,3),(3,3).
    EXPECT_EQ(r.points, (Ring{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 6}, {6, 6}, {6, 3}, {3, 3}}));
}

TEST(Triangulate, DegenerateInputGivesNothing) {
    const Polygon cases[] = {
        {},
        {{}},
        {{{0, 0}, {1, 1}}},
        {{{0, 0}, {1, 1}, {2, 2}}},
        {{{0, 0}, {1e-7, 0}, {0, 1e-7}}},  // area 5e-15
        {{{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
    };
    for (const Polygon& polygon : cases) {
        const Result r = triangulate(polygon);
        // Each case must fail and must also clear the sentinel outputs the wrapper put in.
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.points.empty());
        EXPECT_TRUE(r.indices.empty());
    }
}

TEST(Triangulate, DegenerateHolesAreSkipped) {
    const Ring outer{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // A two-point hole and a collinear hole add no area, so coverage equals the outer square and
    // only its four points remain.
    const Result r = triangulate({outer, {{5, 5}, {6, 6}}, {{1, 1}, {2, 2}, {3, 3}}});
    expectCovers({outer}, r);
    EXPECT_EQ(r.points.size(), 4u);
}

TEST(Triangulate, HoleThatTheRayCannotReachStaysUnreferenced) {
    const Ring outer{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The hole lies wholly outside the outer ring: its three points still land in the output (4 +
    // 3 = 7), but no triangle indexes them.
    const Ring hole{{20, 4}, {22, 4}, {22, 6}};
    const Result r = triangulate({outer, hole});
    expectCovers({outer}, r);
    EXPECT_EQ(r.indices.size(), 6u);
    ASSERT_EQ(r.points.size(), 7u);
    for (std::uint32_t i : r.indices) EXPECT_LT(i, 4u);
}

TEST(Triangulate, HoleWithItsRightmostPointOnAnOuterEdge) {
    const Ring outer{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The hole's vertex (10,5) lies on the outer edge x = 10; coverage must still be 100 minus the
    // hole's area of 4, which is 96.
    const Ring hole{{6, 4}, {10, 5}, {6, 6}};
    const Result r = triangulate({outer, hole});
    expectCovers({outer, hole}, r);
}

TEST(Triangulate, StraightVerticesGiveNoDegenerateTriangles) {
    // (5,0), (10,5) and (5,10) lie midway along straight sides, so a triangle made only of points
    // on one side would have zero area.
    const Ring outer{{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}};
    const Result r = triangulate({outer});
    expectCovers({outer}, r);  // also checks every triangle for a strictly positive area
}

TEST(Triangulate, HolesTouchingTheOuterRingOrEachOtherAtAVertex) {
    // Every case shares at least one vertex between rings and runs in four orientation variants,
    // and each variant must triangulate and cover the outer area minus the holes.
    const Ring square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The outer ring dents in to (5, 5): a reflex corner.
    const Ring dented{{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}};
    const struct Case {
        const char* name;
        Polygon polygon;
    } cases[] = {
        {"at the hole's rightmost point", {square, {{10, 10}, {2, 6}, {6, 2}}}},
        {"at the hole's leftmost point", {square, {{0, 0}, {8, 3}, {3, 8}}}},
        {"at a reflex corner", {dented, {{5, 5}, {3, 2}, {7, 2}}}},
        {"long thin hole from a corner", {square, {{0, 0}, {9.5, 9}, {9, 9.5}}}},
        {"two holes at one corner", {square, {{0, 0}, {9, 1}, {8, 3}}, {{0, 0}, {3, 8}, {1, 9}}}},
        {"holes at two corners", {square, {{0, 0}, {4, 1}, {1, 4}}, {{10, 10}, {6, 9}, {9, 6}}}},
        {"holes touching each other", {square, {{2, 2}, {5, 2}, {5, 5}}, {{5, 5}, {8, 6}, {6, 8}}}},
        {"chain from the outer ring",
         {square, {{10, 0}, {7, 4}, {6, 2}}, {{7, 4}, {4, 6}, {5, 3}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int variant = 0; variant < 4; ++variant) {
            // Every orientation of outer ring and holes.
            Polygon polygon = c.polygon;
            // Bit 0 reverses the outer ring and bit 1 every hole, so variants 0 to 3 cover all
            // four combinations.
            if (variant & 1) std::reverse(polygon[0].begin(), polygon[0].end());
            if (variant & 2) {
                for (std::size_t h = 1; h < polygon.size(); ++h) {
                    std::reverse(polygon[h].begin(), polygon[h].end());
                }
            }
            const Result r = triangulate(polygon);
            ASSERT_TRUE(r.ok);
            expectCovers(polygon, r);
        }
    }
}

// True only for a proper crossing, with each segment's endpoints strictly on opposite sides of the
// other's line; touching at an endpoint or collinear overlap returns false.
bool segmentsCross(P2 a, P2 b, P2 c, P2 d) {
    const double d1 = cross(a, b, c), d2 = cross(a, b, d);
    const double d3 = cross(c, d, a), d4 = cross(c, d, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Even-odd ray cast to the right of p: an edge toggles in when it straddles p.y and crosses right
// of p; straddling guarantees b.y != a.y, so the division is defined.
bool strictlyIn(const Ring& ring, P2 p) {
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const P2 a = ring[i], b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            in = !in;
        }
    }
    return in;
}

// Whether a new hole fits the polygon: inside the outer ring, outside the other holes, no edges
// crossing; shared points are allowed.
bool fits(const Polygon& polygon, const Ring& hole) {
    for (const Ring& ring : polygon) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            for (std::size_t j = 0; j < hole.size(); ++j) {
                // Any proper crossing between an edge of any ring and an edge of the hole rejects
                // it.
                if (segmentsCross(ring[i], ring[(i + 1) % ring.size()], hole[j],
                                  hole[(j + 1) % hole.size()])) {
                    return false;
                }
            }
        }
    }
    const auto shared = [](const Ring& ring, P2 p) {
        return std::find(ring.begin(), ring.end(), p) != ring.end();
    };
    for (std::size_t r = 0; r < polygon.size(); ++r) {
        for (P2 p : hole) {
            if (shared(polygon[r], p)) continue;
            // For ring 0, the outer one, each hole point not shared with it must be strictly
            // inside; for every other ring it must be outside.
            if ((r == 0) != strictlyIn(polygon[r], p)) return false;
        }
        for (P2 p : polygon[r]) {
            // Catches a hole that encloses an earlier ring's points, which the crossing test
            // misses when no edges cross.
            if (!shared(hole, p) && strictlyIn(hole, p)) return false;
        }
    }
    return true;
}

// Holes that share one vertex with the outer ring or with an earlier hole, beside free holes:
// each shared point joins one more ring, so the area between the rings stays connected.
TEST(Triangulate, RandomHolesTouchingTheOuterRingOrEachOther) {
    qltest::SplitMix64 rng(0xB0B);
    int touching = 0;
    for (int trial = 0; trial < 500; ++trial) {
        SCOPED_TRACE(trial);
        const P2 c{rng.uniform(-100.0, 100.0), rng.uniform(-100.0, 100.0)};
        Polygon polygon{star(rng, c, 20.0, 50.0, 4 + int(rng.below(27)))};
        const int holes = 1 + int(rng.below(5));
        // polygon.size() includes the outer ring, so the loop stops once the drawn number of holes
        // exists or 40 attempts are spent.
        for (int attempt = 0; attempt < 40 && int(polygon.size()) <= holes; ++attempt) {
            // Kind 0 starts at an outer vertex aimed at the centre, kind 1 at a vertex of an
            // earlier hole, and kind 2, or kind 1 before any hole exists, at a free point near the
            // centre.
            const int kind = int(rng.below(3));
            P2 a;
            P2 dir;
            if (kind == 0) {
                // From an outer vertex towards the centre.
                a = polygon[0][rng.below(polygon[0].size())];
                dir = {c.x - a.x, c.y - a.y};
            } else {
                const double angle = rng.uniform(0.0, 2.0 * std::numbers::pi);
                if (kind == 1 && polygon.size() > 1) {
                    // From a vertex of an earlier hole, in any direction.
                    const Ring& other = polygon[1 + rng.below(polygon.size() - 1)];
                    a = other[rng.below(other.size())];
                    dir = {15.0 * std::cos(angle), 15.0 * std::sin(angle)};
                } else {
                    const double d = rng.uniform(0.0, 15.0);
                    a = {c.x + d * std::cos(angle), c.y + d * std::sin(angle)};
                    dir = {8.0 * std::sin(angle), -8.0 * std::cos(angle)};
                }
            }
            const double reach = rng.uniform(0.2, 0.9);
            const double spread = rng.uniform(0.02, 0.6);
            // Point at fraction t of dir from a, rotated by turn radians; with reach 0.5 and
            // spread 0.3, the second point lies half of dir away, turned 0.3 radians.
            const auto towards = [&](double t, double turn) {
                const double dx = dir.x * t, dy = dir.y * t;
                return P2{a.x + dx * std::cos(turn) - dy * std::sin(turn),
                          a.y + dx * std::sin(turn) + dy * std::cos(turn)};
            };
            Ring hole{a, towards(reach, spread)};
            // An optional middle point along dir itself turns the triangle into a quadrilateral.
            if (rng.below(2)) hole.push_back(towards(reach * rng.uniform(0.8, 1.3), 0.0));
            hole.push_back(towards(reach * rng.uniform(0.5, 1.0), -spread));
            if (!fits(polygon, hole)) continue;
            // Counts every accepted hole of kind 0 or 1.
            touching += kind != 2;
            polygon.push_back(hole);
        }
        for (Ring& ring : polygon) ring = shuffled(rng, ring);
        const Result r = triangulate(polygon);
        ASSERT_TRUE(r.ok);
        expectCovers(polygon, r);
    }
    // Across 500 trials, more than 500 accepted holes must come from the touching kinds, so shared
    // vertices are well exercised.
    EXPECT_GT(touching, 500);
}

}  // namespace
