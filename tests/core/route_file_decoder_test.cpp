/*
 * Tests ImportedRoute::loadSnapshot. It takes the bytes of a route.qld holding one open polyline
 * and of a stations.qld holding point-only stations, then either fills the route or leaves it
 * empty with a single error message. Each case starts from qltest's sample files, makes one change
 * and checks which message comes back. Where a change breaks several rules, the expected message
 * shows which check runs first. The snapshot helper also checks that a failure clears valid, path,
 * stationNames and packed, and that a success clears the error text.
 */
#include "ql/imported_route.hpp"
#include "qltest/qld_writer.hpp"
#include "qltest/route_package.hpp"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using qltest::QldWriter;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Returned by snapshot on success and distinct from every error message, so one string comparison
// covers both outcomes.
const std::string kLoaded = "(loaded)";

const char* const kSize = "Routendatei ist unvollstaendig oder groesser als 64 MiB.";
const char* const kFormat = "Ungueltiges QLD-Routenformat.";
const char* const kRouteCounts =
    "route.qld muss genau einen Linienzug mit 2 bis 1000000 Punkten enthalten.";
const char* const kStationCounts = "stations.qld muss 2 bis 32 reine Punkt-Stationen enthalten.";
const char* const kStrings = "Ungueltiger Stringbereich im Routenpaket.";
const char* const kCoordinates = "Ungueltige Koordinaten oder Ringverweise im Routenpaket.";
const char* const kText = "Ungueltiger Textverweis im Routenpaket.";
const char* const kName = "Stationsnamen muessen gueltiges UTF-8 mit 1 bis 2048 Bytes sein.";
const char* const kStationBox =
    "Stationsgeometrie muss den tatsaechlichen eingerasteten Punkt beschreiben.";
const char* const kRing = "Routengeometrie muss ein einzelner offener Linienzug sein.";
const char* const kDamaged = "Beschaedigte oder unvollstaendige Routengeometrie.";
const char* const kOutside = "Routengeometrie liegt ausserhalb gueltiger Erdkoordinaten.";
const char* const kRest = "Unerwartete Restdaten in der Routengeometrie.";

QldWriter sampleRoute() {
    return qltest::routeFile(qltest::sampleRoutePoints());
}

QldWriter sampleStations() {
    return qltest::stationsFile(qltest::sampleStations());
}

// The snapshot's message for the two files, or "(loaded)". A failed load leaves nothing behind.
std::string snapshot(const QldWriter& route, const QldWriter& stations) {
    ql::ImportedRoute r;
    // Starts non-empty so a successful load is seen to clear it.
    std::string error = "old text";
    if (r.loadSnapshot(route.bytes(), stations.bytes(), &error)) {
        EXPECT_EQ(error, "");
        return kLoaded;
    }
    EXPECT_FALSE(r.valid);
    EXPECT_TRUE(r.path.empty());
    EXPECT_TRUE(r.stationNames.empty());
    EXPECT_TRUE(r.packed.empty());
    return error;
}

// One edit applied to a fresh sample writer, with the expected message or kLoaded.
struct FileCase {
    const char* what;
    std::function<void(QldWriter&)> change;
    std::string message;
};

// Each case edits a fresh route file and pairs it with the unchanged sample stations.
void expectRouteCases(const std::vector<FileCase>& cases) {
    for (const FileCase& c : cases) {
        QldWriter route = sampleRoute();
        c.change(route);
        EXPECT_EQ(snapshot(route, sampleStations()), c.message) << c.what;
    }
}

// The mirror of expectRouteCases: fresh stations per case, unchanged sample route.
void expectStationCases(const std::vector<FileCase>& cases) {
    for (const FileCase& c : cases) {
        QldWriter stations = sampleStations();
        c.change(stations);
        EXPECT_EQ(snapshot(sampleRoute(), stations), c.message) << c.what;
    }
}

// A route ring given as raw geometry bytes.
std::function<void(QldWriter&)> encodedRoute(uint32_t pointCount, std::vector<uint8_t> bytes) {
    // Captures by value so each case's function owns its bytes. pointCount is the count those
    // bytes are meant to decode to.
    return [=](QldWriter& w) {
        w.ring(0).pointCount = pointCount;
        w.ring(0).encoded = bytes;
    };
}

// Member pointers to every text offset of a record, so the out-of-range checks below run on each
// field in turn.
const std::vector<uint32_t ql::CountryRecord::*> kTextFields = {
    &ql::CountryRecord::name,          &ql::CountryRecord::code,
    &ql::CountryRecord::reservedText1, &ql::CountryRecord::reservedText2,
    &ql::CountryRecord::reservedText3, &ql::CountryRecord::attribute,
    &ql::CountryRecord::attributes3d,  &ql::CountryRecord::featureClass,
    &ql::CountryRecord::displayName};

TEST(RouteFileDecoder, SampleFilesLoad) {
    EXPECT_EQ(snapshot(sampleRoute(), sampleStations()), kLoaded);
}

TEST(RouteFileDecoder, RouteFileRulesInOrder) {
    expectRouteCases({
        {"39 bytes", [](QldWriter& w) { w.truncate(39); }, kSize},
        {"magic", [](QldWriter& w) { w.header().magic = "QLD0"; }, kFormat},
        {"version", [](QldWriter& w) { w.header().version = 2; }, kFormat},
        {"quantisation", [](QldWriter& w) { w.header().quantisation = 1000; }, kFormat},
        {"no string table", [](QldWriter& w) { w.replaceStrings(""); }, kFormat},
        {"size formula", [](QldWriter& w) { w.append({0}); }, kFormat},
        {"huge record count", [](QldWriter& w) { w.header().recordCount = 0xFFFFFFFF; }, kFormat},
        {"second record", [](QldWriter& w) { w.add(qltest::QldFeature("x", {})); }, kRouteCounts},
        {"second ring",
         [](QldWriter& w) {
             // A second ring breaks the one-polyline rule even though the ring itself is a valid
             // open line.
             w.addRing(qltest::openLine({{13.4, 52.5}, {13.5, 52.5}}));
         },
         kRouteCounts},
        {"one point", [](QldWriter& w) { w.ring(0).points.resize(1); }, kRouteCounts},
        {"1000001 points", [](QldWriter& w) { w.header().pointCount = 1000001; }, kRouteCounts},
        {"string table starts with a text", [](QldWriter& w) { w.patch(w.stringsOffset(), {'x'}); },
         kStrings},
        {"string table ends without NUL",
         [](QldWriter& w) { w.patch(w.stringsOffset() + w.stringBytes() - 1, {'x'}); }, kStrings},
        {"anchor NaN", [](QldWriter& w) { w.record(0).anchorLon = kNaN; }, kCoordinates},
        {"rank infinite", [](QldWriter& w) { w.record(0).rank = kInf; }, kCoordinates},
        {"reserved value NaN", [](QldWriter& w) { w.record(0).reservedValue = kNaN; },
         kCoordinates},
        {"sort key infinite", [](QldWriter& w) { w.record(0).sortKey = -kInf; }, kCoordinates},
        {"min zoom NaN", [](QldWriter& w) { w.record(0).minZoom = kNaN; }, kCoordinates},
        {"max zoom NaN", [](QldWriter& w) { w.record(0).maxZoom = kNaN; }, kCoordinates},
        {"anchor east of 180", [](QldWriter& w) { w.record(0).anchorLon = 180.5f; }, kCoordinates},
        {"anchor south of -90", [](QldWriter& w) { w.record(0).anchorLat = -90.5f; }, kCoordinates},
        {"box west of -180", [](QldWriter& w) { w.record(0).minLon = -180.5f; }, kCoordinates},
        {"box north of 90", [](QldWriter& w) { w.record(0).maxLat = 90.5f; }, kCoordinates},
        {"box turned east-west",
         [](QldWriter& w) { std::swap(w.record(0).minLon, w.record(0).maxLon); }, kCoordinates},
        {"box turned north-south",
         [](QldWriter& w) { std::swap(w.record(0).minLat, w.record(0).maxLat); }, kCoordinates},
        {"first ring 1", [](QldWriter& w) { w.record(0).firstRing = 1; }, kCoordinates},
        {"two rings claimed", [](QldWriter& w) { w.record(0).ringCount = 2; }, kCoordinates},
        {"anchor NaN before a bad text",
         [](QldWriter& w) {
             // The anchor is checked before the name's text offset, so the coordinate message
             // wins.
             w.record(0).anchorLat = kNaN;
             w.record(0).name = 100000;
         },
         kCoordinates},
        {"anchor and box at the limits",
         [](QldWriter& w) {
             // The bounds are inclusive: an anchor at -180 and 90 and a box covering the whole
             // earth load.
             w.record(0).anchorLon = -180.0f;
             w.record(0).anchorLat = 90.0f;
             w.record(0).minLon = -180.0f;
             w.record(0).maxLon = 180.0f;
             w.record(0).minLat = -90.0f;
             w.record(0).maxLat = 90.0f;
         },
         kLoaded},
        {"ring kind closed", [](QldWriter& w) { w.ring(0).kind = qltest::kOuterRing; }, kRing},
        {"ring group 1", [](QldWriter& w) { w.ring(0).group = 1; }, kRing},
        {"ring offset 1", [](QldWriter& w) { w.ring(0).offset = 1; }, kRing},
        {"ring count differs from header", [](QldWriter& w) { w.header().pointCount = 2; }, kRing},
        {"varint past the end", encodedRoute(2, {0x00, 0x00, 0x00, 0x80}), kDamaged},
        {"fewer points than counted", encodedRoute(3, {0x00, 0x00, 0x02, 0x02}), kDamaged},
        {"fifth byte 16", encodedRoute(2, {0x80, 0x80, 0x80, 0x80, 0x10, 0, 0, 0}), kDamaged},
        {"fifth byte continued", encodedRoute(2, {0x80, 0x80, 0x80, 0x80, 0x80, 0, 0, 0}),
         kDamaged},
        {"east of 180",
         [](QldWriter& w) {
             // Coordinates are range-checked after decoding, one micro-degree past the limit is
             // already outside.
             w.ring(0).points = {{13.4, 52.5}, {180.000001, 52.5}};
         },
         kOutside},
        {"south of -90",
         [](QldWriter& w) {
             w.ring(0).points = {{13.4, 52.5}, {13.4, -90.000001}};
         },
         kOutside},
        {"wrapped delta",
         // 0x7FFFFFFF: the largest positive delta, far beyond the earth's range.
         encodedRoute(2, {0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 0}), kOutside},
        {"bytes after the last point", [](QldWriter& w) { w.appendGeometry({0}); }, kRest},
    });
    // An offset equal to the string table's size points past it and is rejected for every field.
    // The last byte, which the rules above require to be NUL, is accepted.
    for (auto field : kTextFields) {
        QldWriter route = sampleRoute();
        route.record(0).*field = static_cast<uint32_t>(route.stringBytes());
        EXPECT_EQ(snapshot(route, sampleStations()), kText);
        route.record(0).*field = static_cast<uint32_t>(route.stringBytes() - 1);
        EXPECT_EQ(snapshot(route, sampleStations()), kLoaded);
    }
}

TEST(RouteFileDecoder, StationFileRulesInOrder) {
    expectStationCases({
        {"39 bytes", [](QldWriter& w) { w.truncate(39); }, kSize},
        {"version", [](QldWriter& w) { w.header().version = 4; }, kFormat},
        {"one station",
         [](QldWriter& w) {
             // Replaces the whole stations file with one holding a single station.
             w = qltest::stationsFile({{"Alexanderplatz", {13.4, 52.5}}});
         },
         kStationCounts},
        {"33 stations",
         [](QldWriter& w) {
             // 33 stations is one over the limit of 32.
             std::vector<qltest::RouteStation> many(33, {"Halt", {13.41f, 52.505f}});
             many.front().at = {13.4f, 52.5f};
             many.back().at = {13.41f, 52.51f};
             w = qltest::stationsFile(many);
         },
         kStationCounts},
        {"one ring",
         [](QldWriter& w) {
             // Stations must be bare points: a ring, a header point count or any geometry bytes
             // fail the count rule.
             w.addRing(qltest::openLine({{13.4, 52.5}, {13.41, 52.5}}));
         },
         kStationCounts},
        {"point count", [](QldWriter& w) { w.header().pointCount = 1; }, kStationCounts},
        {"geometry bytes", [](QldWriter& w) { w.appendGeometry({0}); }, kStationCounts},
        {"string table ends without NUL",
         [](QldWriter& w) { w.patch(w.stringsOffset() + w.stringBytes() - 1, {'x'}); }, kStrings},
        {"anchor NaN", [](QldWriter& w) { w.record(1).anchorLat = kNaN; }, kCoordinates},
        {"ring claimed", [](QldWriter& w) { w.record(1).ringCount = 1; }, kCoordinates},
        {"first ring 1", [](QldWriter& w) { w.record(2).firstRing = 1; }, kCoordinates},
        {"bad text in record 0 before NaN in record 1",
         [](QldWriter& w) {
             // Records are checked one at a time, so record 0's bad text is found before record
             // 1's NaN anchor.
             w.record(0).code = 100000;
             w.record(1).anchorLon = kNaN;
         },
         kText},
        {"empty name", [](QldWriter& w) { w.record(1).name = 0; }, kName},
        {"name before box",
         [](QldWriter& w) {
             // The name rule runs before the box rule within a record.
             w.record(2).name = 0;
             w.record(2).maxLat = 60.0f;
         },
         kName},
    });
    // Any text field of a station pointing at the table's size is rejected, as for the route
    // record.
    for (auto field : kTextFields) {
        QldWriter stations = sampleStations();
        stations.record(1).*field = static_cast<uint32_t>(stations.stringBytes());
        EXPECT_EQ(snapshot(sampleRoute(), stations), kText);
    }
}

TEST(RouteFileDecoder, StationBoxMustBeItsAnchor) {
    // Move a float by one unit in the last place, up or down.
    const auto up = [](float v) { return std::nextafter(v, kInf); };
    const auto down = [](float v) { return std::nextafter(v, -kInf); };
    // A station's box must equal its anchor exactly: one ulp out on any edge fails. Moving the
    // anchor and the whole box together still loads.
    expectStationCases({
        {"west edge one ulp out",
         [&](QldWriter& w) { w.record(1).minLon = down(w.record(1).minLon); }, kStationBox},
        {"east edge one ulp out",
         [&](QldWriter& w) { w.record(1).maxLon = up(w.record(1).maxLon); }, kStationBox},
        {"south edge one ulp out",
         [&](QldWriter& w) { w.record(0).minLat = down(w.record(0).minLat); }, kStationBox},
        {"north edge one ulp out",
         [&](QldWriter& w) { w.record(2).maxLat = up(w.record(2).maxLat); }, kStationBox},
        {"box moved with the anchor",
         [&](QldWriter& w) {
             ql::CountryRecord& r = w.record(1);
             r.anchorLat = r.minLat = r.maxLat = up(r.anchorLat);
         },
         kLoaded},
    });
}

TEST(RouteFileDecoder, RouteIsCheckedBeforeStations) {
    // Both files are broken, but the route's version error is reported, so the route file is
    // checked first.
    QldWriter route = sampleRoute();
    route.header().version = 2;
    QldWriter stations = sampleStations();
    stations.truncate(39);
    EXPECT_EQ(snapshot(route, stations), kFormat);
}

TEST(RouteFileDecoder, FileSizeLimitIs64MiB) {
    std::vector<unsigned char> route = sampleRoute().bytes();
    // One byte over 64 MiB fails the size rule before the content is looked at.
    route.resize((size_t{64} << 20) + 1);
    ql::ImportedRoute r;
    std::string error;
    EXPECT_FALSE(r.loadSnapshot(route, sampleStations().bytes(), &error));
    EXPECT_EQ(error, kSize);

    // A file of exactly 64 MiB passes the file rules and fails only the snapshot's limit. Its
    // string table is grown with NUL bytes.
    route = sampleRoute().bytes();
    const size_t grow = (size_t{64} << 20) - route.size();
    uint32_t stringBytes = 0;
    // Reads the string table size from byte 28 of the header, grows it by the padding, and writes
    // it back. The padded file then still matches its header's layout.
    std::memcpy(&stringBytes, route.data() + 28, sizeof stringBytes);
    stringBytes += static_cast<uint32_t>(grow);
    std::memcpy(route.data() + 28, &stringBytes, sizeof stringBytes);
    route.resize(size_t{64} << 20);
    ASSERT_EQ(route.size(), size_t{64} << 20);
    EXPECT_FALSE(r.loadSnapshot(route, sampleStations().bytes(), &error));
    // The snapshot limit of 4 MiB encoded is checked after all file rules pass.
    EXPECT_EQ(error,
              "Route ist fuer den portablen Projekt-Snapshot zu gross (maximal 4 MiB kodiert).");
}

struct NameCase {
    const char* what;
    std::string name;
    bool valid;
};

TEST(RouteFileDecoder, StationNamesMustBeUtf8Labels) {
    // Names must be valid UTF-8 of 1 to 2048 bytes and not only spaces. ASCII controls such as
    // tab, line feed and delete fail, while the C1 control passes. Overlong forms, surrogates,
    // values above U+10FFFF and broken sequences fail. The length counts bytes, so 1024 two-byte
    // characters are still allowed.
    const std::vector<NameCase> cases = {
        {"plain", "Berlin", true},
        {"two-byte", "Caf\xC3\xA9", true},
        {"no-break space among letters",
         "Gare\xC2\xA0"
         "du Nord",
         true},
        {"spaces around letters", " Ulm ", true},
        {"C1 control is not ASCII", "A\xC2\x85", true},
        {"smallest three-byte", "\xE0\xA0\x80", true},
        {"last before surrogates", "\xED\x9F\xBF", true},
        {"smallest four-byte", "\xF0\x90\x80\x80", true},
        {"largest code point", "\xF4\x8F\xBF\xBF", true},
        {"2048 bytes", std::string(2048, 'a'), true},
        {"1024 two-byte characters",
         [] {
             std::string s;
             for (int i = 0; i < 1024; ++i) s += "\xC3\xA9";
             return s;
         }(),
         true},
        {"empty", "", false},
        {"only spaces", "   ", false},
        {"tab", "Bad\tTölz", false},
        {"line feed", "A\nB", false},
        {"delete", "A\x7F", false},
        {"2049 bytes", std::string(2049, 'a'), false},
        {"overlong two-byte C0", "\xC0\xAF", false},
        {"overlong two-byte C1", "\xC1\xBF", false},
        {"overlong three-byte", "\xE0\x80\xAF", false},
        {"overlong four-byte", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead byte F5", "\xF5\x80\x80\x80", false},
        {"lone continuation", "a\x80", false},
        {"truncated sequence", "a\xC3", false},
        {"bad continuation", "\xC3\x28", false},
        {"truncated four-byte", "\xF0\x90\x80", false},
    };
    for (const NameCase& c : cases) {
        std::vector<qltest::RouteStation> stations = qltest::sampleStations();
        // Only station 1's name changes; the whole stations file is rebuilt around it.
        stations[1].name = c.name;
        EXPECT_EQ(snapshot(sampleRoute(), qltest::stationsFile(stations)),
                  c.valid ? kLoaded : kName)
            << c.what;
    }
}

}  // namespace
