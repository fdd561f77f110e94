// "useImport": the newest receipt of the search apps loads its package in one edit block.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ofx/core.h"
#include "ofx/param_suite.h"
#include "plugin/ui_text.hpp"
#include "qltest/synthetic_package.hpp"
#include "qltest/temp_dir.hpp"
#include "qlui/receipt.hpp"
#include "support/plugin_hosts.hpp"

namespace {

namespace fs = std::filesystem;
using ofxhost::EffectObject;

// The 2D place package is built once for the suite, while each test gets a new host, a newly
// linked instance and no receipts under the HOME of this process.
class LatestImport : public ::testing::Test {
  protected:
    // folder and place are made with new so they outlive the single tests; TearDownTestSuite
    // deletes the package object before the folder that holds its files.
    static void SetUpTestSuite() {
        folder = new qltest::TempDir("ql-plugin-import");
        qltest::PackageOptions flat;
        // Without 3D layers and without manifest the package is a 2D import, which the first
        // test's status and log line check.
        flat.layers3d = false;
        flat.manifest = false;
        place = new qltest::PlacePackage(qltest::generatePlacePackage(folder->path() / "town", flat));
    }
    static void TearDownTestSuite() {
        delete place;
        delete folder;
    }

    void SetUp() override {
        // Receipts live under this process's own HOME, so each kind is removed first; fs::remove
        // of a missing file is no error.
        home = std::getenv("HOME");
        // Each test starts without receipts.
        for (const char* name : {qlui::kRouteReceipt, qlui::kPlaceReceipt,
                                 qlui::kFamilyRouteReceipt, qlui::kFamilyPlaceReceipt})
            fs::remove(qlui::receiptPath(home, name));
        std::string message;
        ASSERT_TRUE(qltest::createLinked(host, effect, plugin, &message)) << message;
        // Clearing here leaves only the edit blocks that the press makes.
        effect->editLog.clear();
    }

    void receipt(const char* relativeName, const fs::path& file) {
        // An ASSERT inside this helper returns only from the helper; the test goes on even if
        // writing failed.
        ASSERT_TRUE(qlui::writeReceipt(home, relativeName, file.string()));
    }
    // Announces the useImport button as edited by the user, the path a real press takes.
    void press() { host.announceChange(*effect, "useImport", kOfxChangeUserEdited); }

    static inline qltest::TempDir* folder = nullptr;
    static inline qltest::PlacePackage* place = nullptr;
    const qltest::RoutePackage& route = qltest::sharedRoutePackage(qltest::RouteKind::Road);
    std::string home;
    ofxhost::Host host;
    EffectObject* effect = nullptr;
    Quorlam3DPlugin* plugin = nullptr;
};

TEST_F(LatestImport, APlaceSetsMapAndCameraInOneEditBlock) {
    receipt(qlui::kPlaceReceipt, place->file("origin.qld"));
    // Route file and camera mode are set first so the test can see the place import reset them.
    effect->param("routeFile")->text = "/old/route.qld";
    effect->param("cameraMode")->value = {3.0};
    press();
    EXPECT_EQ(effect->param("mapSource")->value, std::vector<double>{1.0});
    EXPECT_EQ(effect->param("mapFile")->text, place->file("origin.qld").string());
    EXPECT_EQ(effect->param("routeFile")->text, "");
    EXPECT_EQ(effect->param("routeStations")->text, "");
    EXPECT_EQ(effect->param("cameraMode")->value, std::vector<double>{0.0});
    // Exactly one begin and one end: every parameter above changed inside a single block named
    // after the button.
    EXPECT_EQ(effect->editLog, (std::vector<std::string>{"begin Letzten Import laden", "end"}));
    // The scene loads from the new mapFile once the press is done.
    ASSERT_NE(plugin->scene.load(), nullptr) << plugin->status();
    EXPECT_EQ(effect->param("camPitch")->value, std::vector<double>{45.0});
    // Without quorlam3d.json it is a 2D import.
    EXPECT_EQ(plugin->importStatus.rfind(uiText("Ort geladen: ") + "town", 0), 0u)
        << plugin->importStatus;
    EXPECT_NE(qltest::logText().find("Letzter Import: Ort " + place->file("origin.qld").string() +
                                     " (Beleg 3D, ohne 3D-Paket)"),
              std::string::npos);
    // selfEdit must be false again after the press, or later user changes would be treated as own
    // edits, which skip reloads as the last test shows.
    EXPECT_FALSE(plugin->selfEdit);
}

TEST_F(LatestImport, TheRouteWinsATieAndNamesItsStations) {
    receipt(qlui::kRouteReceipt, route.routeFile);
    receipt(qlui::kPlaceReceipt, place->file("origin.qld"));
    // The route receipt gets the place receipt's exact write time, so neither is newer and the tie
    // rule decides.
    const auto when = fs::last_write_time(qlui::receiptPath(home, qlui::kPlaceReceipt));
    fs::last_write_time(qlui::receiptPath(home, qlui::kRouteReceipt), when);
    press();
    EXPECT_EQ(effect->param("routeFile")->text, route.routeFile.string());
    // The map comes from the route package's basemap folder, not from the place receipt.
    EXPECT_EQ(effect->param("mapFile")->text, (route.folder / "basemap/origin.qld").string());
    EXPECT_EQ(effect->param("cameraMode")->value, std::vector<double>{1.0});
    const auto built = plugin->route.load();
    ASSERT_NE(built, nullptr) << plugin->status();
    std::string joined;
    // The expected stations text is the built route's names joined with ", ".
    for (const std::string& name : built->stationNames) joined += (joined.empty() ? "" : ", ") + name;
    EXPECT_EQ(effect->param("routeStations")->text, joined);
    EXPECT_EQ(plugin->importStatus, uiText("Quorlam-3D-Route geladen: ") + route.folder.filename().string());
}

TEST_F(LatestImport, TheFamilyFoldersPlaceIsUsedWhenTheProductHasNone) {
    receipt(qlui::kFamilyPlaceReceipt, place->file("origin.qld"));
    press();
    EXPECT_EQ(effect->param("mapFile")->text, place->file("origin.qld").string());
    // Only the family place receipt exists, and the log marks it as a 2D receipt.
    EXPECT_NE(qltest::logText().find("(Beleg 2D, ohne 3D-Paket)"), std::string::npos);
}

TEST_F(LatestImport, AFifoOrAnOverlongLineIsNoReceipt) {
    const fs::path fifo = qlui::receiptPath(home, qlui::kRouteReceipt);
    fs::create_directories(fifo.parent_path());
    // mkfifo needs the receipt folder, which create_directories makes first; opening the FIFO for
    // reading would wait for a writer, so the press only returns if the file is passed over.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A line of 5000 characters ending in /origin.qld is refused as too long, though its name
    // looks right.
    std::ofstream(qlui::receiptPath(home, qlui::kPlaceReceipt))
        << std::string(5000, 'a') << "/origin.qld\n";
    press();
    EXPECT_EQ(plugin->importStatus, uiText("Noch kein Import vorhanden. Zuerst Ort und Route suchen "
                                           "öffnen und den Download abschließen."));
    EXPECT_TRUE(effect->editLog.empty());
}

// The file test would stop at the NUL and find the package, the name test would read past it.
TEST_F(LatestImport, ALineWithANulByteIsNoReceipt) {
    const fs::path file = qlui::receiptPath(home, qlui::kPlaceReceipt);
    fs::create_directories(file.parent_path());
    // The path before the NUL names the real package, and the text after it ends in origin.qld
    // too.
    std::ofstream(file, std::ios::binary)
        << place->file("origin.qld").string() << '\0' << "/x/origin.qld\n";
    press();
    EXPECT_EQ(plugin->importStatus, uiText("Noch kein Import vorhanden. Zuerst Ort und Route suchen "
                                           "öffnen und den Download abschließen."));
    // A refused receipt leaves no edit block and gives the no-import message.
    EXPECT_TRUE(effect->editLog.empty());
}

TEST_F(LatestImport, ARouteWithoutBaseMapChangesNothing) {
    const fs::path bare = folder->path() / "bare";
    fs::create_directories(bare);
    // Only route.qld is copied into bare, so the route there has no basemap folder next to it.
    fs::copy_file(route.routeFile, bare / "route.qld", fs::copy_options::overwrite_existing);
    receipt(qlui::kRouteReceipt, bare / "route.qld");
    // mapFile is kept to prove the refused route leaves it as it was.
    const std::string mapFile = effect->param("mapFile")->text;
    press();
    EXPECT_EQ(plugin->importStatus,
              uiText("Die letzte Route hat keine Straßenkarte. Im Suchfenster „Straßenkarte "
                     "mitladen“ einschalten und neu berechnen — ohne Karte gibt es keine 3D-Stadt."));
    EXPECT_EQ(effect->param("mapFile")->text, mapFile);
    EXPECT_TRUE(effect->editLog.empty());
}

TEST_F(LatestImport, OwnEditsSkipReloadsButNotTheVisibilityRefresh) {
    // routeKind 2 is the flight mode, for which flightHeight is shown.
    effect->param("routeKind")->value = {2.0};
    const auto before = plugin->route.load();
    // selfEdit marks the change as the plug-in's own: the route is not rebuilt (same pointer) but
    // visibility is still recomputed.
    plugin->selfEdit = true;
    host.announceChange(*effect, "routeKind", kOfxChangePluginEdited);
    plugin->selfEdit = false;
    EXPECT_EQ(plugin->route.load(), before);
    EXPECT_EQ(effect->param("flightHeight")->props.integer(kOfxParamPropSecret), 0);
}

}  // namespace
