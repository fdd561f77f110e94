/*
 * Runs the user installer against a temporary home. The fixture packs and verifies an old and a
 * new payload, builds an InstallContext and a fake service-manager environment. Tests check the
 * installed bundle, the environment file, the result record and the backups. Search-path merging,
 * refusals that must come before any change, and rollbacks after a failing environment set or a
 * failing file change are each compared with snapshots of what a host and the login session see.
 */
#include "installer/fake_user_environment.hpp"
#include "installer/fault_injection.hpp"
#include "installer/payload_fixture.hpp"
#include "qlinstall/environment_file.hpp"
#include "qlinstall/install.hpp"
#include "qlinstall/install_error.hpp"
#include "qlinstall/payload.hpp"
#include "qlinstall/system.hpp"
#include "qlinstall/transaction.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class InstallTest : public testing::Test {
protected:
    // Each test starts with an empty home and two verified payload roots, old and new.
    void SetUp() override {
        fs::create_directories(home);
        oldRoot = verified("old");
        newRoot = verified("new");
    }
    // Clears any checkpoint hook, so a failing test cannot leave one in place for the next.
    void TearDown() override { qlinstall::setCheckpointHook({}); }

    // Packs the named fixture variant into its own resource folder, makes that folder the current
    // resource, and returns the verified payload root under run-<variant>.
    fs::path verified(const std::string& variant) {
        const fs::path resources = work / ("res-" + variant);
        qltest::packFixture(work.path(), resources, variant);
        qlinstall::setResource(resources);
        return qlinstall::verifyPayload(qlinstall::decodeProduct(resources / "product.json"),
                                        work / ("run-" + variant));
    }

    qlinstall::InstallContext context(bool testing) {
        qlinstall::InstallContext c;
        c.dataHome = home / ".local" / "share";
        c.systemCopy = work / "usr" / "OFX" / "Plugins" / "Quorlam3D.ofx.bundle";
        // In testing mode no user environment is given, so the fake's call log stays empty.
        if (!testing) c.userEnvironment = &environment;
        return c;
    }

    nlohmann::json run(const fs::path& root, bool testing,
                       const qlinstall::InstallContext* given = nullptr) {
        return qlinstall::install(qltest::fixtureProduct(), root, root.parent_path().parent_path(),
                                  home, testing, given ? *given : context(testing));
    }

    // Returns the exception message, or ok when the installation ran through.
    std::string failure(const fs::path& root, bool testing,
                        const qlinstall::InstallContext* given = nullptr) {
        try {
            run(root, testing, given);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "ok";
    }

    // What a host and the login session see: the OFX folder and the environment file.
    std::map<std::string, std::string> installed() {
        auto items = qltest::snapshot(ofx());
        // Config entries get a config/ prefix, so they cannot collide with entries of the OFX
        // folder.
        for (const auto& [k, v] : qltest::snapshot(home / ".config")) items["config/" + k] = v;
        return items;
    }

    fs::path ofx() { return home / ".local" / "share" / "OFX" / "Plugins"; }
    fs::path bundle() { return ofx() / "Quorlam3D.ofx.bundle"; }
    fs::path envFile() { return qlinstall::environmentFile(home); }
    fs::path backups() { return home / ".local" / "share" / "Quorlam 3D" / "Installer-Backups"; }

    qltest::TempDir work;
    fs::path home = work / "home";
    fs::path oldRoot;
    fs::path newRoot;
    qltest::FakeUserEnvironment environment;
};

TEST_F(InstallTest, TestModeInstallsTheBundleTheFileAndTheRecord) {
    const nlohmann::json result = run(newRoot, true);
    EXPECT_EQ(qltest::snapshot(bundle()), qltest::snapshot(newRoot / "Quorlam3D.ofx.bundle"));
    EXPECT_EQ(qltest::readText(envFile()),
              "OFX_PLUGIN_PATH=\"" + ofx().string() + "\"\n");
    struct stat st;
    ASSERT_EQ(::stat(envFile().c_str(), &st), 0);
    // The environment file must be readable by all but writable only by its owner.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    const std::string backup = result.at("backupDirectory");
    EXPECT_EQ(fs::path(backup).parent_path(), backups());
    // The returned record must also be saved as INSTALLATION.json in the run's backup folder.
    EXPECT_EQ(result, nlohmann::json::parse(qltest::readText(fs::path(backup) / "INSTALLATION.json")));
    EXPECT_EQ(result, (nlohmann::json{{"product", "Quorlam 3D"},
                                      {"version", "0.1"},
                                      {"testHome", true},
                                      {"backupDirectory", backup},
                                      {"plugin", bundle().string()},
                                      {"launchAgent", envFile().string()},
                                      {"existingSearchPathsPreserved", true}}));
    EXPECT_TRUE(environment.calls.empty());
}

TEST_F(InstallTest, SearchPathKeepsEveryFolderAndAppendsTheOwnOnce) {
    const std::string own = ofx().string();
    const struct {
        std::optional<std::string> previous;
        std::optional<std::string> ownEnvironment;
        std::string expected;
    } cases[] = {
        {"/a:/b", "/b:/c", "/a:/b:/c:" + own},
        {"::", std::nullopt, own},
        {"/a:", "", "/a:" + own},
        {"/a:" + own + ":/b", std::nullopt, "/a:" + own + ":/b"},
        {"~/.local/share/OFX/Plugins:" + own + "/", std::nullopt,
         "~/.local/share/OFX/Plugins:" + own + "/:" + own},
        {std::nullopt, std::nullopt, own},
    };
    // Each case starts from an empty home and a fresh fake. /a:/b with /b:/c gives /a:/b:/c and
    // then own. The empty entries of :: are dropped. A folder list that already holds own keeps it
    // in place. The ~ path and own with a trailing slash are compared as text, so own is still
    // appended.
    for (const auto& c : cases) {
        fs::remove_all(home);
        fs::create_directories(home);
        environment = {};
        if (c.previous) environment.values["OFX_PLUGIN_PATH"] = *c.previous;
        qlinstall::InstallContext ctx = context(false);
        ctx.ownSearchPath = c.ownEnvironment;
        run(newRoot, false, &ctx);
        // The same merged value must land both in the service-manager environment and in the
        // environment file.
        EXPECT_EQ(environment.values["OFX_PLUGIN_PATH"], c.expected);
        EXPECT_EQ(qlinstall::searchPathFromEnvironmentFile(qltest::readText(envFile())),
                  c.expected);
    }
}

TEST_F(InstallTest, TheOldEnvironmentFileContributesItsFolders) {
    qltest::writeText(envFile(), "OFX_PLUGIN_PATH=\"/old:/x y\"\n");
    run(newRoot, true);
    EXPECT_EQ(qlinstall::searchPathFromEnvironmentFile(qltest::readText(envFile())),
              "/old:/x y:" + ofx().string());
    // A file with no readable value contributes nothing, leaving only the own folder.
    qltest::writeText(envFile(), "not an environment file");
    run(newRoot, true);
    EXPECT_EQ(qlinstall::searchPathFromEnvironmentFile(qltest::readText(envFile())),
              ofx().string());
}

TEST_F(InstallTest, RefusalsComeBeforeAnyChange) {
    const fs::path other = work / "other";
    fs::create_directories(other / "Quorlam3D.ofx.bundle");
    fs::create_directories(work / "link-target");
    const struct {
        const char* name;
        std::function<void(qlinstall::InstallContext&, qlinstall::Product&)> prepare;
        std::string message;
    } cases[] = {
        {"OtherLetterCase",
         [](qlinstall::InstallContext&, qlinstall::Product& p) { p.id = "Quorlam3D"; },
         "Unbekanntes Produkt."},
        {"DanglingSystemCopy",
         [&](qlinstall::InstallContext& c, qlinstall::Product&) {
             fs::create_directories(c.systemCopy.parent_path());
             // A dangling link counts as an existing system copy, since the refusal is expected
             // even though the link leads nowhere.
             fs::create_symlink("missing", c.systemCopy);
         },
         "Es gibt bereits eine Quorlam-3D-Kopie unter /usr/OFX/Plugins. Dieser Benutzer-Installer "
         "legt keine zweite aktive Kopie daneben an. Bitte die bestehende Installation zuerst "
         "sichern und ihre Verwendung klären."},
        {"OtherSearchFolder",
         [&](qlinstall::InstallContext& c, qlinstall::Product&) {
             // other already holds a bundle folder, so naming it as the own search path is
             // refused.
             c.ownSearchPath = other.string();
         },
         "Ein anderer OFX-Suchordner enthält bereits Quorlam 3D. Bitte nur eine aktive "
         "Quorlam-3D-Kopie behalten und die bisherige Installation sichern."},
    };
    // Each refusal must leave the OFX folder and config empty, each backup run folder empty and no
    // set call, while the backups folder itself already exists.
    for (const auto& c : cases) {
        fs::remove_all(home);
        fs::remove_all(work / "usr");
        fs::create_directories(home);
        environment = {};
        qlinstall::InstallContext ctx = context(false);
        qlinstall::Product product = qltest::fixtureProduct();
        c.prepare(ctx, product);
        std::string message;
        try {
            qlinstall::install(product, newRoot, work / "run-new", home, false, ctx);
        } catch (const std::exception& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_TRUE(installed().empty()) << c.name;
        ASSERT_TRUE(fs::is_directory(backups())) << c.name;
        for (const auto& run : fs::directory_iterator(backups())) {
            EXPECT_TRUE(fs::is_empty(run.path())) << c.name;
        }
        for (const std::string& call : environment.calls) {
            EXPECT_EQ(call.rfind("set", 0), std::string::npos) << c.name << ": " << call;
        }
    }
}

TEST_F(InstallTest, ASearchFolderLinkedToTheOwnFolderPasses) {
    run(oldRoot, true);
    // A link to the own OFX folder, given as the own search path, is accepted as that same folder.
    fs::create_directory_symlink(ofx(), work / "alias");
    qlinstall::InstallContext ctx = context(false);
    ctx.ownSearchPath = (work / "alias").string();
    EXPECT_EQ(failure(newRoot, false, &ctx), "ok");
    EXPECT_EQ(qltest::snapshot(bundle()), qltest::snapshot(newRoot / "Quorlam3D.ofx.bundle"));
}

TEST_F(InstallTest, AFailedSetRestoresFilesAndThePreviousValue) {
    for (const bool hadValue : {true, false}) {
        fs::remove_all(home);
        fs::create_directories(home);
        // A test-mode run installs the old payload, so there is something to restore.
        run(oldRoot, true);
        const auto before = installed();
        environment = {};
        if (hadValue) environment.values["OFX_PLUGIN_PATH"] = "/before";
        // Only the first set fails, so the rollback's own set of /before succeeds.
        environment.failSet = true;
        EXPECT_EQ(failure(newRoot, false),
                  "Ein Systemschritt ist fehlgeschlagen (systemctl, Code 1). Die Installation "
                  "wird zurückgesetzt.");
        EXPECT_EQ(installed(), before);
        if (hadValue) {
            EXPECT_EQ(environment.values.at("OFX_PLUGIN_PATH"), "/before");
        } else {
            EXPECT_EQ(environment.values.count("OFX_PLUGIN_PATH"), 0u);
            // Without a previous value, the rollback removes the variable instead of setting it.
            EXPECT_EQ(environment.calls.back(), "unset OFX_PLUGIN_PATH");
        }
    }
}

TEST_F(InstallTest, AFailedFirstInstallationLeavesNothing) {
    environment.failSet = true;
    EXPECT_NE(failure(newRoot, false), "ok");
    // With nothing installed before, the rollback removes the bundle and the file this run
    // created.
    EXPECT_FALSE(qlinstall::exists(bundle()));
    EXPECT_FALSE(qlinstall::exists(envFile()));
    EXPECT_EQ(environment.calls.back(), "unset OFX_PLUGIN_PATH");
}

// Each file change of the installation fails in turn: the old installation comes back byte
// for byte, and the user's environment keeps its value.
TEST_F(InstallTest, EachFailingFileChangeLeavesTheOldInstallation) {
    run(oldRoot, true);
    const auto before = installed();
    // n counts up from 1 and DiskFullAt fails the n-th file. checkpoint; once n passes the number
    // of file changes, the hook never fires and the run returns ok.
    for (int n = 1;; ++n) {
        environment = {};
        environment.values["OFX_PLUGIN_PATH"] = "/before";
        std::string message;
        int seen = 0;
        {
            // The hook lives only in this block; its destructor removes it before the checks run.
            qltest::DiskFullAt disk(n);
            message = failure(newRoot, false);
            seen = disk.seen();
        }
        if (message == "ok") {
            // At least one failing change must have been tried before the run succeeds.
            ASSERT_GT(n, 1);
            EXPECT_EQ(qltest::snapshot(bundle()),
                      qltest::snapshot(newRoot / "Quorlam3D.ofx.bundle"));
            break;
        }
        EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
        EXPECT_EQ(installed(), before) << "change " << n << " of " << seen;
        EXPECT_EQ(environment.values.at("OFX_PLUGIN_PATH"), "/before");
        // Bounds the loop in case the installation never succeeds.
        ASSERT_LT(n, 50);
    }
}

TEST_F(InstallTest, TwoRunsKeepTwoBackups) {
    const nlohmann::json first = run(oldRoot, true);
    const auto afterFirst = installed();
    const nlohmann::json second = run(newRoot, true);
    // Each run gets its own backup folder.
    EXPECT_NE(first.at("backupDirectory"), second.at("backupDirectory"));
    const fs::path backup = second.at("backupDirectory").get<std::string>();
    // The second run's backup holds what the first run installed: the old bundle and the first
    // environment file.
    EXPECT_EQ(qltest::snapshot(backup / "Quorlam3D.ofx.bundle"),
              qltest::snapshot(oldRoot / "Quorlam3D.ofx.bundle"));
    EXPECT_EQ(qltest::snapshot(backup)["de.quorlam.quorlam3d.ofxpath.conf"],
              afterFirst.at("config/environment.d/de.quorlam.quorlam3d.ofxpath.conf"));
}

TEST_F(InstallTest, LeftoversOfAKilledRunAreCleared) {
    run(oldRoot, true);
    // Entries shaped like a killed run's staging leftovers are planted in the OFX folder and the
    // environment folder.
    fs::create_directories(ofx() / ".nimbrel-install-LEFTOVER" / "Contents");
    qltest::writeText(envFile().parent_path() / ".nimbrel-install-LEFT", "x");
    run(newRoot, true);
    for (const fs::path& folder : {ofx(), envFile().parent_path()}) {
        for (const auto& e : fs::directory_iterator(folder)) {
            // After a full run, no entry in either folder may begin with kStagingPrefix.
            EXPECT_NE(e.path().filename().string().rfind(qlinstall::kStagingPrefix, 0), 0u)
                << e.path();
        }
    }
}

}  // namespace
