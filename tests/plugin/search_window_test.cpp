// The search buttons start the search app of this bundle, or the sibling's beside it, in a
// session of its own; a fake app records how it was started. An app that cannot be run says
// so in the status; one that runs on does not hold the host and is reaped when it ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "ofx/core.h"
#include "plugin/ui_text.hpp"
#include "qltest/temp_dir.hpp"
#include "support/plugin_hosts.hpp"
#include "support/reaped_soon.hpp"

namespace {

namespace fs = std::filesystem;

// The fake app records its arguments, pid, session id (field 6 of /proc/$$/stat), where stdin
// points and every open descriptor. It writes all of this to a .tmp file and renames it, so the
// output file appears only when complete and report() never reads half of it.
const char* const kFakeApp = R"sh(#!/bin/sh
{
  echo "argv $*"
  echo "pid $$"
  echo "sid $(cut -d' ' -f6 /proc/$$/stat)"
  echo "stdin $(readlink /proc/$$/fd/0)"
  for fd in /proc/$$/fd/*; do echo "fd $(readlink "$fd")"; done
} > "$QL_FAKE_APP_OUT.tmp" && mv "$QL_FAKE_APP_OUT.tmp" "$QL_FAKE_APP_OUT"
)sh";

class SearchWindow : public ::testing::Test {
  protected:
    // The bundle is copied once for the whole suite into a static temporary folder. Each test then
    // changes only the tools folders inside that copy.
    static void SetUpTestSuite() {
        root = new qltest::TempDir("ql-plugin-search");
        fs::copy(fs::path(QL_BUNDLE_PARENT) / "Quorlam3D.ofx.bundle",
                 root->path() / "Quorlam3D.ofx.bundle", fs::copy_options::recursive);
    }
    static void TearDownTestSuite() { delete root; }

    // Each test starts with neither search app present: the own tools folder and the whole sibling
    // bundle are removed, so a test installs exactly the app it needs. The output path reaches the
    // started app through the inherited environment variable.
    void SetUp() override {
        fs::remove_all(ownApp().parent_path());
        fs::remove_all(root->path() / "Quorlam.ofx.bundle");
        output = root->path() / "app.txt";
        fs::remove(output);
        setenv("QL_FAKE_APP_OUT", output.c_str(), 1);
        std::string message;
        ASSERT_TRUE(host.loadBinary(
            (root->path() / "Quorlam3D.ofx.bundle/Contents/Linux-x86-64/Quorlam3D.ofx").string(),
            &message))
            << message;
        // The host must load, describe and describe in context, in that order, before an instance
        // can be created.
        ASSERT_EQ(host.load(), kOfxStatOK);
        ASSERT_EQ(host.describe(), kOfxStatOK);
        ASSERT_EQ(host.describeInContext(), kOfxStatOK);
        effect = host.createInstance();
        ASSERT_NE(effect, nullptr);
    }

    static fs::path ownApp() {
        return root->path() / "Quorlam3D.ofx.bundle/Contents/Resources/tools/Quorlam3D-Orte";
    }
    static fs::path siblingApp() {
        return root->path() / "Quorlam.ofx.bundle/Contents/Resources/tools/Quorlam-Orte";
    }
    // The temporary stream is destroyed, and the file flushed and closed, at the end of its
    // statement, before the permissions are set. owner_all makes the file executable for the owner
    // only, which is enough for the host to run it.
    static void install(const fs::path& app, const char* content = kFakeApp) {
        fs::create_directories(app.parent_path());
        std::ofstream(app) << content;
        fs::permissions(app, fs::perms::owner_all);
    }

    // What the app wrote, once it has; empty after ten seconds.
    std::string report() const {
        // At most 200 waits of 50 ms each, so ten seconds. Because the app renames its file into
        // place, the file existing is enough to mean it is finished.
        for (int i = 0; i < 200 && !fs::exists(output); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream file(output);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    static inline qltest::TempDir* root = nullptr;
    ofxhost::Host host;
    ofxhost::EffectObject* effect = nullptr;
    fs::path output;
};

struct StartCase {
    const char* button;
    bool own;
    const char* arguments;
    const char* status;
};

// Names each case in test output, for example "searchRoute sibling".
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.button << (c.own ? " own" : " sibling"); }

class SearchStart : public SearchWindow, public ::testing::WithParamInterface<StartCase> {};

TEST_P(SearchStart, RunsTheAppInASessionOfItsOwnWithNothingInherited) {
    const StartCase& c = GetParam();
    const fs::path app = c.own ? ownApp() : siblingApp();
    install(app);
    // A descriptor the host holds open without close-on-exec must not reach the app.
    const fs::path marker = root->path() / "marker";
    std::ofstream(marker) << "x";
    // Opened without O_CLOEXEC and held open while the button is pressed. The app therefore starts
    // while this descriptor is open in the host.
    const int held = ::open(marker.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    host.announceChange(*effect, c.button, kOfxChangeUserEdited);
    ::close(held);
    const std::string text = report();
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find(std::string("argv ") + c.arguments + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("stdin /dev/null\n"), std::string::npos) << text;
    // The marker's path would appear in the app's "fd" lines if the descriptor had been inherited.
    EXPECT_EQ(text.find(marker.string()), std::string::npos) << text;
    const std::size_t pid = text.find("pid ");
    const std::size_t sid = text.find("sid ");
    ASSERT_NE(pid, std::string::npos);
    ASSERT_NE(sid, std::string::npos);
    // The number starts 4 characters after "pid ", and atol stops at the newline.
    const long appPid = std::atol(text.c_str() + pid + 4);
    const long appSid = std::atol(text.c_str() + sid + 4);
    EXPECT_EQ(appSid, appPid);  // the leader of a new session
    // The app's session must also differ from the one this test runs in.
    EXPECT_NE(appSid, static_cast<long>(::getsid(0)));
    EXPECT_NE(effect->param("info")->text.find(uiText(c.status)), std::string::npos)
        << effect->param("info")->text;
    EXPECT_NE(qltest::logText().find("geoeffnet"), std::string::npos);
}

// The third case has no own app, because SetUp removed it, so the sibling's app runs. For
// searchPlace the arguments are empty, and the script's line is then "argv " followed by a
// newline.
INSTANTIATE_TEST_SUITE_P(
    Apps, SearchStart,
    ::testing::Values(
        StartCase{"searchRoute", true, "--route",
                  "Quorlam 3D – Suchfenster geöffnet: Stationen wählen und berechnen. Gebäude, "
                  "Straßen und Gelände kommen für die ganze Strecke mit. Danach hier Letzten "
                  "Import laden."},
        StartCase{"searchPlace", true, "",
                  "Quorlam 3D – Suchfenster geöffnet: Ort wählen und laden. Danach hier Letzten "
                  "Import laden."},
        StartCase{"searchRoute", false, "--route",
                  "Suchfenster aus dem 2D-Plugin geöffnet (das 3D-Suchfenster fehlt im Bundle): "
                  "Pakete ohne 3D-Ebenen. „Straßenkarte mitladen“ an lassen."}));

struct BrokenApp {
    const char* name;
    const char* content;
};

void PrintTo(const BrokenApp& c, std::ostream* os) { *os << c.name; }

class SearchStartFailure : public SearchWindow, public ::testing::WithParamInterface<BrokenApp> {};

// Executable files that the system cannot run: the start fails and says so, where a start
// through a launcher that leaves at once would report the window as opened.
TEST_P(SearchStartFailure, AnAppThatCannotBeRunGivesTheFailureStatus) {
    // One file names an interpreter that does not exist; the other has no shebang or program
    // format. In both cases starting the file fails.
    install(ownApp(), GetParam().content);
    const std::size_t logBefore = qltest::logText().size();
    host.announceChange(*effect, "searchRoute", kOfxChangeUserEdited);
    const std::string info = effect->param("info")->text;
    // rfind with position 0 matches only at the start, so the info must begin with the failure
    // line and a newline.
    EXPECT_EQ(info.rfind(uiText("Suchfenster konnte nicht geöffnet werden.") + "\n", 0), 0u)
        << info;
    const std::string log = qltest::logText().substr(logBefore);
    EXPECT_NE(log.find("Suchfenster Route: Fehler"), std::string::npos) << log;
    EXPECT_EQ(log.find("geoeffnet"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Apps, SearchStartFailure,
    ::testing::Values(BrokenApp{"missing interpreter", "#!/nonexistent/quorlam-shell\nexit 0\n"},
                      BrokenApp{"no program format", "Quorlam3D-Orte, kein Programm\n"}));

// The app waits until the test lets it end, so a host that waited for it would never get its
// action back.
TEST_F(SearchWindow, AnAppThatRunsOnLeavesTheHostFreeAndIsReapedWhenItEnds) {
    // This app writes only its pid, then polls every 0.02 s until a ".end" file appears beside the
    // output.
    install(ownApp(), R"sh(#!/bin/sh
echo $$ > "$QL_FAKE_APP_OUT.tmp" && mv "$QL_FAKE_APP_OUT.tmp" "$QL_FAKE_APP_OUT"
while [ ! -e "$QL_FAKE_APP_OUT.end" ]; do sleep 0.02; done
)sh");
    // The test reaches this line only if the button returns while the app still runs.
    host.announceChange(*effect, "searchPlace", kOfxChangeUserEdited);
    EXPECT_NE(effect->param("info")->text.find(uiText(
                  "Quorlam 3D – Suchfenster geöffnet: Ort wählen und laden. Danach hier Letzten "
                  "Import laden.")),
              std::string::npos);
    const pid_t pid = static_cast<pid_t>(std::atol(report().c_str()));
    ASSERT_GT(pid, 0);
    // Signal 0 sends nothing; it only checks that the process exists.
    EXPECT_EQ(::kill(pid, 0), 0);  // still running
    // Creating the end file lets the script leave its loop.
    std::ofstream(output.string() + ".end") << "x";
    EXPECT_TRUE(qltest::reapedSoon(pid));
    // SetUp removes the output but not this file. A leftover would make the next run's app end at
    // once.
    fs::remove(output.string() + ".end");
}

TEST_F(SearchWindow, WithNeitherAppItSaysWhereTheAppComesFromAndStartsNothing) {
    // A folder of the app's name is no app.
    fs::create_directories(ownApp());
    host.announceChange(*effect, "searchPlace", kOfxChangeUserEdited);
    EXPECT_NE(effect->param("info")->text.find(
                  uiText("Suchfenster Quorlam-Orte nicht gefunden. Es kommt mit dem 2D-Plugin "
                         "Quorlam; beide Bundles gehören in denselben OFX-Ordner.")),
              std::string::npos);
    EXPECT_NE(qltest::logText().find(
                  "Suchfenster fehlt (eigenes Bundle und 2D-Bundle daneben geprueft)"),
              std::string::npos);
    // Gives any app that was started anyway time to write its report before checking that none
    // appeared.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(output));
}

}  // namespace
