/*
 * Tests validateRegionalFile, the checker for regional QLD files, by writing files with QldWriter
 * into a temporary directory and comparing the error text. That text is a fixed message followed
 * by ": " and the path. Most cases start from the district sample and change one field, so each
 * check fails on its own; others build bare files, raw encoded geometry or lines that no record
 * holds. Further tests pin the record, ring and size limits and tell a missing file apart from a
 * short read. They also show that checkRegionalFile throws filesystem errors, which
 * validateRegionalFile turns into a message.
 */
#include "ql/regional_file_check.hpp"
#include "qltest/qld_samples.hpp"
#include "qltest/qld_writer.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using qltest::QldWriter;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct StrictCase {
    const char* what;
    std::function<QldWriter()> file;
    const char* message;  // followed by ": " and the path
};

// The district file with one change.
std::function<QldWriter()> district(std::function<void(QldWriter&)> change) {
    // Each call of the returned function builds a fresh district file, so one case's change never
    // carries into the next.
    return [change] {
        QldWriter w = qltest::districtFile();
        change(w);
        return w;
    };
}

std::function<QldWriter()> textOffsetAtEnd(uint32_t ql::CountryRecord::*field) {
    // Sets one text offset of record 1 to the size of the string table, one past its last byte,
    // which must be rejected. The passing cases below show that one less is accepted.
    return district(
        [field](QldWriter& w) { w.record(1).*field = static_cast<uint32_t>(w.stringBytes()); });
}

// One open line with the given points and no record to hold it.
std::function<QldWriter()> line(std::vector<ql::Point> points) {
    // No record points at this ring, and the checker accepts such unclaimed rings, so only the
    // points decide the result.
    return [points] {
        QldWriter w;
        w.addRing(qltest::openLine(points));
        return w;
    };
}

std::function<QldWriter()> encoded(uint32_t pointCount, std::vector<uint8_t> bytes) {
    // Wraps raw geometry bytes for one open line of pointCount points, so the point decoding is
    // tested without the writer's encoder.
    return [=] { return qltest::encodedRingFile(qltest::kOpenLine, pointCount, bytes); };
}

// The check's message for the file, or "(passed)".
std::string check(const QldWriter& w, const std::string& path) {
    // Every call rewrites the file at path, replacing the previous case's file.
    w.write(path);
    std::string error;
    // Success maps to "(passed)", so passing and failing outcomes compare as plain strings.
    if (ql::validateRegionalFile(path, &error)) return "(passed)";
    return error;
}

TEST(RegionalFileCheck, RejectsDamagedFilesWithTheirMessages) {
    // Header fields, the string table, and record 1's text offsets and box are damaged first;
    // later cases damage rings and their encoded points. Each expected message is the one reported
    // for that file, whatever else it holds.
    const std::vector<StrictCase> cases = {
        {"39 bytes", district([](QldWriter& w) { w.truncate(39); }),
         "Regiondatei zu klein oder groesser als 32 MiB"},
        {"magic", district([](QldWriter& w) { w.header().magic = "QLD0"; }),
         "Ungueltiges regionales QLD-Format"},
        {"version", district([](QldWriter& w) { w.header().version = 2; }),
         "Ungueltiges regionales QLD-Format"},
        {"quantisation", district([](QldWriter& w) { w.header().quantisation = 1000; }),
         "Ungueltiges regionales QLD-Format"},
        {"size formula", district([](QldWriter& w) { w.append({0}); }),
         "Ungueltiges regionales QLD-Format"},
        {"header points", district([](QldWriter& w) { w.header().pointCount = 1000001; }),
         "Region enthaelt zu viele Eintraege oder Punkte"},
        {"no string table", district([](QldWriter& w) { w.replaceStrings(""); }),
         "Region enthaelt zu viele Eintraege oder Punkte"},
        {"strings start with a text",
         district([](QldWriter& w) { w.replaceStrings(std::string("a\0", 2)); }),
         "Ungueltige Region-Strings"},
        {"strings end without NUL",
         district([](QldWriter& w) { w.replaceStrings(std::string("\0a", 2)); }),
         "Ungueltige Region-Strings"},
        {"rings past the entries", district([](QldWriter& w) { w.record(1).firstRing = 3; }),
         "Nicht vorhandener Regionring"},
        {"ring sum beyond 32 bits", district([](QldWriter& w) {
             // firstRing 0xFFFFFFFF plus 2 rings overflows 32 bits, and this must be reported as a
             // ring past the entries rather than wrap round to a small index.
             w.record(0).firstRing = 0xFFFFFFFFu;
             w.record(0).ringCount = 2;
         }),
         "Nicht vorhandener Regionring"},
        {"name", textOffsetAtEnd(&ql::CountryRecord::name), "Ungueltiger Textverweis"},
        {"code", textOffsetAtEnd(&ql::CountryRecord::code), "Ungueltiger Textverweis"},
        {"reserved text 1", textOffsetAtEnd(&ql::CountryRecord::reservedText1),
         "Ungueltiger Textverweis"},
        {"reserved text 2", textOffsetAtEnd(&ql::CountryRecord::reservedText2),
         "Ungueltiger Textverweis"},
        {"reserved text 3", textOffsetAtEnd(&ql::CountryRecord::reservedText3),
         "Ungueltiger Textverweis"},
        {"attribute", textOffsetAtEnd(&ql::CountryRecord::attribute), "Ungueltiger Textverweis"},
        {"3D attributes", textOffsetAtEnd(&ql::CountryRecord::attributes3d),
         "Ungueltiger Textverweis"},
        {"feature class", textOffsetAtEnd(&ql::CountryRecord::featureClass),
         "Ungueltiger Textverweis"},
        {"display name", textOffsetAtEnd(&ql::CountryRecord::displayName),
         "Ungueltiger Textverweis"},
        {"anchor lon NaN", district([](QldWriter& w) { w.record(1).anchorLon = kNaN; }),
         "Ungueltige regionale Koordinaten"},
        {"anchor lat infinite", district([](QldWriter& w) { w.record(1).anchorLat = kInf; }),
         "Ungueltige regionale Koordinaten"},
        {"min lon NaN", district([](QldWriter& w) { w.record(1).minLon = kNaN; }),
         "Ungueltige regionale Koordinaten"},
        {"min lat NaN", district([](QldWriter& w) { w.record(1).minLat = kNaN; }),
         "Ungueltige regionale Koordinaten"},
        {"max lon infinite", district([](QldWriter& w) { w.record(1).maxLon = kInf; }),
         "Ungueltige regionale Koordinaten"},
        {"max lat NaN", district([](QldWriter& w) { w.record(1).maxLat = kNaN; }),
         "Ungueltige regionale Koordinaten"},
        {"west of -180", district([](QldWriter& w) { w.record(1).minLon = -180.01f; }),
         "Ungueltige regionale Koordinaten"},
        {"east of 180", district([](QldWriter& w) { w.record(1).maxLon = 180.01f; }),
         "Ungueltige regionale Koordinaten"},
        {"south of -90", district([](QldWriter& w) { w.record(1).minLat = -90.01f; }),
         "Ungueltige regionale Koordinaten"},
        {"north of 90", district([](QldWriter& w) { w.record(1).maxLat = 90.01f; }),
         "Ungueltige regionale Koordinaten"},
        {"west above east", district([](QldWriter& w) { w.record(1).minLon = 14.0f; }),
         "Ungueltige regionale Koordinaten"},
        {"south above north", district([](QldWriter& w) { w.record(1).minLat = 53.0f; }),
         "Ungueltige regionale Koordinaten"},
        {"ring gap", district([](QldWriter& w) { w.ring(1).offset = 21; }),
         "Ungueltiger Regionring"},
        {"ring too long", district([](QldWriter& w) {
             // Ring 2 exceeds the per-ring point limit, while the header count is set to 11 so
             // that the header's own limit, which 1000001 breaks, is not what fails.
             w.ring(2).pointCount = 1000001;
             w.header().pointCount = 11;
         }),
         "Ungueltiger Regionring"},
        {"ring kind 3", district([](QldWriter& w) {
             // The kind is written straight into the file bytes at ring 2's entry, and 3 is not an
             // accepted kind.
             w.patchU32(w.ringOffset(2) + offsetof(ql::RingRecord, kind), 3);
         }),
         "Ungueltiger Regionring"},
        {"outer ring of 2 points", district([](QldWriter& w) { w.ring(0).points.resize(2); }),
         "Ungueltiger Regionring"},
        {"hole of 2 points", district([](QldWriter& w) { w.ring(1).points.resize(2); }),
         "Ungueltiger Regionring"},
        {"line of 1 point", district([](QldWriter& w) { w.ring(2).points.resize(1); }),
         "Ungueltiger Regionring"},
        {"points over the budget",
         [] {
             // The first ring's 600000 points pass; the second would pass the budget.
             QldWriter w = qltest::encodedRingFile(qltest::kOpenLine, 600000,
                                                   std::vector<uint8_t>(1200000, 0));
             w.addRing(qltest::openLine({{0, 0}, {0, 0}}));
             w.ring(1).pointCount = 600000;
             // Keeps the header's own count small, so the failure comes from the two rings'
             // combined 1200000 points.
             w.header().pointCount = 1;
             return w;
         },
         "Region hat zu viele Geometriepunkte"},
        {"varint past the end", encoded(2, {0x02, 0x02, 0x04, 0x80}),
         "Beschaedigte Regiongeometrie"},
        {"longitude at the end", encoded(2, {0x02, 0x02, 0x04}), "Beschaedigte Regiongeometrie"},
        {"fifth byte 16", encoded(2, {0x80, 0x80, 0x80, 0x80, 0x10, 0x00, 0x00, 0x00}),
         "Beschaedigte Regiongeometrie"},
        {"fifth byte continued", encoded(2, {0x00, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0x00, 0x00}),
         "Beschaedigte Regiongeometrie"},
        {"east of the earth", line({{180.0, 0.0}, {180.000001, 0.0}}),
         "Regiongeometrie ausserhalb der Erde"},
        {"west of the earth", line({{-180.000001, 0.0}, {0.0, 0.0}}),
         "Regiongeometrie ausserhalb der Erde"},
        {"north of the earth", line({{0.0, 90.000001}, {0.0, 0.0}}),
         "Regiongeometrie ausserhalb der Erde"},
        {"south of the earth", line({{0.0, 0.0}, {0.0, -90.000001}}),
         "Regiongeometrie ausserhalb der Erde"},
        {"header points above the rings'",
         district([](QldWriter& w) { w.header().pointCount = 12; }),
         "Regiongeometrie ist unvollstaendig"},
        {"bytes after the last ring", district([](QldWriter& w) { w.appendGeometry({0}); }),
         "Regiongeometrie ist unvollstaendig"},
        {"geometry without rings",
         [] {
             // Geometry bytes with no ring to own them are left over, so the file counts as
             // incomplete.
             QldWriter w;
             w.appendGeometry({0, 0});
             return w;
         },
         "Regiongeometrie ist unvollstaendig"},
        {"points without rings",
         [] {
             // The header promises a point that no ring supplies.
             QldWriter w;
             w.header().pointCount = 1;
             return w;
         },
         "Regiongeometrie ist unvollstaendig"},
    };
    // All cases share one path, and check rewrites the file each time.
    qltest::TempDir dir;
    const std::string path = (dir / "layer.qld").string();
    for (const StrictCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check(c.file(), path), std::string(c.message) + ": " + path);
    }
}

TEST(RegionalFileCheck, AcceptsTheEdgesOfValidFiles) {
    // These boundary values must pass: a text offset on the last string byte, a box exactly on
    // ±180 and ±90, and points on the earth's corners. So must record fields the checker leaves
    // alone, such as an anchor outside the box and NaN or infinite rank, sort key and zoom.
    const std::vector<std::pair<const char*, std::function<QldWriter()>>> cases = {
        {"district", district([](QldWriter&) {})},
        {"one NUL of strings, nothing else",
         [] {
             QldWriter w;
             // A single NUL is the smallest string table that passes, with no records and no
             // rings.
             w.replaceStrings(std::string(1, '\0'));
             return w;
         }},
        {"earth's corners", line({{180.0, 90.0}, {-180.0, -90.0}})},
        {"last text offset", district([](QldWriter& w) {
             w.record(1).name = static_cast<uint32_t>(w.stringBytes() - 1);
         })},
        {"anchor outside the box, unchecked values", district([](QldWriter& w) {
             w.record(1).anchorLon = -170.0f;
             w.record(1).rank = std::nan("");
             w.record(1).reservedValue = -std::numeric_limits<double>::infinity();
             w.record(1).sortKey = kNaN;
             w.record(1).minZoom = kInf;
             w.record(1).maxZoom = kNaN;
         })},
        {"box on the earth's edges", district([](QldWriter& w) {
             w.record(1).minLon = -180.0f;
             w.record(1).maxLon = 180.0f;
             w.record(1).minLat = -90.0f;
             w.record(1).maxLat = 90.0f;
         })},
        {"ring entries no record claims", district([](QldWriter& w) {
             w.addRing(qltest::openLine({{1, 1}, {2, 2}}));
         })},
    };
    qltest::TempDir dir;
    for (const auto& [what, file] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(check(file(), (dir / "layer.qld").string()), "(passed)");
    }
}

TEST(RegionalFileCheck, HeaderOnlyFileFailsForWantOfStrings) {
    qltest::TempDir dir;
    const std::string path = (dir / "layer.qld").string();
    QldWriter w;
    w.replaceStrings("");
    // 40 bytes is the header alone. A 39-byte file fails the size gate, while this one passes it
    // and fails because no string table follows.
    ASSERT_EQ(w.bytes().size(), 40u);
    EXPECT_EQ(check(w, path), "Region enthaelt zu viele Eintraege oder Punkte: " + path);
}

TEST(RegionalFileCheck, RecordAndRingLimits) {
    qltest::TempDir dir;
    const std::string path = (dir / "layer.qld").string();
    QldWriter records;
    // Empty records keep everything else valid, so only the count decides: 150000 is accepted and
    // 150001 is not.
    for (int i = 0; i < 150000; ++i) records.addRecord({});
    EXPECT_EQ(check(records, path), "(passed)");
    records.addRecord({});
    EXPECT_EQ(check(records, path), "Region enthaelt zu viele Eintraege oder Punkte: " + path);

    QldWriter rings;
    // Too many ring entries give the same message as too many records.
    for (int i = 0; i < 250001; ++i) rings.addRing({});
    EXPECT_EQ(check(rings, path), "Region enthaelt zu viele Eintraege oder Punkte: " + path);
}

TEST(RegionalFileCheck, FileSizeGate) {
    qltest::TempDir dir;
    const std::filesystem::path path = dir / "big.qld";
    // Creates an empty file, so that resize_file can grow it with zero bytes.
    std::ofstream(path).close();
    std::string error;

    // A file of exactly 32 MiB gets as far as the header.
    std::filesystem::resize_file(path, 32u << 20);
    // The zero bytes pass the size gate but not the header check, which shows that exactly 32 MiB
    // is still allowed.
    EXPECT_FALSE(ql::validateRegionalFile(path.string(), &error));
    EXPECT_EQ(error, "Ungueltiges regionales QLD-Format: " + path.string());

    // One byte more fails at the size gate instead.
    std::filesystem::resize_file(path, (32u << 20) + 1);
    EXPECT_FALSE(ql::validateRegionalFile(path.string(), &error));
    EXPECT_EQ(error, "Regiondatei zu klein oder groesser als 32 MiB: " + path.string());
}

TEST(RegionalFileCheck, UnreadableFileReportsTheFileSystemError) {
    qltest::TempDir dir;
    const std::string path = (dir / "missing.qld").string();
    std::string expected;
    // The expected text is built from the same filesystem_error that file_size throws for the
    // missing file, so the test does not depend on the platform's wording.
    try {
        (void)std::filesystem::file_size(path);
    } catch (const std::filesystem::filesystem_error& e) {
        expected = std::string("Datei nicht lesbar: ") + e.what();
    }
    ASSERT_NE(expected, "");
    std::string error;
    EXPECT_FALSE(ql::validateRegionalFile(path, &error));
    EXPECT_EQ(error, expected);
    // A null error pointer is allowed, and the result stays false.
    EXPECT_FALSE(ql::validateRegionalFile(path, nullptr));

    // Without the wrapper the caller gets the exception itself.
    EXPECT_THROW(ql::checkRegionalFile(path, &error), std::filesystem::filesystem_error);
}

// Kernel attribute files claim 4096 bytes and deliver a few: a read that falls short.
TEST(RegionalFileCheck, ShortReadIsIncomplete) {
    std::string path;
    // Candidate sysfs files report a size that is in range yet deliver fewer bytes when read; the
    // first one that does so is used.
    for (const char* candidate : {"/sys/kernel/mm/transparent_hugepage/enabled",
                                  "/sys/kernel/mm/transparent_hugepage/defrag",
                                  "/sys/devices/system/cpu/online", "/sys/power/state"}) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(candidate, ec);
        // Skips files that are missing, smaller than the 40-byte header or larger than 32 MiB, so
        // that the only failure left is the short read.
        if (ec || size < 40 || size > (32u << 20)) continue;
        std::ifstream in(candidate, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Only a file whose read really falls short of its reported size exercises the
        // incomplete-file message.
        if (in.bad() || content.size() >= size) continue;
        path = candidate;
        break;
    }
    // A machine without such a file fails here instead of passing silently.
    ASSERT_NE(path, "") << "no file on this machine reports more bytes than it delivers";
    std::string error;
    EXPECT_FALSE(ql::validateRegionalFile(path, &error));
    EXPECT_EQ(error, "Regiondatei unvollstaendig: " + path);
}

}  // namespace
