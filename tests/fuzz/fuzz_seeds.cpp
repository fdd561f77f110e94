// Writes the starting corpus of every fuzz target, one folder per target, from the project's
// own fixture writers: a generated place package and route package, small files of the .qld
// and terrain writers, and the preference writer.
//
//   fuzz_seeds <folder>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_files.hpp"
#include "ql/imported_route.hpp"
#include "ql3d/qlt_writer.hpp"
#include "ql3d/terrain.hpp"
#include "qlui/preferences.hpp"
#include "qltest/qld_writer.hpp"
#include "qltest/synthetic_package.hpp"
#include "qltest/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Corpus {
  public:
    explicit Corpus(fs::path root) : root_(std::move(root)) {}

    void add(const std::string& target, const std::string& name, const std::string& bytes) {
        fs::create_directories(root_ / target);
        qlfuzz::writeFile(root_ / target / name, bytes);
    }
    void addFile(const std::string& target, const fs::path& file) {
        add(target, file.filename().string(), readAll(file));
    }

  private:
    fs::path root_;
};

std::string bytesOf(const qltest::QldWriter& writer) {
    const std::vector<std::uint8_t> bytes = writer.bytes();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    try {
        Corpus corpus(argv[1]);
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
        const std::string routeImage = readAll(trip.routeFile);
        const std::string stationsImage = readAll(trip.folder / "stations.qld");
        std::string snapshot;
        for (int k = 0; k < 4; ++k)
            snapshot += static_cast<char>((routeImage.size() >> (8 * k)) & 0xFF);
        corpus.add("route_snapshot", "trip", snapshot + routeImage + stationsImage);
        ql::ImportedRoute route;
        if (!route.load(trip.routeFile.string(), &error)) throw std::runtime_error(error);
        corpus.add("packed_route", "trip", route.packed);

        // Manifests and attribute texts.
        corpus.add("manifest", "town.json", readAll(town.file("quorlam3d.json")));
        corpus.add("manifest", "trip.json", readAll(trip.folder / "quorlam3d.json"));
        corpus.add("manifest", "attributes", "ql3d1;bridge=1;layer=1;min=3.5;src=0;part=1");

        // Language preferences as the preference writer stores them.
        const std::string home = (dir / "home").string();
        for (const char* code : {"de", "en", "fr"}) {
            if (!qlui::saveLanguage(1, code, home))
                throw std::runtime_error("Sprache nicht gespeichert");
            corpus.add("language_preference", code, readAll(qlui::preferencePath(1, home)));
        }

        // Station texts.
        corpus.add("station_text", "names", "Berlin; Hamburg");
        corpus.add("station_text", "mixed", "53.5431 9.9930, Sankt Pauli;Berlin");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
