// Instances of one process on the same unchanged package share its scene, as a host's clones
// of one node do; a changed file builds anew, "Paket neu laden" always does, and a scene lives
// only while an instance holds it.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "instance/scene_cache.hpp"
#include "ofx/image_effect_suite.h"
#include "proc/unique_fd.hpp"
#include "ql3d/package3d.hpp"
#include "qltest/synthetic_package.hpp"
#include "qltest/temp_dir.hpp"
#include "support/plugin_hosts.hpp"

namespace {

namespace fs = std::filesystem;
using ofxhost::EffectObject;

class SceneSharing : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string message;
        ASSERT_TRUE(qltest::createLinked(host, first, firstPlugin, &message)) << message;
        second = host.createInstance();
        ASSERT_NE(second, nullptr);
        secondPlugin = qltest::instanceOf(*second);
        ASSERT_NE(secondPlugin, nullptr);
    }

    static void show(EffectObject& effect, Quorlam3DPlugin& plugin, const std::string& mapFile) {
        effect.param("mapSource")->value = {1.0};
        effect.param("mapFile")->text = mapFile;
        effect.param("routeStations")->text = "";
        plugin.reloadPackage();
    }
    std::string origin() const { return package.file("origin.qld").string(); }
    // An instance made after the others, showing the package at mapFile.
    Quorlam3DPlugin& newInstanceShowing(const std::string& mapFile) {
        EffectObject* effect = host.createInstance();
        Quorlam3DPlugin* plugin = effect != nullptr ? qltest::instanceOf(*effect) : nullptr;
        if (plugin == nullptr) throw std::runtime_error("no new instance");
        show(*effect, *plugin, mapFile);
        return *plugin;
    }

    // A package of each test's own: the tests change its files.
    qltest::TempDir root{"ql-plugin-sharing"};
    const qltest::PlacePackage package = qltest::generatePlacePackage(root / "town");
    ofxhost::Host host;
    EffectObject* first = nullptr;
    EffectObject* second = nullptr;
    Quorlam3DPlugin* firstPlugin = nullptr;
    Quorlam3DPlugin* secondPlugin = nullptr;
};

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(SceneSharing, TwoInstancesOnOnePackageShareOneSceneAndKeepTheirOwnSteps) {
    const std::size_t logBefore = qltest::logText().size();
    show(*first, *firstPlugin, origin());
    // The folder itself, named another way, is the same package.
    show(*second, *secondPlugin, package.folder.string() + "/");
    const auto scene = firstPlugin->scene.load();
    ASSERT_NE(scene, nullptr) << firstPlugin->status();
    EXPECT_EQ(secondPlugin->scene.load().get(), scene.get());
    EXPECT_EQ(secondPlugin->packageStatus, firstPlugin->packageStatus);
    EXPECT_EQ(second->param("info")->text, secondPlugin->status());
    // Each instance reports its load, as before.
    EXPECT_EQ(occurrences(qltest::logText().substr(logBefore), "Paket geladen: "), 2u);
}

// A new file in the old one's place with the same bytes, size and modification time.
void replaceByACopy(const fs::path& file) {
    const fs::path copy = file.string() + ".new";
    fs::copy_file(file, copy);
    fs::last_write_time(copy, fs::last_write_time(file));
    fs::rename(copy, file);
}

struct ChangeCase {
    const char* name;
    std::function<void(const fs::path& file)> change;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class SceneChange : public SceneSharing, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(SceneChange, AChangedPackageFileBuildsANewScene) {
    show(*first, *firstPlugin, origin());
    const auto before = firstPlugin->scene.load();
    ASSERT_NE(before, nullptr) << firstPlugin->status();
    GetParam().change(package.file("roads.qld"));
    show(*second, *secondPlugin, origin());
    const auto after = secondPlugin->scene.load();
    ASSERT_NE(after, nullptr) << secondPlugin->status();
    EXPECT_NE(after.get(), before.get());
    // The first instance shows what it loaded until it reloads; then it takes the new scene
    // and the old one is gone.
    EXPECT_EQ(firstPlugin->scene.load().get(), before.get());
    const std::weak_ptr<const ql3d::Scene3D> old = before;
    firstPlugin->reloadPackage();
    EXPECT_EQ(firstPlugin->scene.load().get(), after.get());
    EXPECT_EQ(old.use_count(), 1);  // only the local snapshot above holds it
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SceneChange,
    ::testing::Values(
        ChangeCase{"modification time",
                   [](const fs::path& file) {
                       fs::last_write_time(file,
                                           fs::last_write_time(file) + std::chrono::seconds(10));
                   }},
        // Same bytes, size and time: only the inode tells the new file from the old.
        ChangeCase{"replaced by a copy", replaceByACopy}));

TEST_F(SceneSharing, ASceneIsFreedWhenItsLastInstanceGoes) {
    show(*first, *firstPlugin, origin());
    show(*second, *secondPlugin, origin());
    std::weak_ptr<const ql3d::Scene3D> scene = firstPlugin->scene.load();
    ASSERT_FALSE(scene.expired());
    EXPECT_EQ(host.destroyInstance(*first), kOfxStatOK);
    EXPECT_FALSE(scene.expired());
    EXPECT_EQ(host.destroyInstance(*second), kOfxStatOK);
    EXPECT_TRUE(scene.expired());
    // A new instance builds the package again.
    EffectObject* third = host.createInstance();
    ASSERT_NE(third, nullptr);
    Quorlam3DPlugin* thirdPlugin = qltest::instanceOf(*third);
    show(*third, *thirdPlugin, origin());
    EXPECT_NE(thirdPlugin->scene.load(), nullptr);
}

// The folder the scene's 2D layers came from.
fs::path layersOf(const Quorlam3DPlugin& plugin) {
    const auto scene = plugin.scene.load();
    return scene ? fs::path(scene->package->origin.path).parent_path() : fs::path();
}

// A route package keeps its 2D layers in "basemap"; here a link to a place package elsewhere.
TEST_F(SceneSharing, ARePointedLayersLinkShowsTheNewTownAfterReloadAndInNewInstances) {
    qltest::PackageOptions other;
    other.seed = 2;
    other.centreLon = 13.6;
    const qltest::PlacePackage otherTown = qltest::generatePlacePackage(root / "other", other);
    ASSERT_NE(otherTown.name, package.name);
    const qltest::RoutePackage trip = qltest::generateRoutePackage(root / "trip");
    const fs::path link = trip.folder / "basemap";
    fs::remove_all(link);
    fs::create_directory_symlink(package.folder, link);

    show(*first, *firstPlugin, trip.folder.string());
    ASSERT_EQ(layersOf(*firstPlugin), fs::canonical(package.folder)) << firstPlugin->status();
    const auto before = firstPlugin->scene.load();

    fs::remove(link);
    fs::create_directory_symlink(otherTown.folder, link);
    // A new instance sees the other town at once; the first one keeps its scene until the
    // user asks for the package again.
    show(*second, *secondPlugin, trip.folder.string());
    EXPECT_EQ(layersOf(*secondPlugin), fs::canonical(otherTown.folder)) << secondPlugin->status();
    EXPECT_EQ(firstPlugin->scene.load().get(), before.get());

    ASSERT_EQ(host.announceChange(*first, "reloadPackage", kOfxChangeUserEdited), kOfxStatOK);
    EXPECT_EQ(layersOf(*firstPlugin), fs::canonical(otherTown.folder)) << firstPlugin->status();
    EXPECT_NE(firstPlugin->packageStatus.find(otherTown.name), std::string::npos)
        << firstPlugin->packageStatus;
    // Asked for the package again, it loads and builds anew rather than take the unchanged
    // scene the second instance holds, and the instances after it share what it built.
    const auto reloaded = firstPlugin->scene.load();
    EXPECT_NE(reloaded.get(), secondPlugin->scene.load().get());
    const Quorlam3DPlugin& thirdPlugin = newInstanceShowing(trip.folder.string());
    EXPECT_EQ(thirdPlugin.scene.load().get(), reloaded.get());
}

// Replaces a file by a copy of itself the first time a reader closes it, on a thread of its own.
class ReplaceOnClose {
  public:
    explicit ReplaceOnClose(const fs::path& file)
        : file_(file), fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (!fd_.valid() || inotify_add_watch(fd_.get(), file.c_str(), IN_CLOSE_NOWRITE) < 0)
            throw std::runtime_error("inotify: " + file.string());
        watcher_ = std::thread([this] { watch(); });
    }
    ~ReplaceOnClose() { stop(); }
    ReplaceOnClose(const ReplaceOnClose&) = delete;
    ReplaceOnClose& operator=(const ReplaceOnClose&) = delete;

    // Waits for the watcher; whether it replaced the file.
    bool stop() {
        stopping_ = true;
        if (watcher_.joinable()) watcher_.join();
        return replaced_;
    }

  private:
    void watch() {
        while (!stopping_) {
            pollfd ready{fd_.get(), POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) continue;
            alignas(inotify_event) char events[4096];
            if (::read(fd_.get(), events, sizeof events) <= 0) continue;
            replaceByACopy(file_);
            replaced_ = true;
            return;
        }
    }

    fs::path file_;
    proc::UniqueFd fd_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> replaced_{false};
    std::thread watcher_;
};

TEST_F(SceneSharing, ALayerFileReplacedWhileLoadingIsNotServedAgain) {
    // The layers folder of a route package lies apart from the package folder.
    const qltest::RoutePackage trip = qltest::generateRoutePackage(root / "trip");
    std::shared_ptr<const ql3d::Scene3D> during;
    {
        ReplaceOnClose replace(trip.basemap.file("roads.qld"));
        show(*first, *firstPlugin, trip.folder.string());
        during = firstPlugin->scene.load();
        ASSERT_TRUE(replace.stop());
    }
    ASSERT_NE(during, nullptr) << firstPlugin->status();
    show(*second, *secondPlugin, trip.folder.string());
    const auto after = secondPlugin->scene.load();
    ASSERT_NE(after, nullptr) << secondPlugin->status();
    EXPECT_NE(after.get(), during.get());
    // The package is still now: its new scene is shared again.
    const Quorlam3DPlugin& thirdPlugin = newInstanceShowing(trip.folder.string());
    EXPECT_EQ(thirdPlugin.scene.load().get(), after.get());
}

// Watches the steps of the scene cache's requests for as long as it lives.
class StepObserver {
  public:
    explicit StepObserver(std::function<void(SceneStep, const std::string&)> observer) {
        observeSceneSteps(std::move(observer));
    }
    ~StepObserver() { observeSceneSteps({}); }
    StepObserver(const StepObserver&) = delete;
    StepObserver& operator=(const StepObserver&) = delete;
};

// Whether a package shows the terrain and 3D buildings of the oracle's.
bool sameTown(const ql3d::Package3D& package, const ql3d::Package3D& oracle) {
    return package.terrain.heights == oracle.terrain.heights &&
           package.buildings3d.records.size() == oracle.buildings3d.records.size();
}

void repoint(const fs::path& link, const fs::path& target) {
    fs::remove(link);
    fs::create_directory_symlink(target, link);
}

// Two towns on one 2D layers folder: the second takes the first's through a link of its own, so
// they differ only in terrain and 3D layers. A link "current" names the first.
TEST(SceneCacheFolder, ALinkRePointedWhileTheFolderIsBuiltKeepsNoOtherPackageUnderItsName) {
    qltest::TempDir root{"ql-plugin-sharing"};
    const qltest::PlacePackage town = qltest::generatePlacePackage(root / "town");
    qltest::PackageOptions otherOptions;
    otherOptions.seed = 2;
    const qltest::PlacePackage other = qltest::generatePlacePackage(root / "other", otherOptions);
    fs::remove(other.file("origin.qld"));
    fs::create_directory_symlink(town.folder, other.folder / "layers");
    {
        std::ofstream manifest(other.file("quorlam3d.json"), std::ios::trunc);
        manifest << "{\"version\": 1, \"base2d\": \"layers\"}\n";
    }
    const fs::path current = root / "current";
    fs::create_directory_symlink(town.folder, current);

    ql3d::Package3D townOracle;
    ql3d::Package3D otherOracle;
    std::string message;
    ASSERT_TRUE(townOracle.load(town.folder.string(), &message)) << message;
    ASSERT_TRUE(otherOracle.load(other.folder.string(), &message)) << message;
    ASSERT_FALSE(sameTown(otherOracle, townOracle));
    ASSERT_EQ(fs::path(otherOracle.origin.path).parent_path(), fs::canonical(town.folder));

    // Another instance builds the town and holds the folder's build lock until "Paket neu laden"
    // through the link waits for it; then the link is pointed at the other town.
    const std::thread::id reloading = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool repointed = false;
    const auto timeout = std::chrono::seconds(60);
    StepObserver observer([&](SceneStep step, const std::string&) {
        std::unique_lock lock(mutex);
        if (step == SceneStep::building && std::this_thread::get_id() != reloading) {
            holding = true;
            changed.notify_all();
            changed.wait_for(lock, timeout, [&] { return repointed; });
        } else if (step == SceneStep::waiting && std::this_thread::get_id() == reloading &&
                   !repointed) {
            repoint(current, other.folder);
            repointed = true;
            changed.notify_all();
        }
    });
    SceneLoad built;
    std::thread builder([&] { built = sharedScene(town.folder.string()); });
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, timeout, [&] { return holding; });
    }
    const SceneLoad reloaded = sharedScene(current.string(), SceneReuse::fromDisk);
    builder.join();
    ASSERT_TRUE(repointed);
    ASSERT_EQ(fs::canonical(current), fs::canonical(other.folder));

    ASSERT_NE(built.scene, nullptr) << built.message;
    EXPECT_TRUE(sameTown(*built.scene->package, townOracle));
    // The reload asked for the town: the link named it when the request began.
    ASSERT_NE(reloaded.scene, nullptr) << reloaded.message;
    EXPECT_TRUE(sameTown(*reloaded.scene->package, townOracle));
    // Whoever asks for the town later gets the town, and the link now gives the other town.
    const SceneLoad later = sharedScene(town.folder.string());
    ASSERT_NE(later.scene, nullptr) << later.message;
    EXPECT_TRUE(sameTown(*later.scene->package, townOracle));
    const SceneLoad throughLink = sharedScene(current.string());
    ASSERT_NE(throughLink.scene, nullptr) << throughLink.message;
    EXPECT_TRUE(sameTown(*throughLink.scene->package, otherOracle));
}

// What lies at route.qld beside a route package's "basemap".
enum class RouteEntry { none, danglingLink, linkToAFolder };

void placeRouteEntry(const fs::path& entry, RouteEntry kind) {
    fs::remove(entry);
    if (kind == RouteEntry::danglingLink) fs::create_symlink(entry.parent_path() / "gone", entry);
    if (kind == RouteEntry::linkToAFolder) fs::create_directory_symlink(entry.parent_path(), entry);
}

struct RouteEntryCase {
    const char* name;
    RouteEntry before;
    RouteEntry after;
};

void PrintTo(const RouteEntryCase& c, std::ostream* os) { *os << c.name; }

class RouteEntryChange : public ::testing::TestWithParam<RouteEntryCase> {};

// The loader takes any entry route.qld as the mark of a tile map; a change of it is a change.
TEST_P(RouteEntryChange, BuildsANewSceneOfTheOtherMapKind) {
    qltest::TempDir root{"ql-plugin-sharing"};
    const qltest::RoutePackage trip = qltest::generateRoutePackage(root / "trip");
    const fs::path entry = trip.folder / "route.qld";
    placeRouteEntry(entry, GetParam().before);
    const SceneLoad before = sharedScene(trip.folder.string());
    ASSERT_NE(before.scene, nullptr) << before.message;
    EXPECT_EQ(before.scene->package->tileMap, GetParam().before != RouteEntry::none);

    placeRouteEntry(entry, GetParam().after);
    const SceneLoad after = sharedScene(trip.folder.string());
    ASSERT_NE(after.scene, nullptr) << after.message;
    EXPECT_NE(after.scene.get(), before.scene.get());
    EXPECT_EQ(after.scene->package->tileMap, GetParam().after != RouteEntry::none);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, RouteEntryChange,
    ::testing::Values(
        RouteEntryCase{"a dangling link comes", RouteEntry::none, RouteEntry::danglingLink},
        RouteEntryCase{"a link to a folder comes", RouteEntry::none, RouteEntry::linkToAFolder},
        RouteEntryCase{"a dangling link goes", RouteEntry::danglingLink, RouteEntry::none}));

}  // namespace
