// Status texts that reach their fixed bound: a package with a very long name, shown by the
// bundle in a host process of its own per interface language (the language is fixed once per
// process). The bound is cut before a character that would not fit whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "proc/run.hpp"
#include "ql3d/package3d.hpp"
#include "qltest/qld_writer.hpp"
#include "qltest/synthetic_package.hpp"
#include "qltest/temp_dir.hpp"
#include "support/plugin_hosts.hpp"
#include "support/whole_characters.hpp"

namespace {

namespace fs = std::filesystem;

// A name of exactly `bytes` ASCII bytes.
std::string longName(std::size_t bytes) {
    std::string name;
    while (name.size() < bytes) name += "Hafenstadt an der langen Elbe ";
    name.resize(bytes);
    return name;
}

// Gives the package's origin record the name, over the same cut-out.
void rename(const qltest::PlacePackage& package, const std::string& name) {
    qltest::QldWriter writer;
    writer.add(qltest::QldFeature(
        name, {qltest::outerRing(qltest::boxPoints(package.minLon, package.minLat,
                                                   package.maxLon, package.maxLat))}));
    writer.write(package.file("origin.qld"));
}

struct BoundCase {
    const char* language;
    std::size_t nameBytes;
    // What stays of the first line after the name: of " · " (space, U+00B7 in two bytes,
    // space) and the first word, the whole characters within 2047 bytes.
    const char* afterName;
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.language << " " << c.nameBytes; }

class StatusBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(StatusBound, APackageNameUpToTheBoundKeepsOnlyWholeCharacters) {
    const BoundCase& c = GetParam();
    qltest::TempDir root("ql-plugin-bound");
    const qltest::PlacePackage package = qltest::generatePlacePackage(root / "town");
    const std::string name = longName(c.nameBytes);
    rename(package, name);

    proc::Command command;
    command.program = QL_HOST_PROGRAM;
    command.arguments = {"frames", "8", "8", "1", "25", root.path().string(), "mapSource=1",
                         "mapFile=" + package.file("origin.qld").string()};
    std::vector<std::string> environment{
        std::string("LANGUAGE=") + c.language, "OFX_PLUGIN_PATH=" QL_BUNDLE_PARENT,
        "HOME=" + root.path().string(), "XDG_DATA_HOME=" + (root / "data").string(),
        "XDG_STATE_HOME=" + (root / "state").string(),
        "XDG_CONFIG_HOME=" + (root / "config").string(),
        "XDG_CACHE_HOME=" + (root / "cache").string(),
        "MESA_SHADER_CACHE_DIR=" + (root / "mesa").string()};
    for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(variable))
            environment.push_back(std::string(variable) + "=" + value);
    command.environment = environment;
    proc::Captured captured;
    std::string error;
    ASSERT_TRUE(proc::run(command, &captured, &error)) << error;
    ASSERT_TRUE(captured.status.success()) << captured.standardError;

    // The host prints the node's status first: the package line, then the building heights.
    const std::string& out = captured.standardOutput;
    const std::string firstLine = out.substr(0, out.find('\n'));
    EXPECT_EQ(firstLine, name + c.afterName);
    EXPECT_LE(firstLine.size(), 2047u);
    const std::string info = out.substr(0, out.find("\nframe 1/1"));
    EXPECT_TRUE(qltest::wholeCharacters(info));
    EXPECT_NE(info.find("\n", firstLine.size() + 1), std::string::npos) << info;
}

// Hindi: the cut falls into the first or second byte of "भ" (three bytes) that starts the word
// after the name; German: into the two-byte middle dot, and into the "ä" of "Gelände".
INSTANTIATE_TEST_SUITE_P(
    Languages, StatusBound,
    ::testing::Values(BoundCase{"hi", 2042, " \xC2\xB7 "}, BoundCase{"hi", 2041, " \xC2\xB7 "},
                      BoundCase{"de", 2045, " "}, BoundCase{"de", 2039, " \xC2\xB7 Gel"}));

// The package's own one-line summary has a fixed buffer of 512 bytes; the load's log line shows
// it. "Quorlam 3D · " (14 bytes), the name (489), " · Gel" (7): the two bytes of the "ä" would
// be bytes 511 and 512 of the 511 that fit.
TEST(LoadLine, APackageNameUpToTheSummaryBoundKeepsOnlyWholeCharacters) {
    qltest::TempDir root("ql-plugin-load-line");
    const qltest::PlacePackage package = qltest::generatePlacePackage(root / "town");
    const std::string name = longName(489);
    rename(package, name);
    ofxhost::Host host;
    ofxhost::EffectObject* effect = nullptr;
    Quorlam3DPlugin* plugin = nullptr;
    std::string message;
    ASSERT_TRUE(qltest::createLinked(host, effect, plugin, &message)) << message;
    effect->param("mapSource")->value = {1.0};
    effect->param("mapFile")->text = package.file("origin.qld").string();
    effect->param("routeStations")->text = "";
    const std::size_t logBefore = qltest::logText().size();
    plugin->reloadPackage();
    const auto scene = plugin->scene.load();
    ASSERT_NE(scene, nullptr) << plugin->packageStatus;
    const std::string summary = "Quorlam 3D \xC2\xB7 " + name + " \xC2\xB7 Gel";
    EXPECT_EQ(scene->package->summary, summary);
    const std::string log = qltest::logText().substr(logBefore);
    EXPECT_NE(log.find("Paket geladen: " + summary + " | "), std::string::npos) << log;
    EXPECT_TRUE(qltest::wholeCharacters(log));
}

}  // namespace
