// Writes the starting corpus of every fuzz target, one folder per target, from the project's
// own fixture writers: a generated place package and route package, small files of the .qld
// and terrain writers, the preference and receipt writers, and JSON texts in the shapes the
// search app and the example tool read.
//
//   fuzz_seeds <folder>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_files.hpp"
#include "ql/imported_route.hpp"
#include "ql3d/qlt_writer.hpp"
#include "ql3d/terrain.hpp"
#include "qltest/qld_writer.hpp"
#include "qltest/synthetic_package.hpp"
#include "qltest/temp_dir.hpp"
#include "qlui/preferences.hpp"
#include "qlui/receipt.hpp"

namespace fs = std::filesystem;

namespace {

std::string bytesOf(const qltest::QldWriter& writer) {
    const std::vector<std::uint8_t> bytes = writer.bytes();
    return std::string(bytes.begin(), bytes.end());
}

// A GeoJSON feature with the given properties and geometry.
nlohmann::json geoFeature(nlohmann::json properties, const char* type, nlohmann::json coordinates) {
    return {{"type", "Feature"},
            {"properties", std::move(properties)},
            {"geometry", {{"type", type}, {"coordinates", std::move(coordinates)}}}};
}

nlohmann::json geoCollection(nlohmann::json features) {
    return {{"type", "FeatureCollection"}, {"features", std::move(features)}};
}

// A JSON text of one member nested `depth` arrays deep inside the given prefix and suffix.
std::string deepText(const std::string& prefix, std::size_t depth, const std::string& suffix) {
    return prefix + std::string(depth, '[') + std::string(depth, ']') + suffix;
}

// The readers of outside texts of the search app, the plug-in's receipts, the example tool and
// the label cards; each finding of their review is a seed of its own.
void addTextReaderSeeds(const qlfuzz::Corpus& corpus, const qltest::TempDir& dir,
                        const qltest::RoutePackage& trip) {
    using nlohmann::json;
    // Geocoder replies: a full address, a hit without a name, features that are skipped, a
    // point at the edge of the earth, a name with line breaks, and nesting far too deep.
    const json address = {{"name", "Ulm"},
                          {"street", "Hauptstraße"},
                          {"housenumber", "5"},
                          {"postcode", "89073"},
                          {"city", "Ulm"},
                          {"county", "Alb-Donau-Kreis"},
                          {"state", "Baden-Württemberg"},
                          {"country", "Deutschland"}};
    corpus.add("geocoder_hits", "reply",
               geoCollection({geoFeature(address, "Point", {9.99, 48.4}),
                              geoFeature(json::object(), "Point", {180, -90}),
                              geoFeature({{"name", "Linie"}}, "LineString", {{1, 2}, {3, 4}}),
                              geoFeature({{"name", "Text"}}, "Point", {"9.9", 48.4}),
                              geoFeature({{"name", "Weit"}}, "Point", {180.0001, 0})})
                   .dump());
    corpus.add(
        "geocoder_hits", "line-breaks",
        geoCollection({geoFeature({{"name", "a\nb\rc"}, {"city", "x\ty"}}, "Point", {6.95, 50.93})})
            .dump());
    corpus.add("geocoder_hits", "deep", deepText(R"({"features":[)", 100000, "]}"));

    // Receipts as the search app writes them, with the home folder written as %H: a package
    // file, a link to it, a folder of that name, the other product's file name, and a line
    // that names an existing file before a NUL byte.
    ::unsetenv("XDG_DATA_HOME");
    const std::string home = (dir / "receipts").string();
    const auto written = [&](const std::string& package) {
        if (!qlui::writeReceipt(home, qlui::kRouteReceipt, home + package))
            throw std::runtime_error("Beleg nicht geschrieben");
        std::string bytes = qlfuzz::readFile(qlui::receiptPath(home, qlui::kRouteReceipt));
        for (std::size_t at = bytes.find(home); at != std::string::npos; at = bytes.find(home))
            bytes.replace(at, home.size(), "%H");
        return bytes;
    };
    corpus.add("receipt", "package", written("/pkg/route.qld"));
    corpus.add("receipt", "link", written("/pkg/via/route.qld"));
    corpus.add("receipt", "folder", written("/pkg/folder/route.qld"));
    corpus.add("receipt", "place", written("/pkg/origin.qld"));
    corpus.add("receipt", "nul", std::string("%H/pkg/route.qld") + '\0' + "/route.qld\n");

    // GeoJSON: every geometry the reader knows with every kind of property, an outline that
    // crosses itself so that its centroid lies off the earth, and a property nested far too
    // deep.
    const json square = {
        {{9.99, 53.54}, {9.991, 53.54}, {9.991, 53.541}, {9.99, 53.541}, {9.99, 53.54}}};
    const json hole = {{9.9903, 53.5403},
                       {9.9906, 53.5403},
                       {9.9906, 53.5406},
                       {9.9903, 53.5406},
                       {9.9903, 53.5403}};
    corpus.add(
        "geojson", "geometries",
        geoCollection(
            {geoFeature({{"name", "Platz"}, {"layer", 1}, {"area", true}, {"x", nullptr}}, "Point",
                        {9.99, 53.54}),
             geoFeature({{"highway", {"footway", "path"}}}, "MultiPoint", {{9.99, 53.54}}),
             geoFeature({{"@id", "way/1"}}, "LineString", {{9.99, 53.54}, {9.991, 53.541}}),
             geoFeature({{"osmid", 20}}, "MultiLineString", {{{9.99, 53.54}, {9.991, 53.541}}}),
             geoFeature({{"building", "yes"}, {"height", 12.5}}, "Polygon", {square[0], hole}),
             geoFeature({{"natural", "water"}}, "MultiPolygon", json::array({square})),
             {{"type", "Feature"}, {"properties", nullptr}, {"geometry", nullptr}}})
            .dump());
    corpus.add("geojson", "crossing-outline",
               geoCollection({geoFeature({{"building", "yes"}, {"name", "Kreuzhaus"}}, "Polygon",
                                         {{{9.9915, 53.5425},
                                           {9.9919, 53.5429},
                                           {9.9919, 53.5425},
                                           {9.9915, 53.5429000002},
                                           {9.9915, 53.5425}}})})
                   .dump());
    corpus.add(
        "geojson", "deep",
        deepText(R"({"type":"FeatureCollection","features":[{"properties":{"p":)", 100000, "}}]}"));

    // Label texts, then the route's station names: the examples of a title with its subtitle,
    // a slash without spaces, a subtitle alone and an empty piece.
    std::string names;
    for (const qltest::RouteStation& station : trip.stations)
        names += (names.empty() ? "" : "\n") + station.name;
    for (const auto& [name, text] : {std::pair{"pieces", "Los geht's|Mittagspause / 12:30|"},
                                     std::pair{"slash", "12/30| / 12:30 |  |x / y / z"}}) {
        corpus.add("label_texts", name, text + std::string(1, '\0') + names);
    }
    corpus.add("label_texts", "no-names", "A / B|C");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    try {
        const qlfuzz::Corpus corpus(argv[1]);
        qltest::TempDir dir("ql-fuzz-seeds");
        qltest::RouteOptions options;
        options.basemap.size = qltest::PackageSize::Small;
        const qltest::RoutePackage trip = qltest::generateRoutePackage(dir / "trip", options);
        const qltest::PlacePackage& town = trip.basemap;

        // Whole folders.
        corpus.add("regional_map", "town", qlfuzz::frameFolder(town.folder));
        corpus.add("package3d", "town", qlfuzz::frameFolder(town.folder));
        corpus.add("route_package", "trip", qlfuzz::frameFolder(trip.folder));

        // Single .qld files: the generated layers, and one small line and one small area.
        for (const qltest::LayerSummary& layer : town.layers) {
            corpus.addFile("dataset", town.file(layer.file));
            corpus.addFile("regional_check", town.file(layer.file));
        }
        qltest::QldWriter line;
        qltest::QldFeature street("Hauptstrasse",
                                  {qltest::openLine({{13.40, 52.50}, {13.41, 52.51}})});
        street.featureClass = "primary";
        street.attributes3d = "ql3d1;bridge=1;layer=1";
        line.add(street);
        qltest::QldWriter area;
        area.add(qltest::QldFeature(
            "Park", {qltest::outerRing(qltest::boxPoints(13.40, 52.50, 13.41, 52.51)),
                     qltest::holeRing(qltest::boxPoints(13.402, 52.502, 13.404, 52.504))}));
        for (const char* target : {"dataset", "regional_check"}) {
            corpus.add(target, "line.qld", bytesOf(line));
            corpus.add(target, "area.qld", bytesOf(area));
        }

        // Terrain: the generated one and a 3 x 3 grid.
        corpus.addFile("terrain", town.file("terrain.qlt"));
        ql3d::Terrain small;
        std::string error;
        if (!small.assign(3, 3, 13.40, 52.50, 13.41, 52.51, {10, 11, 12, 13, 14, 15, 16, 17, 18},
                          &error) ||
            !ql3d::writeQlt((dir / "small.qlt").string(), small, "seed", &error)) {
            throw std::runtime_error(error);
        }
        corpus.addFile("terrain", dir / "small.qlt");

        // Routes: snapshot images and the packed text of the generated route.
        const std::string routeImage = qlfuzz::readFile(trip.routeFile);
        const std::string stationsImage = qlfuzz::readFile(trip.folder / "stations.qld");
        std::string snapshot;
        for (int k = 0; k < 4; ++k)
            snapshot += static_cast<char>((routeImage.size() >> (8 * k)) & 0xFF);
        corpus.add("route_snapshot", "trip", snapshot + routeImage + stationsImage);
        ql::ImportedRoute route;
        if (!route.load(trip.routeFile.string(), &error)) throw std::runtime_error(error);
        corpus.add("packed_route", "trip", route.packed);

        // Manifests and attribute texts.
        corpus.add("manifest", "town.json", qlfuzz::readFile(town.file("quorlam3d.json")));
        corpus.add("manifest", "trip.json", qlfuzz::readFile(trip.folder / "quorlam3d.json"));
        corpus.add("manifest", "attributes", "ql3d1;bridge=1;layer=1;min=3.5;src=0;part=1");

        // Language preferences as the preference writer stores them.
        const std::string home = (dir / "home").string();
        for (const char* code : {"de", "en", "fr"}) {
            if (!qlui::saveLanguage(1, code, home))
                throw std::runtime_error("Sprache nicht gespeichert");
            corpus.add("language_preference", code,
                       qlfuzz::readFile(qlui::preferencePath(1, home)));
        }

        // Station texts.
        corpus.add("station_text", "names", "Berlin; Hamburg");
        corpus.add("station_text", "mixed", "53.5431 9.9930, Sankt Pauli;Berlin");

        addTextReaderSeeds(corpus, dir, trip);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
