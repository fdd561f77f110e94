// Stands in for the importer in the job tests. It records what it was given and then behaves as
// QL_FAKE_IMPORTER says:
//   ok (default)   writes the package with the seeded generator and exits 0
//   fail           prints "FEHLER:" lines (one naming a service address) and exits 1
//   no-manifest    exits 0 without the place's quorlam3d.json or the route's basemap manifest
//   hang           ignores SIGTERM and waits forever
//   garbage        prints 3 MiB that are not UTF-8 and exits 1
//   link-outside   links QL_FAKE_OUTSIDE into its work folder and exits 1
// QL_FAKE_RECORD names a file for the record: argv, cwd, open descriptors, blocked signals.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/child_report.hpp"
#include "qltest/synthetic_package.hpp"

namespace {

namespace fs = std::filesystem;

std::string env(const char* name, const char* fallback = "") {
    const char* value = std::getenv(name);
    return value != nullptr ? value : fallback;
}

void record(int argc, char** argv) {
    const std::string file = env("QL_FAKE_RECORD");
    if (file.empty()) return;
    // Listed before the record file itself is opened.
    const std::string fds = qltest::openDescriptors();
    std::ofstream out(file);
    for (int i = 1; i < argc; ++i) out << "arg=" << argv[i] << "\n";
    out << "cwd=" << fs::current_path().string() << "\n";
    out << "fds=" << fds << "\n";
    out << "blocked=" << qltest::blockedSignals() << "\n";
}

std::string option(int argc, char** argv, const std::string& name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name) return argv[i + 1];
    return {};
}

bool has(int argc, char** argv, const std::string& name) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] == name) return true;
    return false;
}

int writePackage(int argc, char** argv, bool complete) {
    const fs::path output = option(argc, argv, "--output");
    if (output.empty()) return 2;
    if (!has(argc, argv, "--route")) {
        qltest::PackageOptions options;
        options.manifest = complete;
        qltest::generatePlacePackage(output, options);
        return 0;
    }
    std::ifstream in(option(argc, argv, "--stations"));
    const nlohmann::json stations = nlohmann::json::parse(in);
    qltest::RouteOptions options;
    options.stations = stations.at("stations").size();
    const std::string travel = option(argc, argv, "--travel");
    options.kind = travel == "rail"     ? qltest::RouteKind::Rail
                   : travel == "flight" ? qltest::RouteKind::Flight
                                        : qltest::RouteKind::Road;
    options.basemap.manifest = complete;
    qltest::generateRoutePackage(output, options);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    record(argc, argv);
    const std::string mode = env("QL_FAKE_IMPORTER", "ok");
    std::cout << "Fake-Import startet" << std::endl;
    if (mode == "ok" || mode == "no-manifest") return writePackage(argc, argv, mode == "ok");
    if (mode == "fail") {
        std::cout << "FEHLER: erster Versuch\n";
        std::cerr << "FEHLER: Dienst https://overpass.example/api/interpreter?data=x antwortet "
                     "nicht\nDetails folgen\n";
        return 1;
    }
    if (mode == "hang") {
        signal(SIGTERM, SIG_IGN);
        std::cout << "haengt" << std::endl;
        for (;;) pause();
    }
    if (mode == "garbage") {
        const std::string junk(1 << 16, '\xFF');
        for (int i = 0; i < 48; ++i) std::fwrite(junk.data(), 1, junk.size(), stdout);
        return 1;
    }
    if (mode == "link-outside") {
        fs::create_directory_symlink(env("QL_FAKE_OUTSIDE"), "outside");
        std::cout << "FEHLER: verlinkt\n";
        return 1;
    }
    return 3;
}
