/*
 * Drives QLImportApp end to end against the importer at FAKE_IMPORTER_PATH, whose behaviour each
 * test picks through QL_FAKE_IMPORTER and whose record file (arguments, working folder,
 * descriptors, blocked signals) it reads back. The fixture builds a private home and temporary
 * folder. Each case creates a fresh app with makeApp, seeds it with hits or stations as the search
 * flow would leave them, calls download, then runs the test queue until importing drops. Checks
 * cover receipts, package contents, the importer's command line, status and alert messages, and
 * that the work folder under tmp() is empty afterwards. SearchFlowTest adds a local HTTPS server
 * so the search request itself is exercised.
 */
#include "qlsearch/import_app.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "ql3d/package3d.hpp"
#include "qlsearch/local.hpp"
#include "qlsearch/text.hpp"
#include "qlui/receipt.hpp"
#include "support/https/https_server.hpp"
#include "qltest/temp_dir.hpp"
#include "test_queue.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qlsearch::QLLocal;

// Builds one GeoJSON Point feature; std::to_string prints six decimals, so 13.4 becomes
// "13.400000", and the name is inserted as given.
std::string featureJson(const std::string& name, double lon, double lat) {
    return R"({"type":"Feature","geometry":{"type":"Point","coordinates":[)" +
           std::to_string(lon) + "," + std::to_string(lat) + R"(]},"properties":{"name":")" +
           name + R"("}})";
}

// Hit i lies at longitude 13.4 + 0.01·i and latitude 52.5, so {"A","B"} gives points at 13.40 and
// 13.41; an empty list gives a collection with an empty features array.
std::string reply(const std::vector<std::string>& names) {
    std::string body = R"({"type":"FeatureCollection","features":[)";
    for (size_t i = 0; i < names.size(); ++i)
        body += (i ? "," : "") + featureJson(names[i], 13.4 + 0.01 * double(i), 52.5);
    return body + "]}";
}

// Splits each record line at its first '=', so an argument that itself contains '=' survives
// whole; lines without '=' are dropped, and the repeated "arg" keys stay in the order they were
// written.
std::multimap<std::string, std::string> readRecord(const fs::path& file) {
    std::multimap<std::string, std::string> record;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) record.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return record;
}

// equal_range yields the "arg" values in insertion order, which is the importer's argv order,
// because a multimap places each new equal key after the existing ones.
std::vector<std::string> arguments(const std::multimap<std::string, std::string>& record) {
    std::vector<std::string> list;
    auto [from, to] = record.equal_range("arg");
    for (auto it = from; it != to; ++it) list.push_back(it->second);
    return list;
}

// The error_code overload yields the end iterator instead of throwing, so a folder that was never
// created counts as 0 entries.
size_t entries(const fs::path& folder) {
    std::error_code error;
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder, error), {}));
}

class ImportAppTest : public testing::Test {
protected:
    // The body runs after all members are built, so root_ already exists here; the search settings
    // get an empty caFile.
    ImportAppTest() {
        fs::create_directories(tmp());
        settings_.importer = FAKE_IMPORTER_PATH;
        settings_.home = (root_ / "home").string();
        settings_.temporaryFolder = tmp().string();
        settings_.search.caFile = "";
    }

    fs::path tmp() const { return root_ / "tmp"; }
    // Folder where the app keeps place packages and letzter-import.log, built from settings_.home
    // because XDG_DATA_HOME is unset for these tests.
    fs::path support() const { return root_ / "home/.local/share/Quorlam" / QLLocal("Quorlam 3D"); }

    // Replaces app_ with a new app built from the current settings_, while view_ and queue_ carry
    // over between apps.
    std::shared_ptr<qlsearch::QLImportApp> makeApp() {
        app_ = qlsearch::QLImportApp::create(settings_, view_, queue_);
        return app_;
    }

    // A finished search as the search flow leaves it, with the first hit selected.
    void giveHits(const std::vector<std::string>& names) {
        app_->photonResponse = reply(names);
        app_->searchedQuery = names.front();
        // Stops the test if the reply cannot be parsed; selectedResult 0 is the first hit, which
        // import-choice.json later reports as selected_result 1.
        ASSERT_TRUE(qlsearch::parseHits(*app_->photonResponse, names.front(), &app_->results));
        app_->controls.selectedResult = 0;
    }

    // All stations sit at the same point and are named "Station 1", "Station 2", …; tests
    // overwrite the front or back name where the name matters.
    void giveStations(size_t count) {
        app_->stations.clear();
        for (size_t i = 0; i < count; ++i)
            app_->stations.push_back({"Station " + std::to_string(i + 1), "", 13.4, 52.5});
    }

    // Until the hanging importer has said that it ignores SIGTERM now.
    bool waitForHang() {
        // Polls up to 3000 times at 10 ms, about 30 s, through every work folder and both log
        // names, since place and route jobs log to different files.
        for (int i = 0; i < 3000; ++i) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(tmp(), error)) {
                for (const char* log : {"import.log", "route.log"}) {
                    std::ifstream in(entry.path() / log);
                    const std::string text((std::istreambuf_iterator<char>(in)), {});
                    // "haengt" is printed only after SIGTERM is ignored, so a cancel after this
                    // point meets a process that ignores it.
                    if (text.find("haengt") != std::string::npos) return true;
                }
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    bool waitForJob() {
        // Runs queued callbacks until the job reports done or 60 s pass; false means the time-out
        // was reached.
        return queue_.runUntil([&] { return !app_->importing; }, 60s);
    }

    // Declared first because record_ uses root_ in its initialiser and members are initialised in
    // declaration order.
    qltest::TempDir root_{"search-app-test"};
    // Given nullptr so the app's data folder follows settings_.home, which is where support()
    // looks.
    qltest::ScopedEnv dataHome_{"XDG_DATA_HOME", nullptr};
    // Every importer run in this fixture writes its record to root_/record.txt, and each run
    // replaces the previous one.
    qltest::ScopedEnv record_{"QL_FAKE_RECORD", (root_ / "record.txt").c_str()};
    qlsearch::Settings settings_;
    qlsearchtest::RecordingView view_;
    qlsearchtest::TestQueue queue_;
    std::shared_ptr<qlsearch::QLImportApp> app_;
};

// One place job per data-service choice: item 0 passes "--osm-api", the others "--endpoint".
TEST_F(ImportAppTest, PlaceJobLeavesAReceiptWhosePackageLoads) {
    // Item 3 also takes the address from endpointField, given with surrounding blanks so the tail
    // check shows it is trimmed before use.
    for (int item : {0, 2, 3}) {
        SCOPED_TRACE(item);
        makeApp();
        giveHits({"Köln", "Köln-Deutz"});
        app_->controls.endpoint = item;
        app_->endpointChanged();
        if (item == 3) app_->controls.endpointField = "  https://own.example:8443/api/interpreter ";
        // Radius item 3 reaches both the importer's arguments and import-choice.json as "2.0".
        app_->controls.radius = 3;
        app_->download();
        ASSERT_TRUE(app_->importing);
        ASSERT_TRUE(waitForJob());
        EXPECT_FALSE(view_.last().error) << view_.last().message;
        EXPECT_EQ(view_.last().message,
                  QLLocal("Quorlam-3D-Paket fertig – im Plugin »Letzten Import laden« wählen."));

        const qlui::Receipt receipt =
            qlui::readReceipt(settings_.home, qlui::kPlaceReceipt, "origin.qld");
        ASSERT_FALSE(receipt.path.empty());
        const fs::path package = fs::path(receipt.path).parent_path();
        EXPECT_EQ(app_->completedDirectory, package);
        EXPECT_EQ(app_->completedFilename, "origin.qld");
        EXPECT_EQ(package.parent_path(), support() / "Ortsdaten");
        // "Köln" becomes the folder prefix "koln-": lower case with the umlaut folded to its base
        // letter, followed by more text.
        EXPECT_EQ(package.filename().string().substr(0, 5), "koln-");
        ql3d::Package3D loaded;
        std::string error;
        EXPECT_TRUE(loaded.load(receipt.path, &error)) << error;
        std::ifstream search(package / "photon-search.json");
        // The stored search reply must match the one the app holds byte for byte.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(search), {}), *app_->photonResponse);
        std::ifstream choiceFile(package / "import-choice.json");
        const nlohmann::json choice = nlohmann::json::parse(choiceFile);
        EXPECT_EQ(choice["radius_km"], "2.0");
        EXPECT_EQ(choice["selected_result"], 1);
        EXPECT_EQ(choice["source"], QLLocal(qlsearch::endpointTitle(item)));
        EXPECT_TRUE(fs::exists(support() / "letzter-import.log"));
        EXPECT_EQ(entries(tmp()), 0u);  // the work folder is gone

        const auto record = readRecord(root_ / "record.txt");
        const std::vector<std::string> args = arguments(record);
        // Layout checked below: indices 0–2 fixed, 4 the selected-hit file in the work folder, 8
        // the radius, 10 the package folder, and from 11 the service choice followed by "--3d".
        ASSERT_GE(args.size(), 13u);
        EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 3),
                  (std::vector<std::string>{"--fetch", "--place", "Köln"}));
        // The importer's working directory is the per-job work folder directly inside tmp().
        const std::string work = record.find("cwd")->second;
        EXPECT_EQ(fs::path(work).parent_path(), tmp());
        EXPECT_EQ(args[4], work + "/photon-selected.json");
        EXPECT_EQ(args[8], "2.0");
        EXPECT_EQ(args[10], package.string());
        std::vector<std::string> tail(args.begin() + 11, args.end());
        if (item == 0)
            EXPECT_EQ(tail, (std::vector<std::string>{"--osm-api", "--3d"}));
        else
            EXPECT_EQ(tail, (std::vector<std::string>{"--endpoint", qlsearch::trimmed(app_->controls.endpointField), "--3d"}));
        // Descriptors are listed before the record file is opened, so "0,1,2" means only the
        // standard streams were inherited; an empty blocked list means the child starts with no
        // signals blocked.
        EXPECT_EQ(record.find("fds")->second, "0,1,2");
        EXPECT_EQ(record.find("blocked")->second, "");
    }
}

TEST_F(ImportAppTest, RouteJobPerTravelMode) {
    // Expected trailing flags by travel index: 0 passes no --travel, 1 passes rail, 2 flight.
    const std::vector<std::string> modes[] = {{"--3d"},
                                              {"--3d", "--travel", "rail"},
                                              {"--3d", "--travel", "flight"}};
    for (int travel = 0; travel < 3; ++travel) {
        SCOPED_TRACE(travel);
        makeApp();
        giveStations(3);
        // The blanks around " Köln " are trimmed and both umlauts folded, giving the prefix
        // "koln-munchen-"; the middle station "Station 2" does not stand between the two names.
        app_->stations.front().name = " Köln ";
        app_->stations.back().name = "München";
        app_->controls.routeMode = true;
        app_->controls.travel = travel;
        app_->download();
        ASSERT_TRUE(app_->importing);
        ASSERT_TRUE(waitForJob());
        EXPECT_FALSE(view_.last().error) << view_.last().message;
        const qlui::Receipt receipt =
            qlui::readReceipt(settings_.home, qlui::kRouteReceipt, "route.qld");
        ASSERT_FALSE(receipt.path.empty());
        const fs::path package = fs::path(receipt.path).parent_path();
        EXPECT_EQ(package.filename().string().substr(0, 13), "koln-munchen-");
        EXPECT_EQ(app_->completedFilename, "route.qld");
        ql3d::Package3D basemap;
        std::string error;
        // The route package carries its basemap in a "basemap" folder that must load on its own as
        // a Package3D.
        EXPECT_TRUE(basemap.load((package / "basemap").string(), &error)) << error;

        const auto record = readRecord(root_ / "record.txt");
        std::vector<std::string> args = arguments(record);
        const std::string work = record.find("cwd")->second;
        // Route arguments are compared whole: the stations file in the work folder, the package as
        // output, and settings_.routingAddress as the endpoint.
        std::vector<std::string> expected = {"--route", "--stations", work + "/stations.json", "--output", package.string(),
                    "--endpoint", settings_.routingAddress};
        expected.insert(expected.end(), modes[travel].begin(), modes[travel].end());
        EXPECT_EQ(args, expected);
        EXPECT_EQ(entries(tmp()), 0u);
    }
}

// One failing importer run: the QL_FAKE_IMPORTER mode, whether it runs as a route job, and the
// expected status line.
struct FailureCase {
    const char* mode;
    bool route;
    std::string expected;  // the status line
};

TEST_F(ImportAppTest, FailedImportsShowTheirReasonAndWriteNoReceipt) {
    // link-outside links this folder into the work folder; the final check shows that removing the
    // work folder took the link but left keep.txt in its target.
    const fs::path outside = root_ / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    qltest::ScopedEnv outsideEnv("QL_FAKE_OUTSIDE", outside.c_str());
    const std::string placeGeneral = QLLocal(
        "Die Ortsdaten konnten nicht geladen werden. Prüfe Verbindung und Datendienst oder wähle "
        "einen kleineren Umkreis.");
    const std::string placeFailed = QLLocal(
        "Download fehlgeschlagen: %@\nVersuche einen kleineren Umkreis oder einen anderen "
        "Datendienst.");
    auto placeWith = [&](const std::string& digest) {
        return qlsearch::fill(placeFailed, {digest});
    };
    // In the place "fail" digest the service address becomes "[Datendienst]" and the following
    // line is kept, while the route digest keeps only that line; stdout's "FEHLER: erster Versuch"
    // is in neither. no-manifest prints no FEHLER line, so its start line is shown, and 3 MiB of
    // non-UTF-8 output gets the general text with no digest.
    const FailureCase cases[] = {
        {"fail", false, placeWith("Dienst [Datendienst] antwortet nicht\nDetails folgen")},
        {"fail", true,
         qlsearch::fill(QLLocal("Berechnung fehlgeschlagen: %@"),
                        {"Dienst [Datendienst] antwortet nicht"})},
        {"no-manifest", false, placeWith("Fake-Import startet")},
        {"no-manifest", true,
         qlsearch::fill(QLLocal("Berechnung fehlgeschlagen: %@"), {"Fake-Import startet"})},
        {"garbage", false, placeGeneral},
        {"link-outside", false, placeWith("verlinkt")},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.route ? " route" : " place"));
        // Set inside the loop so each case's mode is restored before the next one starts.
        qltest::ScopedEnv mode("QL_FAKE_IMPORTER", c.mode);
        makeApp();
        // view_ outlives each app, so alerts are cleared to count exactly one alert per failure.
        view_.alerts.clear();
        if (c.route) {
            giveStations(2);
            app_->controls.routeMode = true;
        } else {
            giveHits({"Ulm"});
        }
        app_->download();
        ASSERT_TRUE(waitForJob());
        EXPECT_TRUE(view_.last().error);
        EXPECT_EQ(view_.last().message, c.expected);
        ASSERT_EQ(view_.alerts.size(), 1u);
        EXPECT_EQ(app_->completedDirectory, std::nullopt);
        // modified -1 for both receipt kinds means the failure wrote neither a place nor a route
        // receipt.
        EXPECT_EQ(qlui::readReceipt(settings_.home, qlui::kPlaceReceipt, "origin.qld").modified, -1);
        EXPECT_EQ(qlui::readReceipt(settings_.home, qlui::kRouteReceipt, "route.qld").modified, -1);
        EXPECT_EQ(entries(tmp()), 0u);
    }
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

// Every refused start shows its message and leaves no work folder and no package behind.
TEST_F(ImportAppTest, StartFailuresLeaveNothing) {
    // what names the case, settings breaks a setting before the app is built, controls breaks the
    // app afterwards, and message is the expected refusal.
    struct Case {
        const char* what;
        std::function<void(qlsearch::Settings&)> settings;
        std::function<void(qlsearch::QLImportApp&)> controls;
        const char* message;
    };
    // A generic no-op that fits both the settings and the controls slot for cases that change
    // nothing there.
    const auto none = [](auto&) {};
    const Case cases[] = {
        {"importer missing", [&](auto& s) { s.importer = (root_ / "none").string(); }, none,
         "Der Ortsimport fehlt im Quorlam-Paket. Bitte das vollständige Plugin installieren."},
        {"importer not executable", [&](auto& s) { s.importer = (root_ / "plain").string(); },
         none, "Der Ortsimport fehlt im Quorlam-Paket. Bitte das vollständige Plugin installieren."},
        {"no HOME", [](auto& s) { s.home.clear(); }, none,
         "Der Ordner für Ortsdaten konnte nicht angelegt werden."},
        {"no temporary folder",
         [&](auto& s) { s.temporaryFolder = (root_ / "missing").string(); }, none,
         "Der temporäre Importordner konnte nicht angelegt werden."},
        {"credentials in the service address", none,
         [](auto& app) { app.controls.endpointField = "https://user@overpass.example/api"; },
         "Der Datendienst braucht eine gültige HTTPS-Adresse ohne Zugangsdaten."},
        {"no search data", none, [](auto& app) { app.photonResponse.reset(); },
         "Bitte den Ort erneut suchen und einen Treffer auswählen."},
    };
    // "plain" exists but has no execute permission; it is created before the loop because the case
    // lambdas only name the path.
    std::ofstream(root_ / "plain") << "not a program";
    // Each case starts from these saved settings, so one case's broken setting does not reach the
    // next.
    const qlsearch::Settings saved = settings_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings_ = saved;
        c.settings(settings_);
        makeApp();
        giveHits({"Ulm"});
        // Applied after giveHits so that resetting photonResponse undoes what giveHits stored.
        c.controls(*app_);
        app_->download();
        EXPECT_FALSE(app_->importing);
        ASSERT_FALSE(view_.statuses.empty());
        EXPECT_EQ(view_.last().message, QLLocal(c.message));
        EXPECT_TRUE(view_.last().error);
        EXPECT_EQ(entries(tmp()), 0u);
        // Ortsdaten must not receive a package folder; a folder that was never created also counts
        // as empty.
        EXPECT_EQ(entries(support() / "Ortsdaten"), 0u);
    }
}

// An importer that is executable but cannot be started: the system's reason is shown for a
// place, the fixed text for a route, and no work folder is left.
TEST_F(ImportAppTest, LaunchFailuresLeaveNothing) {
    const fs::path broken = root_ / "broken-importer";
    // The shebang names a missing interpreter, and owner_all makes the file executable, so it
    // passes the start checks and fails only when it is executed, with the system reason "No such
    // file or directory".
    std::ofstream(broken) << "#!/nonexistent/interpreter\n";
    fs::permissions(broken, fs::perms::owner_all);
    settings_.importer = broken.string();
    makeApp();
    giveHits({"Ulm"});
    app_->download();
    EXPECT_FALSE(app_->importing);
    // A launch that fails keeps no task.
    EXPECT_EQ(app_->importTask, nullptr);
    EXPECT_TRUE(view_.last().error);
    const std::string prefix =
        qlsearch::fill(QLLocal("Der mitgelieferte Ortsimport konnte nicht starten: %@"), {""});
    EXPECT_EQ(view_.last().message.substr(0, prefix.size()), prefix);
    EXPECT_NE(view_.last().message.find("No such file or directory"), std::string::npos);
    EXPECT_EQ(entries(tmp()), 0u);

    // The same app is reused for a route, which shows its fixed text instead of the system's
    // reason and, like the place, raises no alert.
    giveStations(2);
    app_->controls.routeMode = true;
    app_->download();
    EXPECT_FALSE(app_->importing);
    EXPECT_EQ(view_.last().message,
              QLLocal("Die mitgelieferte Routenberechnung konnte nicht starten. Bitte das "
                      "vollständige Plugin installieren."));
    EXPECT_EQ(entries(tmp()), 0u);
    EXPECT_TRUE(view_.alerts.empty());
}

TEST_F(ImportAppTest, RouteStartChecks) {
    // stations is how many to give, name replaces the last station's name, routing is the routing
    // address, and message the expected refusal.
    struct Case {
        size_t stations;
        std::string name;
        std::string routing;
        const char* message;
    };
    const std::string ok = "https://router.example:8443/routed-car/route/v1/driving";
    // 1 and 33 stations fall outside two to 32; an address with a query or a fragment is refused;
    // a name of 201 characters and a blank name share one message.
    const Case cases[] = {
        {1, "A", ok, "Wähle zwei bis 32 Stationen aus den Suchergebnissen aus."},
        {33, "A", ok, "Wähle zwei bis 32 Stationen aus den Suchergebnissen aus."},
        {2, "A", "https://router.example/route?x=1",
         "Der Routingdienst braucht eine gültige HTTPS-Adresse ohne Zugangsdaten, Suchparameter "
         "oder Fragment."},
        {2, "A", "https://router.example/route#x",
         "Der Routingdienst braucht eine gültige HTTPS-Adresse ohne Zugangsdaten, Suchparameter "
         "oder Fragment."},
        {2, std::string(201, 'a'), ok,
         "Ein Stationsname ist zu lang. Wähle einen eindeutig benannten Ort oder eine Adresse "
         "aus."},
        {2, "   ", ok,
         "Ein Stationsname ist zu lang. Wähle einen eindeutig benannten Ort oder eine Adresse "
         "aus."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        makeApp();
        giveStations(c.stations);
        // With a single station, back() is that station.
        app_->stations.back().name = c.name;
        app_->controls.routeMode = true;
        app_->controls.routeEndpointField = c.routing;
        app_->download();
        EXPECT_FALSE(app_->importing);
        EXPECT_EQ(view_.last().message, QLLocal(c.message));
        EXPECT_EQ(entries(tmp()), 0u);
    }
    // 200 characters and an address with path and port pass.
    makeApp();
    giveStations(2);
    app_->stations.back().name = std::string(200, 'a');
    app_->controls.routeMode = true;
    app_->controls.routeEndpointField = ok;
    app_->download();
    // Passing all checks, the job starts and runs with the default ok mode.
    EXPECT_TRUE(app_->importing);
    ASSERT_TRUE(waitForJob());
    EXPECT_FALSE(view_.last().error) << view_.last().message;
}

// The importer ignores SIGTERM: the kill 2 s after the cancel ends it.
TEST_F(ImportAppTest, HungImporterDiesAfterCancel) {
    qltest::ScopedEnv mode("QL_FAKE_IMPORTER", "hang");
    makeApp();
    giveHits({"Ulm"});
    app_->download();
    ASSERT_TRUE(app_->importing);
    // Read while the job runs, to check afterwards that no process with this pid remains.
    const pid_t pid = app_->importTask->pid();
    ASSERT_TRUE(waitForHang());
    const auto cancelled = std::chrono::steady_clock::now();
    // Cancelling sends SIGTERM, which the hanging importer ignores, so the job stays active until
    // the kill after settings_.killAfter.
    app_->cancel();
    EXPECT_EQ(view_.last().message, QLLocal("Import wird beendet …"));
    app_->cancel();  // twice: a second SIGTERM, the same kill
    EXPECT_TRUE(app_->importing);
    ASSERT_TRUE(waitForJob());
    // The elapsed time must reach killAfter, showing that the job ended through the kill and not
    // through SIGTERM.
    EXPECT_GE(std::chrono::steady_clock::now() - cancelled, settings_.killAfter);
    EXPECT_EQ(view_.last().message,
              QLLocal("Import abgebrochen. Du kannst einen anderen Ort oder Umkreis wählen."));
    // A user's cancel is reported as a plain status, not as an error, and raises no alert.
    EXPECT_FALSE(view_.last().error);
    EXPECT_TRUE(view_.alerts.empty());
    // A finished but unwaited child keeps its /proc entry, so its absence shows the child was also
    // reaped; the check relies on Linux's /proc.
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));  // ended and reaped
    EXPECT_EQ(entries(tmp()), 0u);
}

TEST_F(ImportAppTest, QuitDuringAJobAnswersAfterItsCompletion) {
    qltest::ScopedEnv mode("QL_FAKE_IMPORTER", "hang");
    // The hanging importer ends only through the kill, so 300 ms keeps the deferred reply well
    // within the 30 s wait.
    settings_.killAfter = 300ms;
    makeApp();
    // With no job running the app may quit at once.
    EXPECT_EQ(app_->applicationShouldTerminate(), qlsearch::QLImportApp::TerminateReply::Now);
    giveStations(2);
    app_->controls.routeMode = true;
    app_->download();
    ASSERT_TRUE(app_->importing);
    ASSERT_TRUE(waitForHang());
    // During a job the answer is deferred; terminationReply stays empty until the job has ended
    // and then becomes true.
    EXPECT_EQ(app_->applicationShouldTerminate(), qlsearch::QLImportApp::TerminateReply::Later);
    EXPECT_EQ(view_.terminationReply, std::nullopt);
    ASSERT_TRUE(queue_.runUntil([&] { return view_.terminationReply.has_value(); }, 30s));
    EXPECT_TRUE(*view_.terminationReply);
    EXPECT_FALSE(app_->importing);
    EXPECT_TRUE(view_.alerts.empty());
    // The killed route job leaves no route receipt.
    EXPECT_EQ(qlui::readReceipt(settings_.home, qlui::kRouteReceipt, "route.qld").modified, -1);
    // Called last, as after a positive reply to the quit request.
    app_->applicationWillTerminate();
}

class SearchFlowTest : public ImportAppTest {
protected:
    void SetUp() override {
        // Answers by the request line's query: "Erster" gets one hit "Alt", everything else the
        // two hits "Köln" and "Kölle".
        server_ = std::make_unique<qltest::HttpsServer>([this](const std::string& line) {
            qltest::HttpsAnswer answer;
            answer.body = line.find("q=Erster") != std::string::npos ? reply({"Alt"})
                                                                     : reply({"Köln", "Kölle"});
            // Both slow queries are answered after 800 ms; all others are answered at once.
            if (line.find("q=Erster") != std::string::npos || line.find("q=Langsam") != std::string::npos)
                answer.delay = 800ms;
            // A gateway's error page behind a NUL byte, after a reply with or without hits.
            const std::string page =
                std::string(1, '\0') + "<html><body>502 Bad Gateway</body></html>";
            // "Leer" gets an empty collection followed by a NUL byte and an HTML page, and
            // "Anhang" gets the two hits followed by the same.
            if (line.find("q=Leer") != std::string::npos) answer.body = reply({}) + page;
            if (line.find("q=Anhang") != std::string::npos) answer.body += page;
            return answer;
        });
        // The app is built only after photonBase and caFile point at the server, since makeApp
        // hands settings_ to create.
        settings_.photonBase = server_->address();
        settings_.search.caFile = server_->certificateFile();
        makeApp();
    }
    std::unique_ptr<qltest::HttpsServer> server_;
};

TEST_F(SearchFlowTest, SearchGivesHits) {
    // The blanks are trimmed, so the searched query and the request both use "Köln".
    app_->controls.query = "  Köln ";
    app_->search();
    EXPECT_TRUE(app_->searching);
    EXPECT_EQ(view_.placeholderText, QLLocal("Suche läuft …"));
    ASSERT_TRUE(queue_.runUntil([&] { return !app_->searching; }));
    ASSERT_EQ(app_->results.size(), 2u);
    EXPECT_EQ(app_->results[0].name, "Köln");
    EXPECT_EQ(app_->searchedQuery, "Köln");
    EXPECT_EQ(app_->photonResponse, reply({"Köln", "Kölle"}));
    EXPECT_FALSE(view_.placeholderShown);
    EXPECT_EQ(view_.hint, qlsearch::fill(QLLocal("%lu Treffer · bitte den richtigen Ort auswählen"), {"2"}));
    // The UTF-8 ö is percent-encoded as %C3%B6, and limit=8 and lang=de are added to each search.
    EXPECT_EQ(server_->requestLines().back(), "GET /api/?q=K%C3%B6ln&limit=8&lang=de HTTP/1.1");
}

// A NUL byte never belongs to JSON: the reply is unreadable, whatever stands in front of it.
TEST_F(SearchFlowTest, AReplyWithANulByteIsUnreadable) {
    for (const char* query : {"Leer", "Anhang"}) {
        SCOPED_TRACE(query);
        app_->controls.query = query;
        app_->search();
        ASSERT_TRUE(queue_.runUntil([&] { return !app_->searching; }));
        EXPECT_EQ(view_.last().message,
                  QLLocal("Die Ortssuche hat eine unlesbare Antwort geliefert."));
        EXPECT_TRUE(view_.last().error);
        EXPECT_TRUE(app_->results.empty());
        // The stored reply is cleared, so a download after an unreadable answer is refused until
        // the place is searched again.
        EXPECT_EQ(app_->photonResponse, std::nullopt);
        EXPECT_TRUE(view_.placeholderShown);
    }
}

TEST_F(SearchFlowTest, QueryLengthIsCheckedInUtf16Units) {
    // Trimming the leading blank leaves 301 characters, one over 300; the second query is 300
    // characters plus a trimmed newline and is accepted.
    app_->controls.query = " " + std::string(301, 'a');
    app_->search();
    EXPECT_EQ(view_.last().message, QLLocal("Bitte einen Ortsnamen mit höchstens 300 Zeichen eingeben."));
    EXPECT_FALSE(app_->searching);
    app_->controls.query = std::string(300, 'a') + "\n";
    app_->search();
    EXPECT_TRUE(app_->searching);
}

// Only the latest search reaches the window, whatever order the replies come in.
TEST_F(SearchFlowTest, StaleAnswersAreDropped) {
    // "Erster" is answered after 800 ms and "Zweiter" at once; runFor(1200ms) lets the late
    // "Erster" answer arrive, and it must not replace the "Köln" hits.
    app_->controls.query = "Erster";
    app_->search();
    app_->controls.query = "Zweiter";
    app_->search();
    ASSERT_TRUE(queue_.runUntil([&] { return !app_->searching; }));
    queue_.runFor(1200ms);
    ASSERT_EQ(app_->results.size(), 2u);
    EXPECT_EQ(app_->results[0].name, "Köln");

    app_->controls.query = "Langsam";
    app_->search();
    app_->controls.query = "Langsa";
    // Editing the query ends the running search and clears the results and the stored reply; the
    // late "Langsam" answer must not bring them back.
    app_->controlTextDidChange();
    EXPECT_FALSE(app_->searching);
    queue_.runFor(1200ms);
    EXPECT_TRUE(app_->results.empty());
    EXPECT_EQ(app_->photonResponse, std::nullopt);
    EXPECT_EQ(view_.last().message, QLLocal("Gib einen Ort ein und starte die Suche."));

    app_->controls.query = "Langsam";
    app_->search();
    // After a cancel the late answer must neither fill results nor replace the "Suche
    // abgebrochen." status.
    app_->cancel();
    EXPECT_EQ(view_.placeholderText, QLLocal("Suche abgebrochen"));
    EXPECT_EQ(view_.last().message, QLLocal("Suche abgebrochen."));
    queue_.runFor(1200ms);
    EXPECT_TRUE(app_->results.empty());
    EXPECT_EQ(view_.last().message, QLLocal("Suche abgebrochen."));
}

}  // namespace
