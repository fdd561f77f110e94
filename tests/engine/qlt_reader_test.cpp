/*
 * Feeds terrain files, built independently of the library's writer, through Terrain::load and
 * checks what it refuses and what it decodes. The fixture writes each byte vector to one path in a
 * temporary directory and strips the "<path>: " prefix from any error, so the tables compare bare
 * messages. Refused cases start from a good load to show that a failure resets every field. The
 * accepted cases pin down decoding as one fused multiply-add, the -32768 missing code, and how
 * gaps are filled from rows and then from columns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/qlt_bytes.hpp"
#include "ql3d/terrain.hpp"
#include "qltest/temp_dir.hpp"

namespace {

using qltest::QltFields;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int16_t M = -32768;  // the missing-sample code

// Step 1 and offset 0, so the samples decode to heights 0, 1, 2 and 3; the file is 64 + 8 + 4 = 76
// bytes.
QltFields twoByTwo() {
    QltFields f;
    f.samples = {0, 1, 2, 3};
    return f;
}

class QltReader : public ::testing::Test {
  protected:
    std::string path() const { return (dir_ / "terrain.qlt").string(); }

    // Loads the bytes; returns the message behind "<path>: ", empty on success.
    std::string load(const Bytes& bytes, ql3d::Terrain& terrain) const {
        qltest::writeFile(path(), bytes);
        std::string err;
        if (terrain.load(path(), &err)) return {};
        const std::string prefix = path() + ": ";
        // rfind with position 0 can only match at the start, so this is a prefix check; the substr
        // below cuts that many characters either way.
        EXPECT_EQ(err.rfind(prefix, 0), 0u) << err;
        return err.substr(prefix.size());
    }

    // Loads a grid that must be accepted.
    ql3d::Terrain loaded(const QltFields& f) const {
        ql3d::Terrain t;
        EXPECT_EQ(load(qltest::qltBytes(f), t), "");
        return t;
    }

    qltest::TempDir dir_{"ql3d-qlt"};
};

// After a failed load every field must be back at its default, including cell sizes of 1 and a
// flat, empty grid.
void expectReset(const ql3d::Terrain& t) {
    EXPECT_EQ(t.cols, 0);
    EXPECT_EQ(t.rows, 0);
    EXPECT_EQ(t.minLon, 0.0);
    EXPECT_EQ(t.minLat, 0.0);
    EXPECT_EQ(t.maxLon, 0.0);
    EXPECT_EQ(t.maxLat, 0.0);
    EXPECT_EQ(t.minHeight, 0.0f);
    EXPECT_EQ(t.maxHeight, 0.0f);
    EXPECT_EQ(t.filledCount, 0u);
    EXPECT_TRUE(t.flat);
    EXPECT_TRUE(t.meta.empty());
    EXPECT_TRUE(t.heights.empty());
    EXPECT_EQ(t.originX, 0.0);
    EXPECT_EQ(t.originY, 0.0);
    EXPECT_EQ(t.cellX, 1.0);
    EXPECT_EQ(t.cellY, 1.0);
}

struct RefusedCase {
    const char* name;
    std::function<Bytes()> make;
    const char* message;
};

// Starts from the valid 2 by 2 grid and changes only what the case needs, so each case breaks one
// rule.
Bytes withFields(const std::function<void(QltFields&)>& change) {
    QltFields f = twoByTwo();
    change(f);
    return qltest::qltBytes(f);
}

TEST_F(QltReader, RefusesBrokenFilesWithTheirMessage) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const char* size = "Gelaendedatei zu klein oder groesser als 64 MiB";
    const char* magic = "Kein QLT1-Gelaende";
    const char* grid = "Gelaenderaster ausserhalb 2..4096";
    const char* length = "Gelaendedatei hat die falsche Laenge";
    const char* crc = "Pruefsumme des Gelaendes stimmt nicht";
    const char* extent = "Ungueltige Gelaendeausdehnung";
    const char* step = "Ungueltiger Hoehenschritt";
    // The table also shows the order of the checks. A bad version is reported as a bad magic. 4097
    // rows with only four samples gives the grid message, not the length one, so the grid size is
    // checked before the file length. Metadata longer than 65536 bytes counts as a length error
    // even when its length field is true.
    const std::vector<RefusedCase> cases = {
        {"67 bytes", [] { return Bytes(67, 0); }, size},
        {"empty", [] { return Bytes(); }, size},
        {"magic", [] { return withFields([](QltFields& f) { f.magic = "QLT2"; }); }, magic},
        {"version 2", [] { return withFields([](QltFields& f) { f.version = 2; }); }, magic},
        {"version 0", [] { return withFields([](QltFields& f) { f.version = 0; }); }, magic},
        {"one column",
         [] {
             return withFields([](QltFields& f) {
                 // One column by two rows with two samples keeps the length consistent, so only
                 // the column count can be refused.
                 f.cols = 1;
                 f.samples = {0, 0};
             });
         },
         grid},
        {"4097 columns",
         [] {
             return withFields([](QltFields& f) {
                 f.cols = 4097;
                 f.samples.assign(4097 * 2, 0);
             });
         },
         grid},
        {"4097 rows", [] { return withFields([](QltFields& f) { f.rows = 4097; }); }, grid},
        {"negative rows", [] { return withFields([](QltFields& f) { f.rows = -2; }); }, grid},
        {"75 bytes",
         [] {
             Bytes b = withFields([](QltFields&) {});
             // Removing the first sample byte, at offset 64, and resealing leaves a valid checksum
             // over 75 bytes instead of 76, so only the length is wrong.
             b.erase(b.begin() + 64);
             qltest::sealQlt(b);
             return b;
         },
         length},
        {"77 bytes",
         [] {
             Bytes b = withFields([](QltFields&) {});
             b.insert(b.begin() + 64, 0);
             qltest::sealQlt(b);
             return b;
         },
         length},
        {"metaLength 65537",
         [] { return withFields([](QltFields& f) { f.meta.assign(65537, 'x'); }); }, length},
        {"metaLength beyond the file",
         [] { return withFields([](QltFields& f) { f.metaLength = 0xFFFFFFFFu; }); }, length},
        {"flipped byte",
         [] {
             Bytes b = withFields([](QltFields&) {});
             // Byte 70 lies in the samples (offsets 64 to 71) and the bytes are not resealed, so
             // only the checksum catches the change.
             b[70] ^= 0x10;
             return b;
         },
         crc},
        {"flipped header byte",
         [] {
             Bytes b = withFields([](QltFields&) {});
             // Byte 57 is inside the noData field at offset 56, which loads with any value (see
             // OnlyTheSampleMinus32768IsMissing), so the checksum alone refuses it.
             b[57] ^= 0x01;
             return b;
         },
         crc},
        {"wrong trailer",
         [] {
             Bytes b = withFields([](QltFields&) {});
             b.back() ^= 0x80;
             return b;
         },
         crc},
        {"minLat -85.000001",
         [] { return withFields([](QltFields& f) { f.minLat = -85.000001; }); }, extent},
        {"maxLat 85.000001",
         [] {
             return withFields([](QltFields& f) {
                 // Raising minLat keeps the extent ordered, so only maxLat breaks the ±85 limit;
                 // the longitude case below does the same with ±180.
                 f.minLat = 84.0;
                 f.maxLat = 85.000001;
             });
         },
         extent},
        {"minLon -180.000001",
         [] { return withFields([](QltFields& f) { f.minLon = -180.000001; }); }, extent},
        {"maxLon 180.000001",
         [] {
             return withFields([](QltFields& f) {
                 f.minLon = 179.0;
                 f.maxLon = 180.000001;
             });
         },
         extent},
        {"empty longitude span",
         [] { return withFields([](QltFields& f) { f.maxLon = f.minLon; }); }, extent},
        {"reversed latitudes",
         [] { return withFields([](QltFields& f) { std::swap(f.minLat, f.maxLat); }); }, extent},
        {"NaN bound", [nan] { return withFields([nan](QltFields& f) { f.minLon = nan; }); },
         extent},
        {"infinite bound", [inf] { return withFields([inf](QltFields& f) { f.maxLat = inf; }); },
         extent},
        {"step 0", [] { return withFields([](QltFields& f) { f.heightStep = 0.0f; }); }, step},
        {"step 10.000001",
         [] { return withFields([](QltFields& f) { f.heightStep = 10.000001f; }); }, step},
        {"negative step", [] { return withFields([](QltFields& f) { f.heightStep = -1.0f; }); },
         step},
        {"NaN step", [] { return withFields([](QltFields& f) { f.heightStep = std::nanf(""); }); },
         step},
        {"NaN offset",
         [] { return withFields([](QltFields& f) { f.heightOffset = std::nanf(""); }); }, step},
        {"infinite offset",
         [] {
             // Offsets that are not finite are reported with the step's message.
             return withFields(
                 [](QltFields& f) { f.heightOffset = std::numeric_limits<float>::infinity(); });
         },
         step},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ql3d::Terrain t;
        // A good load comes first, so expectReset proves that the failure cleared the earlier
        // grid.
        ASSERT_EQ(load(qltest::qltBytes(twoByTwo()), t), "");
        EXPECT_EQ(load(c.make(), t), c.message);
        expectReset(t);
    }
}

TEST_F(QltReader, SizeLimitIs64MiBInclusive) {
    ql3d::Terrain t;
    qltest::writeFile(path(), {});
    // Exactly 64 MiB of zeros passes the size check and fails only on the magic, so the limit is
    // inclusive; one byte more trips the size check.
    std::filesystem::resize_file(path(), 64u * 1024u * 1024u);
    std::string err;
    EXPECT_FALSE(t.load(path(), &err));
    EXPECT_EQ(err, path() + ": Kein QLT1-Gelaende");
    std::filesystem::resize_file(path(), 64u * 1024u * 1024u + 1u);
    EXPECT_FALSE(t.load(path(), &err));
    EXPECT_EQ(err, path() + ": Gelaendedatei zu klein oder groesser als 64 MiB");
}

TEST_F(QltReader, UnreadablePathIsReportedWithTheSystemText) {
    // A missing file and a directory both fail to open.
    for (const std::string& p : {(dir_ / "missing.qlt").string(), dir_.path().string()}) {
        ql3d::Terrain t;
        std::string err;
        EXPECT_FALSE(t.load(p, &err));
        const std::string prefix = p + ": Gelaende nicht lesbar (";
        EXPECT_EQ(err.rfind(prefix, 0), 0u) << err;
        // More than one character past the prefix, so the parentheses hold some system text.
        EXPECT_GT(err.size(), prefix.size() + 1) << err;
        EXPECT_EQ(err.back(), ')');
        expectReset(t);
    }
}

TEST_F(QltReader, SmallestFileIs76Bytes) {
    const Bytes bytes = qltest::qltBytes(twoByTwo());
    ASSERT_EQ(bytes.size(), 76u);
    const ql3d::Terrain t = loaded(twoByTwo());
    EXPECT_EQ(t.cols, 2);
    EXPECT_EQ(t.rows, 2);
    EXPECT_EQ(t.heights, (std::vector<float>{0, 1, 2, 3}));
    EXPECT_EQ(t.minHeight, 0.0f);
    EXPECT_EQ(t.maxHeight, 3.0f);
    EXPECT_FALSE(t.flat);
    EXPECT_EQ(t.filledCount, 0u);
    // cellX and originX keep their defaults until bind is called.
    EXPECT_EQ(t.cellX, 1.0);
    EXPECT_EQ(t.originX, 0.0);
}

TEST_F(QltReader, AcceptsTheLimitsOfEveryField) {
    QltFields f = twoByTwo();
    f.minLon = -180.0;
    f.maxLon = 180.0;
    f.minLat = -85.0;
    f.maxLat = 85.0;
    f.heightStep = 10.0f;
    // Every bound at its limit is accepted: ±180 longitude, ±85 latitude, a step of exactly 10 and
    // 65536 bytes of metadata.
    f.meta.assign(65536, 'm');
    const ql3d::Terrain t = loaded(f);
    EXPECT_EQ(t.minLat, -85.0);
    EXPECT_EQ(t.maxLat, 85.0);
    EXPECT_EQ(t.heights, (std::vector<float>{0, 10, 20, 30}));
    EXPECT_EQ(t.meta.size(), 65536u);
}

TEST_F(QltReader, DecodesSamplesAsOneFusedMultiplyAdd) {
    QltFields f = twoByTwo();
    f.heightStep = 0.1f;
    f.heightOffset = 100.3f;
    f.samples = {-32767, -1, 1, 32767};
    // Built with an explicit length, so the null bytes are part of the metadata, along with a
    // two-byte UTF-8 sequence; the reader must keep them byte for byte.
    f.meta = std::string("{\"a\":\"\xC3\xA4\"}\0x", 13);
    const ql3d::Terrain t = loaded(f);
    for (std::size_t i = 0; i < 4; ++i) {
        // Compared exactly: fmaf rounds once, so a separate multiply and add could differ in the
        // last bit.
        EXPECT_EQ(t.heights[i], std::fmaf(float(f.samples[i]), 0.1f, 100.3f)) << i;
    }
    EXPECT_EQ(t.meta, f.meta);
}

TEST_F(QltReader, OnlyTheSampleMinus32768IsMissing) {
    // The noData header field has no effect: whatever its value, only the sample -32768 counts as
    // missing.
    for (std::uint32_t noData : {0u, 32768u, 12345u, 0xFFFFFFFFu}) {
        QltFields f = twoByTwo();
        f.noData = noData;
        f.samples = {-32767, M, 0, 0};
        const ql3d::Terrain t = loaded(f);
        EXPECT_EQ(t.filledCount, 1u) << noData;
        EXPECT_EQ(t.heights[0], -32767.0f);
        // The missing sample in column 1 takes its only row neighbour, column 0.
        EXPECT_EQ(t.heights[1], -32767.0f);
    }
}

TEST_F(QltReader, AllSamplesMissingGiveAFlatZeroGrid) {
    QltFields f = twoByTwo();
    f.cols = 3;
    f.samples.assign(6, M);
    // With no valid sample anywhere, every cell is filled with 0, counts toward filledCount, and
    // the grid is flat.
    const ql3d::Terrain t = loaded(f);
    EXPECT_EQ(t.heights, std::vector<float>(6, 0.0f));
    EXPECT_TRUE(t.flat);
    EXPECT_EQ(t.filledCount, 6u);
    EXPECT_EQ(t.minHeight, 0.0f);
    EXPECT_EQ(t.maxHeight, 0.0f);
}

TEST_F(QltReader, GapsTakeTheNearestSampleOfTheirRowWestOnATie) {
    QltFields f = twoByTwo();
    f.cols = 4;
    f.samples = {10, M, M, 40,  // distance 1 west beats 2 east, then 1 east beats 2 west
                 5,  M, 7, 8};  // a tie goes west
    const ql3d::Terrain t = loaded(f);
    // Row 1, column 1 is at distance 1 from both 5 and 7 and takes the western 5.
    EXPECT_EQ(t.heights, (std::vector<float>{10, 10, 40, 40, 5, 5, 7, 8}));
    EXPECT_EQ(t.filledCount, 3u);
}

TEST_F(QltReader, WhollyMissingRowsTakeTheirColumnSouthOnATie) {
    QltFields f = twoByTwo();
    f.cols = 3;
    f.rows = 6;
    // Rows run from the south, so south means the lower row index. The column search only uses
    // samples that were valid in the file. Row 1, column 1 skips row 0's filled gap and takes 8
    // from row 2, while columns 0 and 2 tie at distance 1 and take row 0's 1 and 3. Rows 3 to 5
    // take row 2, at distances 1 to 3.
    f.samples = {1, M, 3,  // its gap is filled from the row but feeds no other gap
                 M, M, M,  // ties go south, except below the gap of row 0
                 7, 8, 9,  //
                 M, M, M,  // nothing valid to the north: south
                 M, M, M,  //
                 M, M, M};
    const ql3d::Terrain t = loaded(f);
    EXPECT_EQ(t.heights, (std::vector<float>{1, 1, 3,  //
                                             1, 8, 3,  //
                                             7, 8, 9,  //
                                             7, 8, 9,  //
                                             7, 8, 9,  //
                                             7, 8, 9}));
    // One gap in row 0 plus the twelve cells of the four missing rows.
    EXPECT_EQ(t.filledCount, 13u);
}

TEST_F(QltReader, ColumnSearchPrefersTheNearerRow) {
    QltFields f = twoByTwo();
    f.cols = 2;
    f.rows = 5;
    f.samples = {1, 2, M, M, M, M, M, M, 7, 8};
    const ql3d::Terrain t = loaded(f);
    // Row 1 is 1 from row 0 and 3 from row 4; row 2 ties at 2 and takes row 0; row 3 is 1 from row
    // 4.
    EXPECT_EQ(t.heights, (std::vector<float>{1, 2, 1, 2, 1, 2, 7, 8, 7, 8}));
}

TEST_F(QltReader, FlatnessIsJudgedBeforeTheGapsAreFilled) {
    QltFields f = twoByTwo();
    f.cols = 3;
    f.heightOffset = 500.0f;
    f.samples = {0, 0, 0, 0, M, 0};
    // Every valid sample decodes to 500 and the gap is filled with 500, yet flat is false because
    // one sample was missing in the file.
    const ql3d::Terrain t = loaded(f);
    EXPECT_EQ(t.minHeight, 500.0f);
    EXPECT_EQ(t.maxHeight, 500.0f);
    EXPECT_FALSE(t.flat);
    EXPECT_EQ(t.filledCount, 1u);
}

// The largest grid, all but one sample missing: row and column of that sample take its height,
// the rest of the wholly missing rows find nothing in their columns and become 0.
TEST_F(QltReader, LargestGridWithOneValidSample) {
    QltFields f = twoByTwo();
    f.cols = 4096;
    f.rows = 4096;
    // 4096 × 4096 samples take 32 MiB, which with the 68 fixed bytes stays under the 64 MiB limit.
    f.samples.assign(std::size_t(4096) * 4096, M);
    const std::size_t r0 = 1000;
    const std::size_t c0 = 3000;
    f.samples[r0 * 4096 + c0] = 123;
    const ql3d::Terrain t = loaded(f);
    ASSERT_EQ(t.heights.size(), std::size_t(4096) * 4096);
    EXPECT_EQ(t.filledCount, 4096u * 4096u - 1u);
    // minHeight is 0 because the zeros given to cells with no valid sample in their column count
    // toward the range.
    EXPECT_EQ(t.minHeight, 0.0f);
    EXPECT_EQ(t.maxHeight, 123.0f);
    EXPECT_FALSE(t.flat);
    // Counting mismatches keeps a failure to one message instead of one per cell.
    std::size_t wrong = 0;
    for (std::size_t r = 0; r < 4096; ++r) {
        for (std::size_t c = 0; c < 4096; ++c) {
            const float expected = (r == r0 || c == c0) ? 123.0f : 0.0f;
            wrong += t.heights[r * 4096 + c] != expected;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
