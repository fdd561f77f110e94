// A new node on default settings, in the bundle as it ships: with the example package in its
// resources, the default stations must make a route on that map.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "qltest/temp_dir.hpp"
#include "support/plugin_hosts.hpp"

namespace {

namespace fs = std::filesystem;

// The built plug-in with the example package as Contents/Resources/maps3d/hamburg, in a bundle
// of its own below `parent` (the build's bundle carries no map).
void stageBundleWithExample(const fs::path& parent) {
    const fs::path contents = parent / "Quorlam3D.ofx.bundle" / "Contents";
    fs::create_directories(contents / "Linux-x86-64");
    fs::copy_file(QL_BUNDLE_BINARY, contents / "Linux-x86-64" / "Quorlam3D.ofx");
    fs::create_directories(contents / "Resources" / "maps3d");
    fs::copy(QL_EXAMPLE_HAMBURG_DIR, contents / "Resources" / "maps3d" / "hamburg",
             fs::copy_options::recursive);
}

TEST(DefaultRoute, ANewNodeOnTheExampleMapBuildsTheDefaultRouteWithoutAStatusMessage) {
    qltest::TempDir folder("ql-default-route");
    stageBundleWithExample(folder.path());
    ofxhost::Host host;
    std::string message;
    ASSERT_TRUE(qltest::startBundle(host, &message, folder.path().string())) << message;
    ofxhost::EffectObject* effect = host.createInstance();
    ASSERT_NE(effect, nullptr);

    // The test programs run in English. A route failure would show "Route status" and its
    // technical details instead of the route line.
    const std::string info = effect->param("info")->text;
    EXPECT_EQ(info.find("Route status"), std::string::npos) << info;
    EXPECT_EQ(info.find("Technical details"), std::string::npos) << info;
    std::smatch line;
    ASSERT_TRUE(std::regex_search(
        info, line, std::regex(R"(\nRoute: (\d+) m across 3 stops \(package road network\)\.)")))
        << info;
    // A walk of about a kilometre through the old town, not a hop between two neighbours.
    const int metres = std::stoi(line[1].str());
    EXPECT_GE(metres, 800) << info;
    EXPECT_LE(metres, 2000) << info;

    host.destroyInstance(*effect);
    EXPECT_EQ(host.unload(), kOfxStatOK);
}

}  // namespace
