/*
 * Tests the terrain height grid. assign validates a grid of cols × rows heights over a
 * longitude/latitude box: it either stores the grid with its height range and flatness or leaves
 * the old grid untouched, and makeFlat builds a constant grid. bind then places the grid in a
 * local metric frame by setting originX/originY and cellX/cellY, which heightOnMesh,
 * heightBilinear and maxAround read, so each test binds before querying. Heights are stored row by
 * row from the south, so sample (row, col) is heights[row * cols + col], and queries clamp points
 * outside the grid onto its edge.
 */
#include "ql3d/terrain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "qltest/splitmix64.hpp"

namespace {

// Non-finite bounds, positions and radii used to probe how edges are handled.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A grid bound so that one degree is one metre: sample (row, col) lies at (col, row).
ql3d::Terrain unitGrid(int cols, int rows, std::vector<float> heights) {
    ql3d::Terrain t;
    // Bounds run 0..cols-1 and 0..rows-1 at one metre per degree with frame centre (0, 0), so bind
    // gives origin 0 and cells of 1 m, and the coordinate equals the sample index.
    EXPECT_TRUE(t.assign(cols, rows, 0.0, 0.0, cols - 1.0, rows - 1.0, std::move(heights)));
    t.bind({0.0, 0.0, 1.0, 1.0});
    return t;
}

TEST(TerrainAssign, RefusesInvalidGridsAndKeepsTheOldOne) {
    struct Case {
        const char* name;
        int cols, rows;
        double minLon, minLat, maxLon, maxLat;
        std::vector<float> heights;
        const char* message;
    };
    const char* grid = "Ungueltiges Gelaenderaster";
    const char* heights = "Gelaende enthaelt ungueltige Hoehen";
    const std::vector<Case> cases = {
        {"one column", 1, 4, 0, 0, 1, 1, {1, 2, 3, 4}, grid},
        {"one row", 4, 1, 0, 0, 1, 1, {1, 2, 3, 4}, grid},
        {"equal latitudes", 2, 2, 0, 1, 1, 1, {1, 2, 3, 4}, grid},
        {"reversed longitudes", 2, 2, 1, 0, 0, 1, {1, 2, 3, 4}, grid},
        {"NaN bound", 2, 2, kNaN, 0, 1, 1, {1, 2, 3, 4}, grid},
        {"too few heights", 2, 2, 0, 0, 1, 1, {1, 2, 3}, grid},
        {"too many heights", 2, 2, 0, 0, 1, 1, {1, 2, 3, 4, 5}, grid},
        {"infinite height",
         2,
         2,
         0,
         0,
         1,
         1,
         {1, 2, std::numeric_limits<float>::infinity(), 4},
         heights},
        {"NaN height", 2, 2, 0, 0, 1, 1, {std::nanf(""), 2, 3, 4}, heights},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ql3d::Terrain t;
        // A valid 3 × 2 grid with a known range and meta; each failing assign must return its
        // message and leave all of these untouched.
        ASSERT_TRUE(t.assign(3, 2, 5.0, 6.0, 7.0, 8.0, {1, 2, 3, 4, 5, 6}));
        t.meta = "kept";
        std::string err;
        EXPECT_FALSE(
            t.assign(c.cols, c.rows, c.minLon, c.minLat, c.maxLon, c.maxLat, c.heights, &err));
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(t.cols, 3);
        EXPECT_EQ(t.rows, 2);
        EXPECT_EQ(t.minLon, 5.0);
        EXPECT_EQ(t.maxLat, 8.0);
        EXPECT_EQ(t.heights, (std::vector<float>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(t.minHeight, 1.0f);
        EXPECT_EQ(t.maxHeight, 6.0f);
        EXPECT_EQ(t.meta, "kept");
    }
}

TEST(TerrainAssign, SetsRangeAndFlatnessAndTouchesNothingElse) {
    ql3d::Terrain t;
    t.meta = "meta";
    t.filledCount = 7;
    t.originX = 3.0;
    t.cellY = 9.0;
    // A span of 100.0009 - 99.9999 ≈ 0.001 counts as flat, while the later span of 0.002 does not;
    // meta, filledCount and the frame fields survive assign.
    ASSERT_TRUE(t.assign(2, 2, 1.0, 2.0, 3.0, 4.0, {100.0f, 100.0009f, 99.9999f, 100.0f}));
    EXPECT_TRUE(t.flat);
    EXPECT_EQ(t.minHeight, 99.9999f);
    EXPECT_EQ(t.maxHeight, 100.0009f);
    EXPECT_EQ(t.meta, "meta");
    EXPECT_EQ(t.filledCount, 7u);
    EXPECT_EQ(t.originX, 3.0);
    EXPECT_EQ(t.cellY, 9.0);

    ASSERT_TRUE(t.assign(2, 2, 1.0, 2.0, 3.0, 4.0, {100.0f, 100.002f, 100.0f, 100.0f}));
    EXPECT_FALSE(t.flat);
}

TEST(TerrainFlat, MakesATwoByTwoGridWithItsSourceNote) {
    ql3d::Terrain t;
    t.filledCount = 3;
    // makeFlat resets filledCount to 0 and replaces meta with a fixed source note, whatever they
    // held before.
    t.makeFlat(8.0, 47.0, 8.5, 47.25, 12.5f);
    EXPECT_EQ(t.cols, 2);
    EXPECT_EQ(t.rows, 2);
    EXPECT_EQ(t.minLon, 8.0);
    EXPECT_EQ(t.maxLat, 47.25);
    EXPECT_EQ(t.heights, std::vector<float>(4, 12.5f));
    EXPECT_EQ(t.minHeight, 12.5f);
    EXPECT_EQ(t.maxHeight, 12.5f);
    EXPECT_EQ(t.filledCount, 0u);
    EXPECT_TRUE(t.flat);
    EXPECT_EQ(t.meta, "{\"source\":\"flach (keine Gelaendedaten)\"}");
    EXPECT_EQ(t.meta.size(), 40u);
    t.bind({8.25, 47.125, 1000.0, 2000.0});
    // Any point on a flat grid returns its single height.
    EXPECT_EQ(t.heightOnMesh(0.0, 0.0), 12.5f);
}

TEST(TerrainFlat, InvalidBoxLeavesAnEmptyGrid) {
    for (const double maxLon : {8.0, 7.0, kNaN}) {
        ql3d::Terrain t;
        // A box of zero width, a reversed box or a NaN bound yields no samples, yet flat is still
        // set and the note written.
        t.makeFlat(8.0, 47.0, maxLon, 47.25, 12.5f);
        EXPECT_EQ(t.cols, 0);
        EXPECT_EQ(t.rows, 0);
        EXPECT_TRUE(t.heights.empty());
        EXPECT_TRUE(t.flat);
        EXPECT_EQ(t.meta.size(), 40u);
        t.bind({});
        // With no samples every query answers 0.
        EXPECT_EQ(t.heightOnMesh(0.0, 0.0), 0.0f);
        EXPECT_EQ(t.heightBilinear(0.0, 0.0), 0.0f);
        EXPECT_EQ(t.maxAround(0.0, 0.0, 30.0), 0.0f);
    }
}

TEST(TerrainBind, PlacesTheCornerSamplesInTheFrame) {
    ql3d::Terrain t;
    ASSERT_TRUE(t.assign(5, 3, 10.0, 50.0, 10.2, 50.1, std::vector<float>(15, 0.0f)));
    // Frame centre (10.05, 50.02) with 71500 and 111250 metres per degree: originX = -0.05 × 71500
    // = -3575 and the east edge lies at 10725, so cellX = 14300 / 4 = 3575; originY = -2225 and
    // the north edge lies at 8900, so cellY = 11125 / 2 = 5562.5.
    t.bind({10.05, 50.02, 71500.0, 111250.0});
    EXPECT_EQ(t.originX, (10.0 - 10.05) * 71500.0);
    EXPECT_EQ(t.originY, (50.0 - 50.02) * 111250.0);
    EXPECT_EQ(t.cellX, ((10.2 - 10.05) * 71500.0 - t.originX) / 4.0);
    EXPECT_EQ(t.cellY, ((50.1 - 50.02) * 111250.0 - t.originY) / 2.0);
}

TEST(TerrainHeight, PointsOnAndAroundTheGrid) {
    // 2 x 2: 0 (south-west), 10 (east), 20 (north), 40 (north-east).
    const ql3d::Terrain t = unitGrid(2, 2, {0, 10, 20, 40});
    struct Case {
        const char* name;
        double x, y;
        float mesh, bilinear;
    };
    // The mesh cuts the cell from south-west to north-east. In the south-east triangle h = 10x +
    // 30y, giving 15 at (0.75, 0.25); in the north-west triangle h = 20x + 20y, giving 20 at
    // (0.25, 0.75). Bilinear at the centre averages all four corners: 70 / 4 = 17.5. Points
    // outside are clamped: x = -5 reads the west edge, where h = 20y = 5. NaN x acts as west and
    // NaN y as south, where h = 10x = 2.5.
    const Case cases[] = {
        {"cell centre on the diagonal", 0.5, 0.5, 20.0f, 17.5f},
        {"south-east triangle", 0.75, 0.25, 15.0f, 14.375f},
        {"north-west triangle", 0.25, 0.75, 20.0f, 19.375f},
        {"south-west sample", 0.0, 0.0, 0.0f, 0.0f},
        {"north-east sample", 1.0, 1.0, 40.0f, 40.0f},
        {"west of the grid", -5.0, 0.25, 5.0f, 5.0f},
        {"east of the grid", kInf, 0.5, 25.0f, 25.0f},
        {"far north-east", 100.0, 100.0, 40.0f, 40.0f},
        {"far south-west", -kInf, -kInf, 0.0f, 0.0f},
        {"NaN east as outside to the west", kNaN, 0.25, 5.0f, 5.0f},
        {"NaN north as outside to the south", 0.25, kNaN, 2.5f, 2.5f},
        {"NaN both", kNaN, kNaN, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.heightOnMesh(c.x, c.y), c.mesh);
        EXPECT_EQ(t.heightBilinear(c.x, c.y), c.bilinear);
    }
}

// Barycentric interpolation on the triangle of the mesh that holds the point, written from the
// mesh's shape: each cell is cut from its south-west to its north-east corner.
double onMeshTriangles(const ql3d::Terrain& t, double x, double y) {
    // Far edges of the grid in the frame; points beyond them are clamped onto the grid, so edge
    // heights continue outward.
    const double x1 = t.originX + (t.cols - 1) * t.cellX;
    const double y1 = t.originY + (t.rows - 1) * t.cellY;
    x = std::clamp(x, t.originX, x1);
    y = std::clamp(y, t.originY, y1);
    // floor picks the cell to the south-west; min keeps a point on the east or north edge in the
    // last cell, so x = x1 gives cols - 1, which is lowered to cols - 2.
    const int i = std::min(t.cols - 2, int(std::floor((x - t.originX) / t.cellX)));
    const int j = std::min(t.rows - 2, int(std::floor((y - t.originY) / t.cellY)));
    struct Corner {
        double x, y, h;
    };
    const auto corner = [&](int di, int dj) {
        return Corner{t.originX + (i + di) * t.cellX, t.originY + (j + dj) * t.cellY,
                      t.heights[std::size_t((j + dj) * t.cols + i + di)]};
    };
    const Corner sw = corner(0, 0), se = corner(1, 0), ne = corner(1, 1), nw = corner(0, 1);
    // Barycentric weights of (x, y) in triangle abc; the smallest weight is negative when the
    // point lies outside the triangle.
    const auto weights = [&](const Corner& a, const Corner& b, const Corner& c, double w[3]) {
        const double d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
        w[0] = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / d;
        w[1] = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / d;
        w[2] = 1.0 - w[0] - w[1];
        return std::min({w[0], w[1], w[2]});
    };
    double w1[3], w2[3];
    // Uses the triangle whose smallest weight is larger, which is the one holding the point; on
    // the shared diagonal both triangles give the same height.
    if (weights(sw, se, ne, w1) >= weights(sw, ne, nw, w2)) {
        return w1[0] * sw.h + w1[1] * se.h + w1[2] * ne.h;
    }
    return w2[0] * sw.h + w2[1] * ne.h + w2[2] * nw.h;
}

TEST(TerrainHeight, MeshHeightIsTheHeightOnTheMeshTriangles) {
    // A fixed seed, so the 40 random grids (2 to 9 samples a side, heights -50 to 300) repeat on
    // every run.
    qltest::SplitMix64 rng(2024);
    for (int grid = 0; grid < 40; ++grid) {
        const int cols = 2 + int(rng.below(8));
        const int rows = 2 + int(rng.below(8));
        std::vector<float> heights(std::size_t(cols * rows));
        for (float& h : heights) h = float(rng.uniform(-50.0, 300.0));
        ql3d::Terrain t;
        const double lon = rng.uniform(-10.0, 10.0);
        const double lat = rng.uniform(-60.0, 60.0);
        ASSERT_TRUE(t.assign(cols, rows, lon, lat, lon + rng.uniform(0.001, 0.05),
                             lat + rng.uniform(0.001, 0.05), heights));
        // The frame centre sits 0.01° inside the south-west corner, with random metres per degree
        // east, so origins are negative and cells differ in x and y.
        t.bind({lon + 0.01, lat + 0.01, rng.uniform(40000.0, 111000.0), 111200.0});
        const double x1 = t.originX + (cols - 1) * t.cellX;
        const double y1 = t.originY + (rows - 1) * t.cellY;
        for (int k = 0; k < 200; ++k) {
            // Some points beyond the edges, where the edge heights continue.
            const double x =
                rng.uniform(t.originX - 0.1 * (x1 - t.originX), x1 + 0.1 * (x1 - t.originX));
            const double y =
                rng.uniform(t.originY - 0.1 * (y1 - t.originY), y1 + 0.1 * (y1 - t.originY));
            // Must agree within 1e-3 at points up to 10% beyond each edge.
            ASSERT_NEAR(t.heightOnMesh(x, y), onMeshTriangles(t, x, y), 1e-3)
                << "grid " << grid << " at " << x << ", " << y;
        }
    }
}

TEST(TerrainMaxAround, WindowOfSamplesAroundTheNearestOne) {
    // 5 columns x 4 rows, height 10 * row + col: the maximum of a window is at its north-east.
    std::vector<float> heights;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c) heights.push_back(float(10 * r + c));
    }
    const ql3d::Terrain t = unitGrid(5, 4, heights);
    const float none = -std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        double x, y, radius;
        float expected;
    };
    // Around (2, 1), height 12: radius 1 takes columns 1–3 and rows 0–2, whose maximum is 10·2 + 3
    // = 23. Radius 0.5 still reaches those neighbours and -0.5 still keeps the centre, while -1 or
    // NaN leaves no sample and gives -infinity. The position rounds to the nearest sample with
    // halves away from zero: (1.5, 0.5) goes to (2, 1), and (-0.5, -0.5) goes to (-1, -1) before
    // clamping to (0, 0).
    const Case cases[] = {
        {"centre only", 2.0, 1.0, 0.0, 12.0f},
        {"one sample around", 2.0, 1.0, 1.0, 23.0f},
        {"a part of a cell reaches the next sample", 2.0, 1.0, 0.5, 23.0f},
        {"nearest sample, halves away from zero", 1.5, 0.5, 0.0, 12.0f},
        {"below half a step", 1.49, 0.49, 0.0, 1.0f},
        {"negative halves round outwards and clamp", -0.5, -0.5, 0.0, 0.0f},
        {"window beyond the edge repeats it", 4.0, 3.0, 2.0, 34.0f},
        {"far outside", 100.0, 100.0, 1.0, 34.0f},
        {"huge radius covers the grid", 0.0, 0.0, 1e300, 34.0f},
        {"infinite radius", 0.0, 0.0, kInf, 34.0f},
        {"small negative radius rounds to 0", 2.0, 1.0, -0.5, 12.0f},
        {"negative radius", 2.0, 1.0, -1.0, none},
        {"NaN radius", 2.0, 1.0, kNaN, none},
        {"NaN position counts as far outside to the south-west", kNaN, kNaN, 1.0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.maxAround(c.x, c.y, c.radius), c.expected);
    }
}

TEST(TerrainMaxAround, TinyCellsWithAnOrdinaryRadius) {
    // Cells of about 1e-300 m: 30 m span more samples than any integer can count.
    ql3d::Terrain t;
    ASSERT_TRUE(t.assign(3, 3, 0.0, 0.0, 1.0, 1.0, {1, 2, 3, 4, 9, 6, 7, 8, 5}));
    // At 1e-300 m per degree the cells are about 5e-301 m, so 30 m spans some 6e301 cells, far
    // past any int; the window must still clamp to the grid and find the centre's 9.
    t.bind({0.0, 0.0, 1e-300, 1e-300});
    ASSERT_GT(t.cellX, 0.0);
    ASSERT_LT(t.cellX, 1e-299);
    EXPECT_EQ(t.maxAround(0.0, 0.0, 30.0), 9.0f);
}

}  // namespace
