// Instances of one process on the same unchanged package share its scene, as a host's clones
// of one node do; a changed file builds anew, and a scene lives only while an instance holds it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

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
        ChangeCase{"replaced by a copy", [](const fs::path& file) {
                       const fs::path copy = file.string() + ".new";
                       fs::copy_file(file, copy);
                       fs::last_write_time(copy, fs::last_write_time(file));
                       fs::rename(copy, file);
                   }}));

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

}  // namespace
