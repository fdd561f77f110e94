#include "installer/payload_fixture.hpp"
#include "qlinstall/environment_file.hpp"
#include "qlinstall/install.hpp"
#include "qlinstall/installer.hpp"
#include "qlinstall/private_folder.hpp"
#include "qlinstall/system.hpp"
#include "qlinstall/transaction.hpp"
#include "qltest/temp_dir.hpp"

#include "proc/run.hpp"
#include "proc/unique_fd.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <csignal>

namespace {

namespace fs = std::filesystem;

// The built programs, run for real with a home, a temporary folder and nothing else from the
// test's environment (the sanitizers' settings pass through).
class ProgramTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(realHome);
        fs::create_directories(tempBase);
        qltest::makeTestHome(testHome);
    }

    proc::Captured run(const std::string& program, const std::vector<std::string>& arguments,
                       std::vector<std::string> environment = {}) {
        proc::Command command;
        command.program = program;
        command.arguments = arguments;
        environment.push_back("HOME=" + realHome.string());
        environment.push_back("TMPDIR=" + tempBase.string());
        environment.push_back("PATH=/usr/bin:/bin");
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) {
                environment.push_back(std::string(name) + "=" + value);
            }
        }
        command.environment = environment;
        proc::Captured captured;
        std::string error;
        EXPECT_TRUE(proc::run(command, &captured, &error)) << error;
        return captured;
    }

    qltest::TempDir work;
    fs::path realHome = work / "realhome";
    fs::path tempBase = work / "tmp";
    fs::path testHome = work / "testhome";
};

// The installer folder as a user unpacks it: the program with its resources beside it.
TEST_F(ProgramTest, BuiltInstallerVerifiesAndInstallsIntoAMarkedFolder) {
    const fs::path folder = work / "Quorlam3D-Installer";
    fs::create_directories(folder);
    fs::copy_file(QL_INSTALLER, folder / "Installer");
    qltest::packFixture(work.path(), folder / "Resources", "new");

    const proc::Captured verified = run((folder / "Installer").string(), {"--verify-payload"});
    EXPECT_TRUE(verified.status.success()) << verified.standardError;
    EXPECT_EQ(nlohmann::json::parse(verified.standardOutput).at("verified"), true);

    const proc::Captured installed =
        run((folder / "Installer").string(), {"--test-home", testHome.string()});
    ASSERT_TRUE(installed.status.success()) << installed.standardError;
    const nlohmann::json result = nlohmann::json::parse(installed.standardOutput);
    EXPECT_EQ(qltest::snapshot(result.at("plugin").get<std::string>()),
              qltest::snapshot(work / "stage-new" / "Quorlam3D" / "Quorlam3D.ofx.bundle"));
    EXPECT_TRUE(fs::exists(result.at("launchAgent").get<std::string>()));
    EXPECT_TRUE(fs::exists(fs::path(result.at("backupDirectory").get<std::string>()) /
                           "INSTALLATION.json"));
    EXPECT_TRUE(fs::is_empty(tempBase));
    EXPECT_TRUE(fs::is_empty(realHome));
}

TEST_F(ProgramTest, DialogModeWithoutDisplaySaysSo) {
    qltest::packFixture(work.path(), work / "res", "new");
    const proc::Captured c =
        run(QL_KILLABLE_INSTALLER, {}, {"QL_INSTALLER_RESOURCES=" + (work / "res").string()});
    EXPECT_TRUE(c.status.exited);
    EXPECT_EQ(c.status.code, 1);
    EXPECT_EQ(c.standardError,
              "Installation abgebrochen: Keine grafische Oberfläche gefunden.\n");
    EXPECT_TRUE(fs::is_empty(realHome));
}

// A test build kills itself at each step of an installation over an older one; the bundle
// is then always the old or the new one whole, and the next run finishes and clears what the
// killed run left beside the destinations.
TEST_F(ProgramTest, AKilledRunLeavesOldOrNewAndTheNextRunFinishes) {
    qltest::packFixture(work.path(), work / "res-old", "old");
    qltest::packFixture(work.path(), work / "res-new", "new");
    const std::string oldResources = "QL_INSTALLER_RESOURCES=" + (work / "res-old").string();
    const std::string newResources = "QL_INSTALLER_RESOURCES=" + (work / "res-new").string();
    const fs::path bundle = ".local/share/OFX/Plugins/Quorlam3D.ofx.bundle";
    const auto oldBundle = qltest::snapshot(work / "stage-old" / "Quorlam3D" / "Quorlam3D.ofx.bundle");
    const auto newBundle = qltest::snapshot(work / "stage-new" / "Quorlam3D" / "Quorlam3D.ofx.bundle");

    const fs::path template_ = work / "template";
    qltest::makeTestHome(template_);
    ASSERT_TRUE(run(QL_KILLABLE_INSTALLER, {"--test-home", template_.string()}, {oldResources})
                    .status.success());
    const std::string oldEnvironment = qltest::readText(qlinstall::environmentFile(template_));

    const char* const points[] = {
        "verify.digest",  "file.parent#1", "file.stage#1", "file.backup#1", "file.swap#1",
        "file.swapped#1", "file.parent#2", "file.stage#2", "file.mode#1",   "file.backup#2",
        "file.swap#2",    "file.swapped#2", "record"};
    for (const char* point : points) {
        const fs::path home = work / "homes" / point;
        fs::create_directories(home.parent_path());
        qlinstall::copyItem(template_, home);

        const proc::Captured killed =
            run(QL_KILLABLE_INSTALLER, {"--test-home", home.string()},
                {newResources, std::string("QL_INSTALLER_KILL_AT=") + point});
        EXPECT_TRUE(killed.status.signalled && killed.status.signal == SIGKILL) << point;
        const auto now = qltest::snapshot(home / bundle);
        EXPECT_TRUE(now == oldBundle || now == newBundle) << point;
        const std::string environmentNow = qltest::readText(qlinstall::environmentFile(home));
        // The new file keeps the folder the old one (made in the template) named.
        const std::string newEnvironment = qlinstall::environmentFileText(
            (template_ / ".local/share/OFX/Plugins").string() + ":" +
            (home / ".local/share/OFX/Plugins").string());
        EXPECT_TRUE(environmentNow == oldEnvironment || environmentNow == newEnvironment)
            << point << ": " << environmentNow;

        const proc::Captured next =
            run(QL_KILLABLE_INSTALLER, {"--test-home", home.string()}, {newResources});
        EXPECT_TRUE(next.status.success()) << point << ": " << next.standardError;
        EXPECT_TRUE(fs::is_empty(tempBase)) << point;  // the killed run's folder went too
        EXPECT_EQ(qltest::snapshot(home / bundle), newBundle) << point;
        for (const fs::path& folder : {home / bundle.parent_path(),
                                      qlinstall::environmentFile(home).parent_path()}) {
            for (const auto& e : fs::directory_iterator(folder)) {
                EXPECT_NE(e.path().filename().string().rfind(qlinstall::kStagingPrefix, 0), 0u)
                    << point << ": " << e.path();
            }
        }
    }
}

// Each run locks its private folder while it lives. A killed run's folder (unlocked when the
// kernel ended the process) goes with the next run, also one left under the hidden name by a
// run killed before it locked the folder and moved it into place; a live run's folder, locked
// here as a run locks it, stays as it is.
TEST_F(ProgramTest, TheNextRunRemovesKilledRunsFoldersButNotLiveOnes) {
    qltest::packFixture(work.path(), work / "res", "new");
    const std::string resources = "QL_INSTALLER_RESOURCES=" + (work / "res").string();
    const std::string prefix = qlinstall::kPrivateFolderPrefix;
    const struct {
        const char* point;
        std::string leftName;
        bool holdsPayload;
    } cases[] = {{"verify.digest", prefix, true}, {"private.opened", "." + prefix, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        fs::remove_all(tempBase);
        fs::create_directories(tempBase);
        const proc::Captured killed =
            run(QL_KILLABLE_INSTALLER, {"--verify-payload"},
                {resources, std::string("QL_INSTALLER_KILL_AT=") + c.point});
        ASSERT_TRUE(killed.status.signalled && killed.status.signal == SIGKILL);
        const std::vector<fs::path> left = qltest::itemsIn(tempBase);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].filename().string().rfind(c.leftName, 0), 0u) << left[0];
        EXPECT_EQ(fs::exists(left[0] / "payload.zip"), c.holdsPayload);

        const fs::path live = tempBase / (prefix + "00000000-0000-4000-8000-000000000000");
        fs::create_directory(live);
        qltest::writeText(live / "payload.zip", "in use");
        proc::UniqueFd lock = qltest::lockFolder(live);
        ASSERT_TRUE(lock.valid());

        const proc::Captured next = run(QL_KILLABLE_INSTALLER, {"--verify-payload"}, {resources});
        lock.reset();
        EXPECT_TRUE(next.status.success()) << next.standardError;
        EXPECT_FALSE(fs::exists(left[0]));
        EXPECT_EQ(qltest::readText(live / "payload.zip"), "in use");
        EXPECT_EQ(qltest::itemsIn(tempBase), std::vector<fs::path>{live});
    }
}

}  // namespace
