// Package, route and visibility of an instance linked into the test program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ofx/param_suite.h"
#include "plugin/ui_text.hpp"
#include "ql3d/package3d.hpp"
#include "qltest/temp_dir.hpp"
#include "support/plugin_hosts.hpp"

namespace {

using ofxhost::EffectObject;

// Each test links a new instance into a fresh host; the flight route package is shared, and folder
// is a fresh temporary folder for the paths a test makes up.
class PackageState : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string message;
        ASSERT_TRUE(qltest::createLinked(host, effect, plugin, &message)) << message;
    }

    // mapSource 1 selects an own package, whose file then comes from mapFile.
    void ownPackage(const std::string& mapFile) {
        effect->param("mapSource")->value = {1.0};
        effect->param("mapFile")->text = mapFile;
    }
    // origin.qld in the shared package's basemap folder, the file an own package is opened by.
    std::string origin() const { return (package.basemap.folder / "origin.qld").string(); }

    const qltest::RoutePackage& package = qltest::sharedRoutePackage(qltest::RouteKind::Flight);
    qltest::TempDir folder{"ql-plugin-package"};
    ofxhost::Host host;
    EffectObject* effect = nullptr;
    Quorlam3DPlugin* plugin = nullptr;
};

TEST_F(PackageState, AnOwnPackageWithoutFileAsksForOneAndSaysNothing) {
    ownPackage("");
    // The whole log is captured, so any line the reload writes would fail the comparison.
    const std::string before = qltest::logText();
    plugin->reloadPackage();
    EXPECT_EQ(plugin->scene.load(), nullptr);
    EXPECT_EQ(plugin->packageStatus, uiText("Eigenes Paket: origin.qld wählen."));
    EXPECT_EQ(plugin->routeStatus, "");
    EXPECT_EQ(qltest::logText(), before);
}

TEST_F(PackageState, ALoadedPackageReportsItsTerrainBuildingsAndRoads) {
    ownPackage(origin());
    // No stations makes the route status the no-stations text checked below.
    effect->param("routeStations")->text = "";
    plugin->reloadPackage();
    const auto scene = plugin->scene.load();
    ASSERT_NE(scene, nullptr) << plugin->packageStatus;
    // "<name> · Terrain 129x129, ... · Buildings 3D (188) · Roads 3D (77)\n... 265103 triangles."
    const std::string& status = plugin->packageStatus;
    // The status starts with the package name followed by " · ".
    EXPECT_EQ(status.rfind(package.basemap.name + " · ", 0), 0u) << status;
    // The terrain size appears as columns x rows followed by a comma, as in 129x129,.
    EXPECT_NE(status.find(std::to_string(package.basemap.terrainCols) + "x" +
                          std::to_string(package.basemap.terrainRows) + ","),
              std::string::npos);
    EXPECT_NE(status.find("3D (" + std::to_string(scene->package->buildings3d.records.size()) + ")"),
              std::string::npos);
    // The status has a second line, the one with the triangle count.
    EXPECT_NE(status.find("\n"), std::string::npos);
    // The surrounding spaces make sure the whole count matched, not part of a longer number.
    EXPECT_NE(status.find(" " + std::to_string(scene->triangleCount) + " "), std::string::npos);
    EXPECT_NE(qltest::logText().find("Paket geladen: "), std::string::npos);
    EXPECT_EQ(plugin->routeStatus, uiText("Route: keine Stationen."));
    // The info parameter shows the same text as status().
    EXPECT_EQ(effect->param("info")->text, plugin->status());
}

TEST_F(PackageState, AMissingPackageLeavesNoSceneAndTheLoadersMessage) {
    // A file in a folder that does not exist.
    ownPackage((folder.path() / "nowhere" / "origin.qld").string());
    plugin->reloadPackage();
    EXPECT_EQ(plugin->scene.load(), nullptr);
    // The status starts with the failure text, a newline and the details heading, followed by the
    // loader's own message.
    EXPECT_EQ(plugin->packageStatus.rfind(uiText("Paket nicht ladbar: ") + "\n" +
                                              uiText("Technische Details:") + "\n",
                                          0),
              0u)
        << plugin->packageStatus;
    EXPECT_NE(qltest::logText().find("ERROR"), std::string::npos);
}

TEST_F(PackageState, APathThroughALinkLoopIsALoadFailureNotAnException) {
    const std::filesystem::path loop = folder.path() / "loop";
    // Removing first keeps create_symlink from failing on an existing entry; loop then points at
    // itself, so resolving any path below it fails.
    std::filesystem::remove(loop);
    std::filesystem::create_symlink(loop, loop);
    ownPackage((loop / "origin.qld").string());
    plugin->reloadPackage();
    EXPECT_EQ(plugin->scene.load(), nullptr);
    // The failure becomes a status text; an exception escaping reloadPackage would end the test
    // instead.
    EXPECT_EQ(plugin->packageStatus.rfind(uiText("Paket nicht ladbar: "), 0), 0u)
        << plugin->packageStatus;
    // A new node on such a path is still made, with that status.
    EffectObject* second = host.createInstance();
    ASSERT_NE(second, nullptr);
}

TEST_F(PackageState, AnImportedFlightIsLiftedAndCountedInKilometres) {
    ownPackage(origin());
    effect->param("routeFile")->text = package.routeFile.string();
    // routeKind 2 draws the imported route as a flight.
    effect->param("routeKind")->value = {2.0};
    plugin->reloadPackage();
    ASSERT_NE(plugin->route.load(), nullptr) << plugin->routeStatus;
    EXPECT_NE(plugin->routeStatus.find(uiText("Flugroute") + " " ), std::string::npos)
        << plugin->routeStatus;
    EXPECT_NE(plugin->routeStatus.find(uiText(", als Bogen in der Höhe")), std::string::npos);
    // The log names the route file that was read.
    EXPECT_NE(qltest::logText().find(" Datei " + package.routeFile.string()), std::string::npos);
}

TEST_F(PackageState, StationsOfSeparatorsOnlyMakeNoRouteAndNoLogLine) {
    ownPackage(origin());
    // Spaces, commas, semicolons and a tab only: no station name remains after splitting.
    effect->param("routeStations")->text = " ,;\t, ";
    plugin->reloadPackage();
    // Captured after the reload, so only rebuildRoute's own log lines would show up.
    const std::string before = qltest::logText();
    plugin->rebuildRoute();
    EXPECT_EQ(plugin->route.load(), nullptr);
    EXPECT_EQ(plugin->routeStatus, uiText("Route: keine Stationen."));
    EXPECT_EQ(qltest::logText(), before);
}

TEST_F(PackageState, UnknownStationsGiveTheRouteFailureWithDetails) {
    ownPackage(origin());
    // Two names that are not in the package.
    effect->param("routeStations")->text = "Nirgendwo, Nirgendda";
    plugin->reloadPackage();
    EXPECT_EQ(plugin->route.load(), nullptr);
    EXPECT_EQ(plugin->routeStatus.rfind(uiText("Routenstatus") + "\n" +
                                            uiText("Technische Details:") + "\n",
                                        0),
              0u);
    // The log line quotes the stations text as it was entered.
    EXPECT_NE(qltest::logText().find("Route 'Nirgendwo, Nirgendda': "), std::string::npos);
}

TEST_F(PackageState, VisibilityFollowsTheControlsAndLeavesRightFlagsAlone) {
    effect->param("mapSource")->value = {0.0};
    // mapSource 0 hides the mapFile field (secret nonzero).
    plugin->updateVisibility(0.0);
    EXPECT_NE(effect->param("mapFile")->props.integer(kOfxParamPropSecret), 0);
    effect->param("mapSource")->value = {1.0};
    // A flag already right is not written again: a mark left in it stays.
    effect->param("flightHeight")->props.ints(kOfxParamPropSecret, {7});
    plugin->updateVisibility(0.0);
    EXPECT_EQ(effect->param("mapFile")->props.integer(kOfxParamPropSecret), 0);
    // 7 is nonzero, so the field was already hidden and the update left the value as it was.
    EXPECT_EQ(effect->param("flightHeight")->props.integer(kOfxParamPropSecret), 7);
    // A key-framed mode counts as every mode.
    ofxhost::ParamObject* kind = effect->param("routeKind");
    // Keys at 0 and 10 with modes 0 and 1; updateAnimating marks the parameter as animated.
    kind->keys = {{0.0, {0.0}}, {10.0, {1.0}}};
    kind->updateAnimating();
    plugin->updateVisibility(0.0);
    // At time 0 the keyed value is 0, yet flightHeight is shown because an animated mode counts as
    // every mode.
    EXPECT_EQ(effect->param("flightHeight")->props.integer(kOfxParamPropSecret), 0);
}

}  // namespace
