/*
 * Tests Dataset::load on .qld files built with QldWriter, where a header-only file is 40 bytes. A
 * valid file must read back field by field. A damaged layout or a dangling reference fails with a
 * fixed message naming the path and leaves the blocks empty, while content checks are left to
 * validateRegionalFile. A failed load keeps the path and header values of the previous successful
 * load, and messages are cut to 255 bytes.
 */
#include "ql/dataset.hpp"
#include "ql/regional_file_check.hpp"
#include "qltest/qld_samples.hpp"
#include "qltest/qld_writer.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using qltest::QldWriter;

// Converts quantised units to degrees at the factor 1000000 of the sample files, so 13370000 gives
// 13.37. expectPoints compares exactly, so this must give the same double that decodeRing gives.
double degrees(int64_t units) {
    return static_cast<double>(units) * (1.0 / 1000000);
}

// Decodes one ring and compares every point exactly. A failed ASSERT on the count only leaves this
// helper, and the calling test goes on.
void expectPoints(const ql::Dataset& data, size_t ring,
                  const std::vector<std::pair<int64_t, int64_t>>& units) {
    std::vector<ql::Point> points;
    data.decodeRing(data.rings.at(ring), &points);
    ASSERT_EQ(points.size(), units.size()) << "ring " << ring;
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(points[i].lon, degrees(units[i].first)) << "ring " << ring << " point " << i;
        EXPECT_EQ(points[i].lat, degrees(units[i].second)) << "ring " << ring << " point " << i;
    }
}

TEST(DatasetLoad, ReadsAStrictlyValidFileBackExactly) {
    qltest::TempDir dir;
    const std::string path = (dir / "district.qld").string();
    QldWriter w = qltest::districtFile();
    // A nonzero reserved value proves the field is carried through and not left at its default of
    // 0.
    w.header().reserved1 = 0xABCD1234;
    w.write(path);

    // A stale message shows that a successful load clears the error text.
    std::string error = "stale";
    ASSERT_TRUE(ql::validateRegionalFile(path, &error)) << error;
    ql::Dataset data;
    ASSERT_TRUE(data.load(path, &error)) << error;
    EXPECT_EQ(error, "");

    EXPECT_EQ(data.path, path);
    EXPECT_EQ(data.reserved1, 0xABCD1234u);
    EXPECT_EQ(data.quantisation, 1000000u);
    // The 11 points are the 4 + 4 + 3 points of the three rings below.
    EXPECT_EQ(data.pointCount, 11u);
    EXPECT_EQ(data.geometry.size(), 55u);

    ASSERT_EQ(data.records.size(), 2u);
    const ql::CountryRecord& park = data.records[0];
    EXPECT_STREQ(data.str(park.name), "Tiergarten");
    EXPECT_STREQ(data.str(park.code), "TGA");
    EXPECT_STREQ(data.str(park.reservedText1), "r1");
    EXPECT_STREQ(data.str(park.reservedText2), "r2");
    EXPECT_STREQ(data.str(park.reservedText3), "r3");
    EXPECT_STREQ(data.str(park.attribute), "ql-height-m:12.5");
    EXPECT_STREQ(data.str(park.attributes3d), "ql3d1;roof=flat");
    EXPECT_STREQ(data.str(park.featureClass), "park");
    EXPECT_STREQ(data.str(park.displayName), "Grosser Tiergarten");
    EXPECT_EQ(park.firstRing, 0u);
    EXPECT_EQ(park.ringCount, 2u);
    EXPECT_EQ(park.rank, 7.5);
    EXPECT_EQ(park.reservedValue, 1.25);
    EXPECT_EQ(park.anchorLon, 13.38f);
    EXPECT_EQ(park.anchorLat, 52.52f);
    EXPECT_EQ(park.minLon, 13.37f);
    EXPECT_EQ(park.minLat, 52.51f);
    EXPECT_EQ(park.maxLon, 13.39f);
    EXPECT_EQ(park.maxLat, 52.53f);
    EXPECT_EQ(park.sortKey, 3.0f);
    EXPECT_EQ(park.minZoom, 9.0f);
    EXPECT_EQ(park.maxZoom, 15.0f);

    const ql::CountryRecord& river = data.records[1];
    EXPECT_STREQ(data.str(river.name), "Spree");
    EXPECT_STREQ(data.str(river.featureClass), "river");
    // Offset 0 is the table's leading NUL, so a missing display name reads as empty text.
    EXPECT_EQ(river.displayName, 0u);
    EXPECT_STREQ(data.str(river.displayName), "");
    EXPECT_EQ(river.firstRing, 2u);
    EXPECT_EQ(river.ringCount, 1u);

    // "park" lies between other texts; an offset inside a text reads its rest.
    EXPECT_GT(park.featureClass, park.name);
    EXPECT_LT(park.featureClass, river.name);
    // "Tier" is 4 bytes, so name + 4 points into the same text at "garten".
    EXPECT_STREQ(data.str(park.name + 4), "garten");
    ASSERT_FALSE(data.strings.empty());
    // The table begins and ends with NUL, so offset 0 and every offset inside the table read as a
    // terminated string.
    EXPECT_EQ(data.strings.front(), '\0');
    EXPECT_EQ(data.strings.back(), '\0');

    ASSERT_EQ(data.rings.size(), 3u);
    // Ring offsets 0, 20 and 37 make the rings 20, 17 and 18 bytes long out of the 55 geometry
    // bytes.
    const std::vector<std::vector<uint32_t>> entries = {
        {4, 0, 0, 4}, {4, 20, 1, 4}, {3, 37, 2, 0}};  // pointCount, offset, kind, group
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(data.rings[i].pointCount, entries[i][0]) << i;
        EXPECT_EQ(data.rings[i].offset, entries[i][1]) << i;
        EXPECT_EQ(data.rings[i].kind, entries[i][2]) << i;
        EXPECT_EQ(data.rings[i].group, entries[i][3]) << i;
    }
    expectPoints(
        data, 0,
        {{13370000, 52510000}, {13390000, 52510000}, {13390000, 52530000}, {13370000, 52530000}});
    expectPoints(
        data, 1,
        {{13375000, 52515000}, {13380000, 52515000}, {13380000, 52520000}, {13375000, 52520000}});
    expectPoints(data, 2, {{13360000, 52500000}, {13365000, 52505000}, {13400000, 52520000}});
}

TEST(DatasetLoad, GeometryIsZigzagLeb128DeltasRestartingPerRing) {
    QldWriter w;
    w.addRing(qltest::openLine({{0.0, 0.0}, {0.000001, -0.000001}, {0.000065, -0.000001}}));
    w.addRing(qltest::openLine({{-180.0, 90.0}, {-180.0, 90.0}}));
    const ql::Dataset data = w.load();
    // Each ring is encoded on its own. Ring 0 takes 2 + 2 + 3 = 7 bytes, which is why ring 1
    // starts at offset 7 and its first pair is an absolute value and not a delta from ring 0.
    const std::vector<uint8_t> expected = {0x00, 0x00,        // (0, 0)
                                           0x02, 0x01,        // +1, -1
                                           0x80, 0x01, 0x00,  // +64, 0
                                           0xFF, 0xD3, 0xD4, 0xAB,
                                           0x01,  // next ring from 0 again: -180000000
                                           0x80, 0xAA, 0xEA, 0x55,  // +90000000
                                           0x00, 0x00};
    EXPECT_EQ(data.geometry, expected);
    EXPECT_EQ(data.rings[1].offset, 7u);
}

// Each case damages the valid district file; the message names the path.
struct LenientCase {
    const char* what;
    std::function<void(QldWriter&)> damage;
    // Builds the expected message from the path the damaged file was written to and the size of
    // the undamaged file.
    std::function<std::string(const std::string& path, size_t validSize)> message;
};

// For messages that are a fixed prefix followed by the path.
std::function<std::string(const std::string&, size_t)> withPath(std::string text) {
    return [text](const std::string& path, size_t) { return text + path; };
}

// The expected and read sizes are given as offsets from the valid size. An appended byte is
// sizeMismatch(0, 1): expected validSize, read validSize + 1.
std::function<std::string(const std::string&, size_t)> sizeMismatch(long expectedDelta,
                                                                    long actualDelta) {
    return [=](const std::string& path, size_t valid) {
        return "Groesse passt nicht: erwartet " + std::to_string(valid + expectedDelta) +
               ", gelesen " + std::to_string(valid + actualDelta) + " (" + path + ")";
    };
}

TEST(DatasetLoad, RejectsDamagedFilesWithTheirMessages) {
    // An empty file and one of 39 bytes are both below the 40 bytes of a header-only file. A
    // quantisation of 0x80000000 is negative as a signed 32-bit value and is rejected like 0. A
    // string count one too big raises the expected size, not the read one.
    const std::vector<LenientCase> cases = {
        {"empty file", [](QldWriter& w) { w.truncate(0); }, withPath("Datei zu klein: ")},
        {"39 bytes", [](QldWriter& w) { w.truncate(39); }, withPath("Datei zu klein: ")},
        {"magic", [](QldWriter& w) { w.header().magic = "QLD2"; }, withPath("keine .qld-Datei: ")},
        {"version 2", [](QldWriter& w) { w.header().version = 2; },
         withPath("veraltete oder unbekannte Formatversion in ")},
        {"version 4", [](QldWriter& w) { w.header().version = 4; },
         withPath("veraltete oder unbekannte Formatversion in ")},
        {"quantisation 0", [](QldWriter& w) { w.header().quantisation = 0; },
         withPath("ungueltiger Quantisierungsfaktor in ")},
        {"quantisation negative as i32",
         [](QldWriter& w) { w.header().quantisation = 0x80000000u; },
         withPath("ungueltiger Quantisierungsfaktor in ")},
        {"byte appended", [](QldWriter& w) { w.append({0}); }, sizeMismatch(0, 1)},
        {"byte cut", [](QldWriter& w) { w.truncate(w.bytes().size() - 1); }, sizeMismatch(0, -1)},
        {"string count too big",
         [](QldWriter& w) { w.header().stringBytes = static_cast<uint32_t>(w.stringBytes() + 1); },
         sizeMismatch(1, 0)},
        {"ring past the geometry",
         [](QldWriter& w) { w.ring(1).offset = static_cast<uint32_t>(w.geometryBytes() + 1); },
         withPath("Ring zeigt ausserhalb der Geometrie: ")},
        {"record rings past the entries", [](QldWriter& w) { w.record(1).ringCount = 2; },
         withPath("Land verweist auf nicht vorhandene Ringe: ")},
        {"record ring sum beyond 32 bits",
         [](QldWriter& w) {
             // firstRing 0xFFFFFFFF plus ringCount 1 wraps to 0 in 32-bit arithmetic. This case
             // fails only if the bound check does not wrap.
             w.record(0).firstRing = 0xFFFFFFFFu;
             w.record(0).ringCount = 1;
         },
         withPath("Land verweist auf nicht vorhandene Ringe: ")},
    };
    qltest::TempDir dir;
    // Computed once from an undamaged file; each case then damages its own fresh copy.
    const size_t validSize = qltest::districtFile().bytes().size();
    for (const LenientCase& c : cases) {
        SCOPED_TRACE(c.what);
        QldWriter w = qltest::districtFile();
        c.damage(w);
        // Every case overwrites the same file name.
        const std::string path = (dir / "damaged.qld").string();
        w.write(path);
        ql::Dataset data;
        std::string error;
        EXPECT_FALSE(data.load(path, &error));
        EXPECT_EQ(error, c.message(path, validSize));
        // A failed load leaves no records or rings behind.
        EXPECT_TRUE(data.records.empty());
        EXPECT_TRUE(data.rings.empty());
    }
}

TEST(DatasetLoad, MissingFileIsNotFound) {
    qltest::TempDir dir;
    const std::string path = (dir / "missing.qld").string();
    ql::Dataset data;
    std::string error;
    EXPECT_FALSE(data.load(path, &error));
    EXPECT_EQ(error, "Datei nicht gefunden: " + path);
    // A null error pointer is accepted, and the load still fails.
    EXPECT_FALSE(data.load(path, nullptr));
}

// A directory opens like a file but yields no bytes. Some file systems report no size for it
// (too small), others a huge one: that must end as a short read, not as a huge allocation.
TEST(DatasetLoad, DirectoryIsTooSmallOrIncomplete) {
    qltest::TempDir dir;
    const std::string path = dir.path().string();
    std::ifstream probe(path, std::ios::binary);
    probe.seekg(0, std::ios::end);
    // Which message appears depends on whether this file system reports a size of at least 40
    // bytes for a directory.
    const bool reportsSize = probe.tellg() >= 40;

    ql::Dataset data;
    std::string error;
    EXPECT_FALSE(data.load(path, &error));
    EXPECT_EQ(error, (reportsSize ? "Datei unvollstaendig gelesen: " : "Datei zu klein: ") + path);
}

TEST(DatasetLoad, SizeMessageIsCutTo255Bytes) {
    qltest::TempDir dir;
    std::filesystem::path folder = dir.path();
    // Three nested folders of 100 characters each push the path, and with it the size message,
    // past 255 bytes.
    for (int i = 0; i < 3; ++i) folder /= std::string(100, 'a' + i);
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "long.qld").string();
    QldWriter w = qltest::districtFile();
    w.append({0});
    w.write(path);
    // size counts the extra byte, so the expected size in the message is size - 1.
    const size_t size = w.bytes().size();

    ql::Dataset data;
    std::string error;
    EXPECT_FALSE(data.load(path, &error));
    const std::string full = "Groesse passt nicht: erwartet " + std::to_string(size - 1) +
                             ", gelesen " + std::to_string(size) + " (" + path + ")";
    ASSERT_GT(full.size(), 255u);
    // Only the first 255 bytes are kept. The path is ASCII, so no character is split at the cut.
    EXPECT_EQ(error, full.substr(0, 255));
}

TEST(DatasetLoad, FailureKeepsPathAndHeaderValuesButDropsTheBlocks) {
    qltest::TempDir dir;
    const std::string good = (dir / "good.qld").string();
    QldWriter w = qltest::districtFile();
    w.header().reserved1 = 77;
    w.write(good);
    ql::Dataset data;
    // A good load comes first, so there are earlier values for the failed load to keep.
    ASSERT_TRUE(data.load(good));

    QldWriter bad = qltest::districtFile();
    bad.header().version = 2;
    const std::string badPath = (dir / "bad.qld").string();
    bad.write(badPath);
    std::string error;
    // After this failed load the blocks are empty, but the path and header fields still hold the
    // values from good.qld.
    EXPECT_FALSE(data.load(badPath, &error));
    EXPECT_TRUE(data.records.empty());
    EXPECT_TRUE(data.rings.empty());
    EXPECT_TRUE(data.geometry.empty());
    EXPECT_TRUE(data.strings.empty());
    EXPECT_EQ(data.path, good);
    EXPECT_EQ(data.reserved1, 77u);
    EXPECT_EQ(data.quantisation, 1000000u);
    EXPECT_EQ(data.pointCount, 11u);
}

TEST(DatasetLoad, EmptyHeaderOnlyFileLoads) {
    QldWriter w;
    w.replaceStrings("");
    // A header with no strings, rings or records is exactly 40 bytes.
    ASSERT_EQ(w.bytes().size(), 40u);
    const ql::Dataset data = w.load();
    EXPECT_TRUE(data.records.empty());
    EXPECT_TRUE(data.rings.empty());
    EXPECT_TRUE(data.geometry.empty());
    // An empty table becomes one NUL byte.
    EXPECT_EQ(data.strings, std::vector<char>{'\0'});
    EXPECT_STREQ(data.str(0), "");
    EXPECT_EQ(data.str(0), data.strings.data());
    // Offset 5 lies past the one-byte table. It still reads as empty text, but from storage
    // outside the table.
    EXPECT_STREQ(data.str(5), "");
    EXPECT_NE(data.str(5), data.strings.data());
}

TEST(DatasetLoad, AppendsTheMissingFinalNul) {
    QldWriter w;
    // The table ends in 'b' without a NUL. The load appends one, so str(1) stops after "ab".
    w.replaceStrings(std::string("\0ab", 3));
    const ql::Dataset data = w.load();
    EXPECT_EQ(data.strings, (std::vector<char>{'\0', 'a', 'b', '\0'}));
    EXPECT_STREQ(data.str(1), "ab");
}

// The lenient load checks layout and references only.
TEST(DatasetLoad, LeavesContentChecksToTheStrictCheck) {
    QldWriter w = qltest::districtFile();
    // An offset equal to the geometry size points just past the last byte and is accepted; a ring
    // there decodes to no points.
    w.ring(2).offset = static_cast<uint32_t>(w.geometryBytes());  // at the end: allowed
    w.ring(0).kind = 7;
    w.ring(1).pointCount = 0xFFFFFFFFu;
    w.record(0).name = 0xFFFFFFF0u;
    w.record(0).minLon = 500.0f;
    // Quantisation 1 and a pointCount of 3, where the rings hold 11, both pass the lenient load.
    w.header().quantisation = 1;
    w.header().pointCount = 3;
    ql::Dataset data;
    // None of these values may throw, wrong as they are.
    ASSERT_NO_THROW(data = w.load());
    EXPECT_EQ(data.quantisation, 1u);
    EXPECT_EQ(data.pointCount, 3u);
    EXPECT_EQ(data.rings[0].kind, 7u);
    EXPECT_STREQ(data.str(data.records[0].name), "");
    std::vector<ql::Point> points{{1.0, 1.0}};
    // decodeRing replaces what the vector held: the seeded point is gone and nothing is added.
    data.decodeRing(data.rings[2], &points);
    EXPECT_TRUE(points.empty());
}

}  // namespace
