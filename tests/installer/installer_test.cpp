/*
 * Drives the installer end to end through its three modes: payload verification, a marked test
 * folder and the dialog flow. Each test runs against a freshly packed fixture payload in a
 * temporary work folder. Each run gets a platform whose home, temp base, user environment, dialogs
 * and running-host list are fakes held by the fixture, so tests can inspect the printed output,
 * the alerts shown and the environment calls afterwards. The checks cover exit status, the exact
 * German messages on standard error or in alerts, and that the temp base is empty after every run,
 * whether it succeeded or failed.
 */
#include "installer/fake_user_environment.hpp"
#include "installer/payload_fixture.hpp"
#include "qlinstall/install.hpp"
#include "qlinstall/installer.hpp"
#include "qlinstall/system.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One recorded alert call, including whether it offered the install button, kept so tests can
// check titles and texts after the run.
struct Alert {
    std::string title;
    std::string text;
    bool installButton;
};

class FakeDialogs : public qlinstall::Dialogs {
public:
    std::vector<Alert> shown;
    std::deque<bool> answers;  // empty: the first button

    // Records every alert and replies from the scripted queue, oldest first; once the queue is
    // empty every further alert returns true. Example: answers {false} makes the first alert
    // decline and any later one accept.
    bool alert(const std::string& title, const std::string& text, bool installButton) override {
        shown.push_back({title, text, installButton});
        if (answers.empty()) return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class InstallerTest : public testing::Test {
protected:
    // Creates the real home, the temp base and a marked test home, then packs the "new" fixture
    // variant into resources. setResource points the installer at that folder, so a test that
    // edits files in resources changes what its next run reads.
    void SetUp() override {
        fs::create_directories(realHome);
        fs::create_directories(tempBase);
        qltest::makeTestHome(testHome);
        qltest::packFixture(work.path(), resources, "new");
        qlinstall::setResource(resources);
    }

    // Clears both streams so each run's output can be compared exactly, then hands a fresh
    // platform to a new Installer. The environment and hosts are read through lambdas when the
    // installer calls them, so values a test sets before calling run take effect.
    int run(const std::vector<std::string>& arguments, bool dialogsAllowed = false) {
        out.str("");
        err.str("");
        qlinstall::InstallerPlatform p;
        p.realHome = realHome;
        p.tempBase = tempBase;
        // A path inside the work folder that the fixture never creates.
        p.systemCopy = work / "usr" / "OFX" / "Plugins" / "Quorlam3D.ofx.bundle";
        p.userEnvironment = [this]() -> qlinstall::UserEnvironment& { return environment; };
        p.dialogs = [this, dialogsAllowed]() -> qlinstall::Dialogs& {
            // Fails the test whenever an alert is requested with dialogsAllowed false, which
            // catches alerts in the command-line modes.
            EXPECT_TRUE(dialogsAllowed) << "an alert outside dialog mode";
            return dialogs;
        };
        p.hosts = [this] { return hosts; };
        p.out = &out;
        p.err = &err;
        return qlinstall::Installer(std::move(p)).run(arguments);
    }

    // Anything left here means a run did not remove its temporary files.
    bool tempBaseEmpty() { return fs::is_empty(tempBase); }

    // Declared first because members initialise in declaration order and the paths below are built
    // from work.
    qltest::TempDir work;
    fs::path resources = work / "res";
    fs::path realHome = work / "realhome";
    fs::path tempBase = work / "tmp";
    fs::path testHome = work / "testhome";
    std::ostringstream out;
    std::ostringstream err;
    qltest::FakeUserEnvironment environment;
    FakeDialogs dialogs;
    std::vector<pid_t> hosts;
};

const char* const kUsage =
    "Installation abgebrochen: Unterstützt: --verify-payload oder --test-home <markierter "
    "Testordner>.\n";
const char* const kTestFolder =
    "Installation abgebrochen: Der Test benötigt einen getrennten, ausdrücklich markierten "
    "Testordner.\n";

// An extra value after --verify-payload, a missing or extra folder after --test-home, and an
// unknown flag each give status 1, the usage text and no output.
TEST_F(InstallerTest, ArgumentsThatFitNoModeAreRejected) {
    const std::vector<std::vector<std::string>> cases = {
        {"--verify-payload", "x"}, {"--test-home"}, {"--test-home", "a", "b"}, {"--help"}};
    for (const auto& arguments : cases) {
        EXPECT_EQ(run(arguments), 1);
        EXPECT_EQ(err.str(), kUsage);
        EXPECT_EQ(out.str(), "");
    }
    EXPECT_TRUE(tempBaseEmpty());
}

// With a truncated product.json, even an unknown flag ends with the JSON parser's error rather
// than the usage text, so the product is read before the arguments are judged.
TEST_F(InstallerTest, ABrokenProductEndsEveryModeWithTheDecodersError) {
    qltest::writeText(resources / "product.json", "{\"id\": ");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--bogus"}, {"--verify-payload"}}) {
        EXPECT_EQ(run(arguments), 1);
        // rfind with start position 0 returns 0 only when the text begins with the prefix.
        EXPECT_EQ(err.str().rfind("Installation abgebrochen: [json.exception.parse_error", 0), 0u)
            << err.str();
    }
}

// Verification prints a pretty JSON record with sorted keys and the digest from product.json, and
// writes nothing into the temp base or the real home.
TEST_F(InstallerTest, VerificationPrintsItsRecordAndLeavesNothing) {
    EXPECT_EQ(run({"--verify-payload"}), 0);
    const std::string digest =
        nlohmann::json::parse(qltest::readText(resources / "product.json")).at("payloadSHA256");
    EXPECT_EQ(out.str(), "{\n  \"payloadSHA256\": \"" + digest +
                             "\",\n  \"product\": \"Quorlam 3D\",\n  \"verified\": true,\n"
                             "  \"version\": \"0.1\"\n}\n");
    EXPECT_TRUE(tempBaseEmpty());
    EXPECT_TRUE(fs::is_empty(realHome));
}

// Rejected folders: the real home even when it carries the marker, a link to it, and an unmarked
// folder. Accepted folders: one whose marker is a directory, the test home with a trailing ".",
// and a path relative to the current directory.
TEST_F(InstallerTest, TestFolderMustBeSeparateAndMarked) {
    qltest::writeText(realHome / qlinstall::kTestHomeMarker, "");
    fs::create_directory_symlink(realHome, work / "home-link");
    fs::create_directories(work / "unmarked");
    fs::create_directories(work / "folder-marked" / qlinstall::kTestHomeMarker);
    const fs::path relative = testHome.lexically_relative(fs::current_path());
    const struct {
        fs::path folder;
        bool accepted;
    } cases[] = {{realHome, false},      {work / "home-link", false},
                 {work / "unmarked", false}, {work / "folder-marked", true},
                 {testHome / ".", true}, {relative, true}};
    for (const auto& c : cases) {
        const int status = run({"--test-home", c.folder.string()});
        EXPECT_EQ(status, c.accepted ? 0 : 1) << c.folder << err.str();
        if (!c.accepted) {
            EXPECT_EQ(err.str(), kTestFolder) << c.folder;
        }
    }
    // No run, accepted or rejected, installs anything under the real home.
    EXPECT_FALSE(fs::exists(realHome / ".local"));
}

// Test mode prints the same JSON it writes to INSTALLATION.json in the backup folder, formatted by
// jsonData. The installed plugin must equal the staged bundle item by item, and the fake
// environment must record no calls.
TEST_F(InstallerTest, TestModePrintsTheResultAndTouchesNoUserEnvironment) {
    EXPECT_EQ(run({"--test-home", testHome.string()}), 0) << err.str();
    const nlohmann::json printed = nlohmann::json::parse(out.str());
    const fs::path backup = printed.at("backupDirectory").get<std::string>();
    EXPECT_EQ(printed, nlohmann::json::parse(qltest::readText(backup / "INSTALLATION.json")));
    EXPECT_EQ(out.str(), qlinstall::jsonData(printed) + "\n");
    EXPECT_EQ(printed.at("plugin"),
              (testHome / ".local/share/OFX/Plugins/Quorlam3D.ofx.bundle").string());
    EXPECT_EQ(qltest::snapshot(printed.at("plugin").get<std::string>()),
              qltest::snapshot(work / "stage-new" / "Quorlam3D" / "Quorlam3D.ofx.bundle"));
    EXPECT_TRUE(environment.calls.empty());
    EXPECT_TRUE(tempBaseEmpty());
}

TEST_F(InstallerTest, TestModeFailureGoesToStandardErrorOnly) {
    // Replacing the archive with plain bytes yields the damaged-package message on standard error.
    qltest::writeText(resources / "payload.zip", "damaged");
    EXPECT_EQ(run({"--test-home", testHome.string()}), 1);
    EXPECT_EQ(err.str(),
              "Installation abgebrochen: Das Installationspaket ist beschädigt. Bitte erneut "
              "vollständig entpacken.\n");
    EXPECT_TRUE(tempBaseEmpty());
}

// A name containing ".." and a separator is refused before anything is created.
TEST_F(InstallerTest, AProductNameThatIsNoFolderNameMakesNothing) {
    auto product = nlohmann::json::parse(qltest::readText(resources / "product.json"));
    product["name"] = "../x";
    qltest::writeText(resources / "product.json", product.dump());
    EXPECT_EQ(run({"--test-home", testHome.string()}), 1);
    EXPECT_EQ(err.str(), "Installation abgebrochen: Unbekanntes Produkt.\n");
    // One entry remains: the marker file written by makeTestHome.
    EXPECT_EQ(std::distance(fs::directory_iterator(testHome), fs::directory_iterator()), 1);
    EXPECT_TRUE(tempBaseEmpty());
}

// An exclusive flock on the backups folder makes a run fail with the busy message and create no
// backup. Closing the descriptor drops the lock, after which the same run succeeds.
TEST_F(InstallerTest, ARunningInstallerHoldsOffASecondOne) {
    const fs::path backups = testHome / ".local/share/Quorlam 3D/Installer-Backups";
    fs::create_directories(backups);
    const int fd = ::open(backups.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(run({"--test-home", testHome.string()}), 1);
    EXPECT_EQ(err.str(),
              "Installation abgebrochen: Ein anderer Installer läuft gerade. Bitte warten, bis "
              "er fertig ist.\n");
    EXPECT_TRUE(fs::is_empty(backups));
    ::close(fd);
    EXPECT_EQ(run({"--test-home", testHome.string()}), 0) << err.str();
}

// Any pid in hosts counts as the host running: one alert without the install button, status 0, and
// nothing written.
TEST_F(InstallerTest, DialogModeWithTheHostRunningInstallsNothing) {
    hosts = {4242};
    EXPECT_EQ(run({}, true), 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Resolve bitte beenden");
    EXPECT_EQ(dialogs.shown[0].text,
              "Beende DaVinci Resolve regulär und öffne den Installer danach erneut. Es wurden "
              "keine Dateien installiert.");
    EXPECT_FALSE(dialogs.shown[0].installButton);
    EXPECT_TRUE(tempBaseEmpty());
    EXPECT_TRUE(fs::is_empty(realHome));
}

// Declining the install prompt still exits 0 and leaves no files, temp items or environment
// changes.
TEST_F(InstallerTest, DecliningLeavesNoTrace) {
    dialogs.answers = {false};
    EXPECT_EQ(run({}, true), 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Quorlam 3D 0.1 installieren");
    EXPECT_EQ(dialogs.shown[0].text,
              "Installiert Quorlam 3D.\n\nVorhandene Dateien werden gesichert. Deine "
              "Einstellungen und eigenen Daten bleiben erhalten. Der Installer benötigt keine "
              "Administratorrechte.");
    EXPECT_TRUE(dialogs.shown[0].installButton);
    EXPECT_TRUE(tempBaseEmpty());
    EXPECT_TRUE(fs::is_empty(realHome));
    EXPECT_TRUE(environment.calls.empty());
}

// With no scripted answers both alerts accept. The plugin path variable is set to the user's
// plugin folder, and the closing alert names the backup folder.
TEST_F(InstallerTest, ConfirmedDialogModeInstallsForTheUser) {
    EXPECT_EQ(run({}, true), 0) << err.str();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    const fs::path ofx = realHome / ".local/share/OFX/Plugins";
    EXPECT_EQ(environment.values.at("OFX_PLUGIN_PATH"), ofx.string());
    EXPECT_TRUE(fs::is_directory(ofx / "Quorlam3D.ofx.bundle"));
    const fs::path backups = realHome / ".local/share/Quorlam 3D/Installer-Backups";
    // Takes the first entry in the backups folder, which after one install is expected to be the
    // only one.
    const fs::path backup = fs::directory_iterator(backups)->path();
    EXPECT_EQ(dialogs.shown[1].title, "Quorlam 3D ist installiert");
    EXPECT_EQ(dialogs.shown[1].text,
              "Resolve neu starten. Unter Effects → Generators → Quorlam den Eintrag Quorlam 3D "
              "auf die Timeline ziehen. In Fusion ist Quorlam 3D ebenfalls verfügbar.\n\n"
              "Plugin, Beispielkarte, Schriften, eigenes Suchfenster und Importlaufzeit sind "
              "enthalten. Für neue Orte und Routen ist Internet erforderlich. Eigene Routen und "
              "das 2D-Plugin wurden nicht verändert.\n\nSicherung: " +
                  backup.string());
    EXPECT_TRUE(tempBaseEmpty());
}

// In dialog mode the failure appears as a second alert without the standard-error prefix, and
// standard error stays empty.
TEST_F(InstallerTest, DialogModeShowsTheFailure) {
    qltest::writeText(resources / "payload.zip", "damaged");
    EXPECT_EQ(run({}, true), 1);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].title, "Installation abgebrochen");
    EXPECT_EQ(dialogs.shown[1].text,
              "Das Installationspaket ist beschädigt. Bitte erneut vollständig entpacken.");
    EXPECT_EQ(err.str(), "");
    EXPECT_TRUE(tempBaseEmpty());
}

}  // namespace
