/*
 * Writes a small set of GeoJSON sources and a zipped elevation tile into a temporary folder, runs
 * qlexample::makeExamplePackage over them with a fixed box, and checks the report counts and the
 * loaded ql3d::Package3D. The source text is built by plain string helpers, so a test can later
 * damage one file with replaceText or writeText. One test rebuilds the bundled data and compares
 * it byte for byte with the built Hamburg package. A parameterised suite first makes a good
 * package, then damages one source per case. It requires a failure whose message starts with the
 * expected text, an unchanged package and no leftover pkg.partial folder.
 */
#include "qlexample/example_package.hpp"
#include "qlexample/geojson.hpp"

#include "ql/dataset.hpp"
#include "ql/regional_file_check.hpp"
#include "ql3d/package3d.hpp"
#include "qltest/temp_dir.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// The tool on a small source folder made here: a few streets, buildings, a lake, a park and
// points of interest around a box of 0.005 degrees, and a flat terrain tile.

namespace {

namespace fs = std::filesystem;

// West, south, east and north edges: the clipped street ends at longitudes 9.990 and 9.995, and
// place anchors are checked between latitudes 53.540 and 53.545.
constexpr qlexample::GeoBox kBox{9.990, 53.540, 9.995, 53.545};

// The stream is checked after writing, so a fixture that cannot be written stops the test at once
// instead of leaving a short or missing source.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A missing file reads as an empty string, not as an error.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The features are pasted in raw, so the caller supplies the commas between them.
std::string collection(const std::string& features) {
    return "{\"type\":\"FeatureCollection\",\"features\":[" + features + "]}";
}

// Properties are inserted verbatim, so each caller writes its own quoted keys and values and can
// also pass null, numbers or arrays.
std::string feature(const std::string& properties, const std::string& type,
                    const std::string& coordinates) {
    return "{\"type\":\"Feature\",\"properties\":{" + properties + "},\"geometry\":{\"type\":\"" +
           type + "\",\"coordinates\":" + coordinates + "}}";
}

// A square ring of `half` degrees around (lon, lat), closed as GeoJSON writes it.
std::string square(double lon, double lat, double half) {
    // std::to_string prints six decimals, for example 9.9935 - 0.0003 gives "9.993200", which is
    // enough for the 0.0001-degree offsets used here.
    const auto p = [](double x, double y) {
        return "[" + std::to_string(x) + "," + std::to_string(y) + "]";
    };
    return "[" + p(lon - half, lat - half) + "," + p(lon + half, lat - half) + "," +
           p(lon + half, lat + half) + "," + p(lon - half, lat + half) + "," +
           p(lon - half, lat - half) + "]";
}

// The tile N53E009 at 10 m, with a void in its north-west corner.
void writeTile(const fs::path& path, const std::string& entryName = "N53E009.hgt") {
    // There are 1201 by 1201 samples of two bytes each, big-endian as in SRTM .hgt files. A zero
    // high byte and a low byte of 10 make every height 10.
    std::vector<unsigned char> samples(1201u * 1201u * 2u);
    for (size_t i = 0; i < samples.size(); i += 2) samples[i + 1] = 10;
    // The first sample is the north-west corner. 0x8000 is the SRTM void value −32768.
    samples[0] = 0x80;
    samples[1] = 0x00;
    // The archive and entry are held by unique_ptr, so both are freed when the open fails and the
    // function throws.
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(),
                                                              &archive_write_free);
    archive_write_set_format_zip(a.get());
    if (archive_write_open_filename(a.get(), path.c_str()) != ARCHIVE_OK) {
        throw std::runtime_error("cannot write " + path.string());
    }
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(),
                                                                    &archive_entry_free);
    archive_entry_set_pathname(e.get(), entryName.c_str());
    // The entry size is declared before the header, so the zip writer expects exactly the sample
    // bytes that follow.
    archive_entry_set_size(e.get(), static_cast<la_int64_t>(samples.size()));
    archive_entry_set_filetype(e.get(), AE_IFREG);
    archive_entry_set_perm(e.get(), 0644);
    archive_write_header(a.get(), e.get());
    archive_write_data(a.get(), samples.data(), samples.size());
    archive_write_close(a.get());
}

// Lays out every source the tool reads. Its contents are tuned to the counts MakesAPackageOfTheBox
// expects: which objects overlap, which fall outside kBox, and which lack a class.
void writeSources(const fs::path& dir) {
    fs::create_directories(dir);
    writeText(
        dir / qlexample::kJungfernstiegPassable,
        collection(
            // Crosses the whole box west to east: clipped at both edges.
            feature("\"@id\":\"way/10\",\"highway\":\"residential\",\"name\":\"Teststrasse\"",
                    "LineString", "[[9.985,53.542],[9.999,53.542]]") +
            "," +
            feature("\"@id\":\"way/11\",\"highway\":\"footway\",\"bridge\":\"yes\","
                    "\"layer\":\"1\"",
                    "LineString", "[[9.992,53.541],[9.992,53.544]]") +
            "," +
            feature("\"@id\":\"way/12\",\"highway\":\"pedestrian\",\"area\":\"yes\","
                    "\"name\":\"Testplatz\"",
                    "Polygon", "[" + square(9.9935, 53.5435, 0.0003) + "]") +
            "," +
            feature("\"@id\":\"node/13\",\"barrier\":\"bollard\"", "Point", "[9.991,53.541]")));
    // Testhaus and Testsee each become a place. Testsee's square reaches past the north-east
    // corner of the box.
    writeText(dir / qlexample::kJungfernstiegObstacles,
              collection(feature("\"@id\":\"way/1\",\"building\":\"office\",\"name\":\"Testhaus\","
                                 "\"building:levels\":\"5\"",
                                 "Polygon", "[" + square(9.991, 53.541, 0.0002) + "]") +
                         "," +
                         feature("\"@id\":\"relation/2\",\"natural\":\"water\","
                                 "\"name\":\"Testsee\"",
                                 "Polygon", "[" + square(9.9945, 53.5445, 0.001) + "]")));
    // The osm 1 outline matches Testhaus exactly, osm 3 is replaced by Turm, and only osm 4 stays
    // as a plain centre building. That makes three buildings in the report.
    writeText(dir / qlexample::kCenterBuildings,
              collection(
                  // The same way as Testhaus: left out.
                  feature("\"osm_id\":\"1\",\"fclass\":\"building\",\"type\":null", "MultiPolygon",
                          "[[" + square(9.991, 53.541, 0.0002) + "]]") +
                  "," +
                  // Drawn again, with a height, by the HafenCity file.
                  feature("\"osm_id\":\"3\",\"fclass\":\"building\",\"type\":\"retail\"",
                          "MultiPolygon", "[[" + square(9.993, 53.541, 0.0002) + "]]") +
                  "," +
                  feature("\"osm_id\":\"4\",\"fclass\":\"building\",\"type\":null", "MultiPolygon",
                          "[[" + square(9.9935, 53.5415, 0.0001) + "]]")));
    // Turm is offset from osm 3 by 0.00001 degrees and made 0.00001 larger. Its height of 42 is
    // the report's single measured height.
    writeText(dir / qlexample::kHafenCityBuildings,
              collection(feature("\"building\":\"yes\",\"name\":\"Turm\",\"height\":42", "Polygon",
                                 "[" + square(9.99301, 53.54101, 0.00021) + "]")));
    // The first area counts as a park. The second has no osm_id and no class, so it is left out of
    // landuse.
    writeText(dir / qlexample::kCenterLanduse,
              collection(feature("\"osm_id\":\"5\",\"fclass\":\"park\"", "MultiPolygon",
                                 "[[" + square(9.9905, 53.5445, 0.0004) + "]]") +
                         "," +
                         feature("\"osm_id\":null,\"fclass\":null", "MultiPolygon",
                                 "[[" + square(9.9915, 53.5445, 0.0004) + "]]")));
    // Draussen lies at longitude 9.9999, east of the box edge at 9.995, so it must not become a
    // place.
    writeText(dir / qlexample::kCenterPois,
              collection(feature("\"osm_id\":\"6\",\"fclass\":\"cafe\",\"name\":\"Testcafe\"",
                                 "MultiPoint", "[[9.9925,53.5425]]") +
                         "," +
                         feature("\"osm_id\":\"7\",\"fclass\":\"cafe\",\"name\":\"Draussen\"",
                                 "MultiPoint", "[[9.9999,53.5425]]")));
    // Every edge of the street graph comes once per direction.
    writeText(dir / qlexample::kCenterWalkGraph,
              collection(feature("\"osmid\":20,\"highway\":[\"footway\"]", "MultiLineString",
                                 "[[[9.9910,53.5430],[9.9940,53.5430]]]") +
                         "," +
                         feature("\"osmid\":20,\"highway\":[\"footway\"]", "MultiLineString",
                                 "[[[9.9940,53.5430],[9.9910,53.5430]]]") +
                         "," +
                         feature("\"osmid\":21,\"highway\":null,\"x\":9.991", "MultiPoint",
                                 "[[9.9910,53.5430]]")));
    // This uses the default entry name N53E009.hgt, which the TileWithoutHeights case replaces.
    writeTile(dir / qlexample::kTerrainTile);
}

// Maps each top-level file name to its full contents, so two package folders can be compared as a
// whole.
std::map<std::string, std::string> folderBytes(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        files[entry.path().filename().string()] = readText(entry.path());
    }
    return files;
}

TEST(ExampleTool, MakesAPackageOfTheBox) {
    qltest::TempDir dir("ql-example");
    writeSources(dir / "data");
    qlexample::PackageReport report;
    std::string error;
    ASSERT_TRUE(qlexample::makeExamplePackage(dir / "data", dir / "pkg", &report, &error, kBox))
        << error;
    // The walk graph's two directions of edge 20 count as one road.
    EXPECT_EQ(report.roads, 3u);  // the street, the bridge and one graph edge
    EXPECT_EQ(report.roadNames, 1u);
    EXPECT_EQ(report.water, 1u);
    EXPECT_EQ(report.parks, 1u);
    EXPECT_EQ(report.landuse, 1u);    // the square; the area without class is left out
    EXPECT_EQ(report.buildings, 3u);  // Testhaus once, Turm instead of osm 3, osm 4
    EXPECT_EQ(report.measuredHeights, 1u);
    EXPECT_EQ(report.places, 5u);  // Testplatz, Testsee, Testhaus, Turm, Testcafe

    ql3d::Package3D package;
    ASSERT_TRUE(package.load((dir / "pkg").string(), &error)) << error;
    EXPECT_EQ(package.name, "Hamburg");
    // Layer index 4 is read as the places layer here.
    const ql::Dataset& places = package.layers[4];
    EXPECT_GE(places.findPlace("Testcafe", true), 0);
    // A negative result from findPlace means no match.
    EXPECT_LT(places.findPlace("Draussen", true), 0);
    // The street is cut at the box edges.
    std::vector<ql::Point> street;
    package.roadnames.decodeRing(package.roadnames.rings[0], &street);
    // The source line runs from 9.985 to 9.999, so exactly two points at the box edges must remain
    // after clipping.
    ASSERT_EQ(street.size(), 2u);
    EXPECT_NEAR(street[0].lon, 9.990, 1e-9);
    EXPECT_NEAR(street[1].lon, 9.995, 1e-9);
    // The bridge deck comes from the OSM tags.
    bool bridge = false;
    // The whole layer is searched, because the record order in roads3d is not fixed by this test.
    for (size_t i = 0; i < package.roads3d.records.size(); ++i) {
        bridge =
            bridge || std::string(package.roads3d.str(package.roads3d.records[i].attributes3d)) ==
                          "ql3d1;bridge=1;layer=1";
    }
    EXPECT_TRUE(bridge);
    // The tile is flat at 10 m; its void lies far outside the box.
    EXPECT_FLOAT_EQ(package.terrain.minHeight, 10.0f);
    // The attribution line must appear in the package's NOTICE file.
    EXPECT_NE(readText(dir / "pkg" / "NOTICE").find("© OpenStreetMap contributors"),
              std::string::npos);
}

// This uses the tool's default box and the full bundled data with no report. The result must match
// the built package in QL_EXAMPLE_HAMBURG_DIR exactly, so the output does not depend on the run.
TEST(ExampleTool, TwoRunsWriteTheSameBytes) {
    qltest::TempDir dir("ql-example");
    std::string error;
    ASSERT_TRUE(qlexample::makeExamplePackage(QL_EXAMPLE_DATA_DIR, dir / "again", nullptr, &error))
        << error;
    const auto built = folderBytes(QL_EXAMPLE_HAMBURG_DIR);
    const auto again = folderBytes(dir / "again");
    // Checking the counts first catches an extra file in the new folder, which the loop over built
    // would not see.
    ASSERT_EQ(built.size(), again.size());
    for (const auto& [name, bytes] : built) {
        const auto other = again.find(name);
        ASSERT_NE(other, again.end()) << name;
        // A plain bool is used so that a mismatch prints only the file name, not the binary
        // contents.
        EXPECT_TRUE(bytes == other->second) << name << " differs";
    }
}

// Nesting is counted over the whole file: the collection, its list, the feature and its
// properties take four levels, so a property may hold 60 arrays and not 61.
TEST(ExampleTool, GeoJsonNestsAtMost64Deep) {
    // The collection, its feature list, the feature and its properties are four levels. file(60)
    // therefore reaches 64 levels and file(61) reaches 65.
    const auto file = [](int arrays) {
        return collection(
            feature("\"name\":\"Tief\",\"p\":" + std::string(static_cast<size_t>(arrays), '[') +
                        "\"x\"" + std::string(static_cast<size_t>(arrays), ']'),
                    "Point", "[9.99,53.54]"));
    };
    qlexample::GeoFile parsed;
    std::string error;
    ASSERT_TRUE(qlexample::parseGeoJson(file(60), "tief.geojson", &parsed, &error)) << error;
    ASSERT_EQ(parsed.features.size(), 1u);
    // The innermost string is what tag returns for the nested property.
    EXPECT_EQ(parsed.features[0].tag("p"), "x");
    EXPECT_FALSE(qlexample::parseGeoJson(file(61), "tief.geojson", &parsed, &error));
    EXPECT_EQ(error, "tief.geojson: JSON zu tief verschachtelt (mehr als 64 Ebenen)");
    // The refused file leaves the last result alone.
    EXPECT_EQ(parsed.features.size(), 1u);
}

// name becomes the test-case suffix. damage edits the data folder in place. message must be a
// prefix of the error the tool reports.
struct BadInput {
    const char* name;
    std::function<void(const fs::path& data)> damage;
    const char* message;
};

// gtest prints this name for a failing case instead of dumping the bytes of the struct and its
// std::function.
void PrintTo(const BadInput& c, std::ostream* os) {
    *os << c.name;
}

// Only the first occurrence is replaced. A fixture string that is not found throws, so the case
// cannot pass silently against undamaged input.
void replaceText(const fs::path& path, const std::string& from, const std::string& to) {
    std::string text = readText(path);
    const size_t at = text.find(from);
    if (at == std::string::npos) throw std::logic_error("fixture text not found: " + from);
    writeText(path, text.replace(at, from.size(), to));
}

// A self-intersecting outline whose two loops nearly cancel: its area centroid lies near
// longitude -257, off the earth. The outline stays a building and an area; no place is made at
// such a point, so the places layer passes the strict check.
TEST(ExampleTool, PlacesOutsideTheBoxAreLeftOut) {
    qltest::TempDir dir("ql-example");
    writeSources(dir / "data");
    // The points go (lon0,lat0), (lon1,lat1), (lon1,lat0), (lon0,lat1Off). The diagonals cross,
    // making two loops of opposite winding. lat1Off lies only 2e-10 above lat1, so the signed
    // areas almost cancel.
    const auto bowtie = [](const std::string& lon0, const std::string& lon1,
                           const std::string& lat0, const std::string& lat1,
                           const std::string& lat1Off) {
        const auto p = [](const std::string& x, const std::string& y) {
            return "[" + x + "," + y + "]";
        };
        return "[[" + p(lon0, lat0) + "," + p(lon1, lat1) + "," + p(lon1, lat0) + "," +
               p(lon0, lat1Off) + "," + p(lon0, lat0) + "]]";
    };
    // The two outlines are inserted at the start of the feature list, ahead of Testhaus and
    // Testsee.
    replaceText(
        dir / "data" / qlexample::kJungfernstiegObstacles, "\"features\":[",
        "\"features\":[" +
            feature("\"@id\":\"way/30\",\"building\":\"yes\",\"name\":\"Kreuzhaus\"", "Polygon",
                    bowtie("9.9915", "9.9919", "53.5425", "53.5429", "53.5429000002")) +
            "," +
            feature("\"@id\":\"way/31\",\"natural\":\"water\",\"name\":\"Kreuzteich\"", "Polygon",
                    bowtie("9.9935", "9.9939", "53.5420", "53.5424", "53.5424000002")) +
            ",");
    qlexample::PackageReport report;
    std::string error;
    ASSERT_TRUE(qlexample::makeExamplePackage(dir / "data", dir / "pkg", &report, &error, kBox))
        << error;
    // The strict check runs on the file exactly as written, before the package loader sees it.
    EXPECT_TRUE(ql::validateRegionalFile((dir / "pkg" / "places.qld").string(), &error)) << error;
    EXPECT_EQ(report.buildings, 4u);  // the four of the plain sources and the Kreuzhaus
    EXPECT_EQ(report.water, 2u);
    EXPECT_EQ(report.places, 5u);  // the five of the plain sources, no more

    ql3d::Package3D package;
    ASSERT_TRUE(package.load((dir / "pkg").string(), &error)) << error;
    const ql::Dataset& places = package.layers[4];
    EXPECT_LT(places.findPlace("Kreuzhaus", true), 0);
    EXPECT_LT(places.findPlace("Kreuzteich", true), 0);
    EXPECT_GE(places.findPlace("Testhaus", true), 0);
    // Every place anchor, not only the named ones, must lie inside kBox.
    for (const ql::CountryRecord& r : places.records) {
        EXPECT_TRUE(r.anchorLon >= 9.990f && r.anchorLon <= 9.995f && r.anchorLat >= 53.540f &&
                    r.anchorLat <= 53.545f)
            << places.str(r.name) << " at " << r.anchorLon << ", " << r.anchorLat;
    }
}

// Messages are matched as prefixes. For example, "Byte " stops before the byte position, and
// "Archiv " stops before the archive library's own text.
const BadInput kBadInputs[] = {
    {"MissingFile", [](const fs::path& d) { fs::remove(d / qlexample::kCenterPois); },
     "center-pois.geojson: Datei fehlt oder ist nicht lesbar"},
    {"MalformedJson",
     [](const fs::path& d) { writeText(d / qlexample::kCenterLanduse, "{\"type\":\"Feat"); },
     "center-landuse.geojson: kein gueltiges JSON (Byte "},
    {"NotACollection",
     [](const fs::path& d) { writeText(d / qlexample::kCenterLanduse, "{\"type\":\"Feature\"}"); },
     "center-landuse.geojson: keine FeatureCollection"},
    {"TypeNotAText",
     [](const fs::path& d) { writeText(d / qlexample::kCenterLanduse, "{\"type\":5}"); },
     "center-landuse.geojson: keine FeatureCollection"},
    {"LongitudeOutOfRange",
     [](const fs::path& d) {
         // A longitude of 190.5 is outside −180 to 180. Objekt 1 is the second feature, shown with
         // its osm_id 7.
         replaceText(d / qlexample::kCenterPois, "[[9.9999,53.5425]]", "[[190.5,53.5425]]");
     },
     "center-pois.geojson: Objekt 1 (7): Koordinate ungueltig oder ausserhalb der Erde"},
    {"CoordinateNotANumber",
     [](const fs::path& d) {
         // node/13 is the fourth feature of the file, counted from 0 as Objekt 3.
         replaceText(d / qlexample::kJungfernstiegPassable, "[9.991,53.541]", "[null,53.541]");
     },
     "jungfernstieg-passable.geojson: Objekt 3 (node/13): Position ist kein Zahlenpaar"},
    {"NumberBeyondDouble",
     [](const fs::path& d) {
         // 1e999 is valid JSON syntax but overflows a double.
         replaceText(d / qlexample::kCenterPois, "[[9.9925,53.5425]]", "[[9.9925,1e999]]");
     },
     "center-pois.geojson: kein gueltiges JSON (Zahl ausserhalb des Wertebereichs)"},
    // The reader would recurse once per level and overflow the stack.
    {"PropertyNestedAHundredThousandDeep",
     [](const fs::path& d) {
         // 100000 levels would exhaust the stack if parsed recursively. The depth limit of 64 must
         // stop the parser first.
         replaceText(
             d / qlexample::kCenterPois, "\"osm_id\":\"6\"",
             "\"osm_id\":\"6\",\"deep\":" + std::string(100000, '[') + std::string(100000, ']'));
     },
     "center-pois.geojson: JSON zu tief verschachtelt (mehr als 64 Ebenen)"},
    {"UnknownGeometry",
     [](const fs::path& d) {
         // Only the first "Polygon" is replaced, which in this file is the geometry type of its
         // single feature.
         replaceText(d / qlexample::kHafenCityBuildings, "\"Polygon\"", "\"Circle\"");
     },
     "hafencity-buildings.geojson: Objekt 0: unbekannter Geometrietyp Circle"},
    {"TileNotAZip", [](const fs::path& d) { writeText(d / qlexample::kTerrainTile, "PK\x03\x04"); },
     "N53E009.hgt.zip: Archiv "},
    {"TileWithoutHeights",
     [](const fs::path& d) { writeTile(d / qlexample::kTerrainTile, "readme.txt"); },
     "N53E009.hgt.zip: keine .hgt-Kachel im Archiv"},
    {"NothingInTheBox",
     [](const fs::path& d) {
         // Emptying both road sources leaves no street at all, even though buildings and water
         // remain.
         for (const char* file : {qlexample::kJungfernstiegPassable, qlexample::kCenterWalkGraph}) {
             writeText(d / file, collection(""));
         }
     },
     "Ergebnis leer: keine Strassen im Ausschnitt"},
};

class ExampleToolBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(ExampleToolBadInput, StopsWithAMessageAndKeepsTheOldPackage) {
    qltest::TempDir dir("ql-example");
    writeSources(dir / "data");
    std::string error;
    ASSERT_TRUE(qlexample::makeExamplePackage(dir / "data", dir / "pkg", nullptr, &error, kBox))
        << error;
    // This snapshot of the good package must survive every failed run unchanged.
    const auto before = folderBytes(dir / "pkg");

    GetParam().damage(dir / "data");
    EXPECT_FALSE(qlexample::makeExamplePackage(dir / "data", dir / "pkg", nullptr, &error, kBox));
    // rfind with position 0 only matches at the start, so this tests that message is a prefix of
    // error.
    EXPECT_EQ(error.rfind(GetParam().message, 0), 0u) << error;
    EXPECT_TRUE(folderBytes(dir / "pkg") == before);
    // No partial output may be left behind after a failure.
    EXPECT_FALSE(fs::exists(dir / "pkg.partial"));
}

// Each case's name becomes its test name, so names must be unique valid identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ExampleToolBadInput, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
