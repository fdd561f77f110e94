/*
 * Tests SearchWindow end to end: each test gets a fresh WindowWorld, so a new temporary home,
 * local geocoder server and fake importer, builds a window in place or route mode and drives it
 * with simulated keys, clicks and direct writes to the app state. Expected texts come from the
 * translation catalogue through local(), so they hold in the user's language. Cases cover the mode
 * chosen from arguments, control enabling against qlsearch::controlStates, search and route jobs,
 * a failing or hanging importer, cancel and quit, the language dialog, and how geocoder text with
 * markup, control characters or huge lengths is shown while the app keeps it unchanged.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <fstream>

#include <nlohmann/json.hpp>

#include "qlsearch/control_states.hpp"
#include "qlsearch/local.hpp"
#include "qlsearch/text.hpp"
#include "qlui/preferences.hpp"
#include "qlui/translate.hpp"
#include "qlwindow/launch.hpp"
#include "window_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qlsearch::QLLocal;
using qlwindowtest::pumpUntil;

// Converts the catalogue text for the current language to a QString, so expectations match what
// the window should show in any language.
QString local(const char* text) {
    return QString::fromStdString(QLLocal(text));
}

// world_ is a member, so every test gets its own temporary home, environment variables and server,
// all torn down after the test.
class SearchWindowTest : public testing::Test {
  protected:
    qlwindowtest::WindowWorld world_;
};

struct Arguments {
    const char* name;
    std::vector<std::string> arguments;
    bool route;
};

// Lets gtest print a parameter by its name rather than by its bytes.
void PrintTo(const Arguments& a, std::ostream* out) {
    *out << a.name;
}

class ArgumentsTest : public SearchWindowTest, public testing::WithParamInterface<Arguments> {};

// Only a whole "--route" opens the route mode; everything in the window follows the mode.
TEST_P(ArgumentsTest, ChooseTheMode) {
    // The argument parsing is checked first; the window built from its result must then match it
    // in every mode-dependent widget.
    const bool route = qlwindow::routeModeRequested(GetParam().arguments);
    EXPECT_EQ(route, GetParam().route);
    auto window = world_.makeWindow(route);
    // Button id 1 is route mode, 0 place mode.
    EXPECT_EQ(window->mode->checkedId(), route ? 1 : 0);
    EXPECT_EQ(window->routePane->isHidden(), !route);
    EXPECT_EQ(window->routeOptions->isHidden(), !route);
    EXPECT_EQ(window->mapOptions->isHidden(), route);
    EXPECT_EQ(window->endpointField->isHidden(), route);
    EXPECT_EQ(window->subtitle->text(),
              route ? local("Deine Stationen. Straßen, Gebäude und Gelände entlang der Strecke.")
                    : local("Ortsdaten mit Gebäuden und Gelände für Quorlam 3D"));
    EXPECT_TRUE(
        window->credit->text().startsWith(route ? "Photon · OSRM" : "Photon · OpenStreetMap"));
    EXPECT_EQ(window->status->text(),
              route ? local("Stadt oder Adresse suchen, Treffer auswählen und als Station "
                            "hinzufügen. Mindestens zwei Stationen sind nötig.")
                    : local("Gib einen Ort ein und starte die Suche."));
    EXPECT_EQ(window->downloadButton->text(),
              route ? local("Route berechnen") : local("Ortsdaten laden"));
    // A fresh window has no selection and no stations, so download is off in both modes.
    EXPECT_FALSE(window->downloadButton->isEnabled());
}

// "--route=1" and "--routes" show that only the exact argument counts, and "-x" before it that its
// position does not matter.
INSTANTIATE_TEST_SUITE_P(Cases, ArgumentsTest,
                         testing::Values(Arguments{"None", {}, false},
                                         Arguments{"Route", {"--route"}, true},
                                         Arguments{"RouteSecond", {"-x", "--route"}, true},
                                         Arguments{"RouteWithValue", {"--route=1"}, false},
                                         Arguments{"Routes", {"--routes"}, false}),
                         [](const testing::TestParamInfo<Arguments>& info) {
                             // Names the generated tests after each case, for example
                             // Cases/ArgumentsTest.ChooseTheMode/RouteSecond.
                             return std::string(info.param.name);
                         });

void expectControlsFollowTheRules(qlwindow::SearchWindow& w) {
    // The expected states come from the same rule functions applied to the window's current app
    // state, so this checks how the widgets are wired to the rules, not the rules themselves.
    const auto c = qlsearch::controlStates(qlsearch::controlInputs(w.app()));
    for (QAbstractButton* segment : w.mode->buttons()) EXPECT_EQ(segment->isEnabled(), c.mode);
    EXPECT_EQ(w.languageButton->isEnabled(), c.languageButton);
    EXPECT_EQ(w.query->isEnabled(), c.query);
    EXPECT_EQ(w.searchButton->isEnabled(), c.searchButton);
    EXPECT_EQ(w.radius->isEnabled(), c.radius);
    EXPECT_EQ(w.endpoint->isEnabled(), c.endpoint);
    EXPECT_EQ(w.endpointField->isEnabled(), c.endpointField);
    EXPECT_EQ(!w.endpointField->isReadOnly(), c.endpointFieldEditable);
    EXPECT_EQ(w.table->isEnabled(), c.table);
    EXPECT_EQ(w.stationTable->isEnabled(), c.stationTable);
    EXPECT_EQ(w.routeEndpointField->isEnabled(), c.routeEndpointField);
    // The route map checkbox stays disabled and checked in every state, outside the rule table.
    EXPECT_FALSE(w.routeMapCheckbox->isEnabled());
    EXPECT_TRUE(w.routeMapCheckbox->isChecked());
    for (QAbstractButton* segment : w.travel->buttons()) EXPECT_EQ(segment->isEnabled(), c.travel);
    EXPECT_EQ(w.addStationButton->isEnabled(), c.addStationButton);
    EXPECT_EQ(w.removeStationButton->isEnabled(), c.removeStationButton);
    EXPECT_EQ(w.moveStationUpButton->isEnabled(), c.moveStationUpButton);
    EXPECT_EQ(w.moveStationDownButton->isEnabled(), c.moveStationDownButton);
    EXPECT_EQ(w.stationHint->text().toStdString(), c.stationHint);
    EXPECT_EQ(w.downloadButton->isEnabled(), c.downloadButton);
    EXPECT_EQ(w.downloadButton->text().toStdString(), c.downloadTitle);
    EXPECT_EQ(w.cancelButton->isHidden(), c.cancelHidden);
    EXPECT_EQ(w.finderButton->isHidden(), c.finderHidden);
}

// Every widget shows what the control rules say, in every state and both modes.
// Both credit lines are catalogue rows, so they read in the user's language.
TEST_F(SearchWindowTest, CreditsAreTranslated) {
    // German source texts of the two credit lines: index 0 for place mode, 1 for route mode.
    const char* const credits[2] = {
        "Photon · OpenStreetMap-Daten (ODbL) · Terrain Tiles (AWS)\nEinmal laden, danach offline "
        "in Quorlam 3D nutzen. Der Umkreis begrenzt den Ausschnitt.",
        "Photon · OSRM · OpenFreeMap / OpenMapTiles · Terrain Tiles (AWS) · OpenStreetMap-Daten "
        "(ODbL)\nInternet erforderlich · lange Strecken laden einige Minuten · das Quorlam-3D-Paket "
        "rendert offline."};
    for (const bool route : {false, true}) {
        auto window = world_.makeWindow(route);
        const QString german = QString::fromUtf8(credits[route ? 1 : 0]);
        // The inequality requires the catalogue to return something other than the German source,
        // so the equality below shows a lookup took place rather than a pass-through.
        EXPECT_NE(local(credits[route ? 1 : 0]), german);
        EXPECT_EQ(window->credit->text(), local(credits[route ? 1 : 0]));
    }
}

TEST_F(SearchWindowTest, ControlsFollowTheRules) {
    for (bool route : {false, true}) {
        auto window = world_.makeWindow(route);
        // A real search comes first so the rules see hits, a selection and stations.
        ASSERT_TRUE(qlwindowtest::searchFor(*window, "Koln"));
        qlwindowtest::selectRow(window->table, 1);
        // Adding the same hit twice yields two stations, in both modes.
        window->addStationButton->click();
        window->addStationButton->click();
        ASSERT_EQ(window->app().stations.size(), 2u);
        window->endpoint->setCurrentIndex(3);
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the
        // signal is raised by hand to run the window's handler.
        emit window->endpoint->activated(3);
        // Choice 3 leaves the endpoint field empty; the check after the loop shows it is editable.
        EXPECT_TRUE(window->endpointField->text().isEmpty());
        struct State {
            const char* name;
            bool searching, importing, cancelRequested;
        };
        for (const State& s :
             {State{"idle", false, false, false}, State{"searching", true, false, false},
              State{"importing", false, true, false}, State{"stopping", false, true, true}}) {
            SCOPED_TRACE(std::string(s.name) + (route ? " route" : " place"));
            // The flags are written straight into the app state, and updateControls is needed for
            // the widgets to follow; "stopping" is a running job with a cancel request.
            window->app().searching = s.searching;
            window->app().importing = s.importing;
            window->app().cancelRequested = s.cancelRequested;
            window->updateControls();
            expectControlsFollowTheRules(*window);
            // The spinner runs exactly while a search or a job is active.
            EXPECT_EQ(window->spinner->isAnimating(), s.searching || s.importing);
        }
        // All flags are cleared before the endpoint check, so only the idle rules apply.
        window->app().importing = false;
        window->app().cancelRequested = false;
        window->app().searching = false;
        window->updateControls();
        EXPECT_FALSE(window->endpointField->isReadOnly());
        window->endpoint->setCurrentIndex(1);
        emit window->endpoint->activated(1);
        // Choice 1 fills the field with a fixed address and locks it.
        EXPECT_TRUE(window->endpointField->isReadOnly());
        EXPECT_EQ(window->endpointField->text().toStdString(), qlsearch::endpointAddress(1));
    }
}

TEST_F(SearchWindowTest, SearchShowsHitsAndAnEditEmptiesThem) {
    auto window = world_.makeWindow(false);
    // isVisibleTo is used because the window is never shown, so isVisible would be false for every
    // widget.
    EXPECT_TRUE(window->placeholder->isVisibleTo(window.get()));
    ASSERT_TRUE(qlwindowtest::searchFor(*window, "Koln"));
    // Three rows, one per name in the world's default reply, in reply order.
    EXPECT_EQ(window->table->model()->rowCount(), 3);
    EXPECT_EQ(window->table->model()->index(2, 0).data().toString(), "Kölner Dom");
    EXPECT_FALSE(window->placeholder->isVisibleTo(window.get()));
    EXPECT_EQ(window->hint->text().toStdString(),
              qlsearch::fill(QLLocal("%lu Treffer · bitte den richtigen Ort auswählen"), {"3"}));
    EXPECT_EQ(window->status->text(),
              local("Wähle einen Treffer aus. Gleichnamige Orte stehen mit Region und Land in "
                    "der Liste."));
    qlwindowtest::selectRow(window->table, 0);
    EXPECT_EQ(window->status->text(),
              local("Ort ausgewählt. Umkreis festlegen und Ortsdaten laden."));
    EXPECT_TRUE(window->downloadButton->isEnabled());

    // Any edit of the query drops the hits and the selection, and with them the download button.
    QTest::keyClicks(window->query, "x");
    EXPECT_EQ(window->table->model()->rowCount(), 0);
    EXPECT_TRUE(window->placeholder->isVisibleTo(window.get()));
    EXPECT_FALSE(window->downloadButton->isEnabled());
    EXPECT_EQ(window->hint->text(), local("Suchergebnisse · wähle einen Ort aus"));
}

TEST_F(SearchWindowTest, RouteJobFromClicksToTheFolderButton) {
    auto window = world_.makeWindow(true);
    ASSERT_TRUE(qlwindowtest::searchFor(*window, "Koln"));
    qlwindowtest::selectRow(window->table, 1);
    EXPECT_EQ(window->status->text(),
              local("Treffer ausgewählt. Füge ihn deiner Route als Station hinzu."));
    window->addStationButton->click();
    // One station is not enough for a route, so download stays off.
    EXPECT_FALSE(window->downloadButton->isEnabled());
    qlwindowtest::selectRow(window->table, 2);
    window->addStationButton->click();
    EXPECT_EQ(window->stationTable->model()->index(1, 0).data().toString(), "2 · Kölner Dom");
    // The newly added station becomes the selected row, which is what the move-up button acts on.
    EXPECT_EQ(window->stationTable->selectionModel()->selectedRows().value(0).row(), 1);
    window->moveStationUpButton->click();
    // Moving renumbers the list: the same station now reads "1 · ".
    EXPECT_EQ(window->stationTable->model()->index(0, 0).data().toString(), "1 · Kölner Dom");
    ASSERT_TRUE(window->downloadButton->isEnabled());
    EXPECT_EQ(window->downloadButton->text(), local("Route berechnen"));

    window->downloadButton->click();
    // The click starts the job at once; the busy label and the locked station list hold until the
    // job ends.
    ASSERT_TRUE(window->app().importing);
    EXPECT_EQ(window->downloadButton->text(), local("Berechnet …"));
    EXPECT_FALSE(window->stationTable->isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return !window->app().importing; }, 60s));
    EXPECT_EQ(window->downloadButton->text(), local("Route berechnen"));
    ASSERT_FALSE(window->finderButton->isHidden());
    window->finderButton->click();
    ASSERT_EQ(world_.revealed.size(), 1u);
    // The revealed file lies directly inside the completed job folder.
    EXPECT_EQ(fs::path(world_.revealed[0]).parent_path(), *window->app().completedDirectory);
}

TEST_F(SearchWindowTest, FailingImporterShowsTheAlertWithItsDigest) {
    // Set before the window exists so the importer it launches sees it.
    qltest::ScopedEnv fail("QL_FAKE_IMPORTER", "fail");
    auto window = world_.makeWindow(false);
    ASSERT_TRUE(qlwindowtest::searchFor(*window, "Koln"));
    qlwindowtest::selectRow(window->table, 0);
    window->downloadButton->click();
    QMessageBox* alert = nullptr;
    // The alert is looked up by object name on every pass, since it appears only after the job's
    // failure has been processed.
    ASSERT_TRUE(pumpUntil(
        [&] {
            alert = window->findChild<QMessageBox*>("failureAlert");
            return alert != nullptr;
        },
        60s));
    EXPECT_EQ(alert->text(), local("Ortsdaten konnten nicht geladen werden"));
    // Streaming the informative text makes a mismatch show the actual message.
    EXPECT_TRUE(alert->informativeText().contains("antwortet nicht"))
        << alert->informativeText().toStdString();
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    // A failed job offers no folder button.
    EXPECT_TRUE(window->finderButton->isHidden());
    alert->close();
}

TEST_F(SearchWindowTest, CancelEndsAHungImporter) {
    qltest::ScopedEnv hang("QL_FAKE_IMPORTER", "hang");
    auto window = world_.makeWindow(true);
    ASSERT_TRUE(qlwindowtest::startRoute(*window));
    EXPECT_EQ(window->app().stations.size(), 3u);
    EXPECT_FALSE(window->cancelButton->isHidden());
    window->cancelButton->click();
    // Cancel must end the hanging importer within 20 s; a cancelled job shows neither the folder
    // button nor a failure alert.
    ASSERT_TRUE(pumpUntil([&] { return !window->app().importing; }, 20s));
    EXPECT_TRUE(window->cancelButton->isHidden());
    EXPECT_TRUE(window->finderButton->isHidden());
    EXPECT_EQ(window->findChild<QMessageBox*>("failureAlert"), nullptr);
}

// Closing during a job keeps the process until the job has ended; then it quits, silently.
TEST_F(SearchWindowTest, ClosingDuringAJobQuitsAfterIt) {
    qltest::ScopedEnv hang("QL_FAKE_IMPORTER", "hang");
    auto window = world_.makeWindow(false);
    window->show();
    ASSERT_TRUE(qlwindowtest::searchFor(*window, "Koln"));
    qlwindowtest::selectRow(window->table, 0);
    window->downloadButton->click();
    ASSERT_TRUE(window->app().importing);
    // Closing hides the window but does not quit while the job runs; the quit hook fires only
    // after the job has ended.
    window->close();
    EXPECT_FALSE(world_.quitCalled);
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return world_.quitCalled; }, 20s));
    EXPECT_FALSE(window->app().importing);
    // A job ended because of a close shows no failure alert.
    EXPECT_EQ(window->findChild<QMessageBox*>("failureAlert"), nullptr);
}

// Ctrl+Q and closing the window make the same quit request.
TEST_F(SearchWindowTest, IdleWindowQuitsAtOnce) {
    for (bool byKey : {true, false}) {
        // Reset on each pass because the world and its flag are shared by both passes.
        world_.quitCalled = false;
        auto window = world_.makeWindow(false);
        window->show();
        window->activateWindow();
        // Waiting for activation makes sure the Ctrl+Q key click reaches the window's shortcut.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        if (byKey)
            QTest::keyClick(window->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        else
            window->close();
        EXPECT_TRUE(world_.quitCalled) << byKey;
    }
}

// Runs the language dialog: picks the item and presses the first button; returns the
// confirmation's text, empty when none came.
QString chooseLanguage(qlwindow::SearchWindow& window, int item, int* preselected) {
    QString confirmation;
    // window.chooseLanguage opens a modal dialog and blocks in its event loop, so this zero-time
    // timer fires inside that loop, where the dialog is the active modal widget; a failed
    // ASSERT_NE here leaves only the lambda.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* choice = dialog->findChild<QComboBox*>("languageChoice");
        *preselected = choice->currentIndex();
        // Fifteen entries; the preselection check below maps entry i + 1 to the i-th of 14
        // language codes.
        EXPECT_EQ(choice->count(), 15);
        choice->setCurrentIndex(item);
        // Queued before apply is clicked, this runs in the event loop of the modal box that apply
        // opens; when no box opens, confirmation stays empty.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                confirmation = box->text() + "|" + box->informativeText();
                box->buttons().front()->click();
            }
        });
        dialog->findChild<QPushButton*>("apply")->click();
    });
    window.chooseLanguage();
    return confirmation;
}

TEST_F(SearchWindowTest, LanguageChoiceIsStoredAndConfirmedInTheNewLanguage) {
    auto window = world_.makeWindow(false);
    int preselected = -1;
    const QString confirmation = chooseLanguage(*window, 2, &preselected);
    EXPECT_EQ(
        preselected, 1 + [] {
            const std::string current = qlui::currentLanguage(1);
            for (int i = 0; i < 14; ++i)
                if (current == qlui::languageCodes[i]) return i;
            return -1;
        }());
    std::ifstream file(qlui::preferencePath(1, (world_.root / "home").string()));
    // Entry 2 stores the code "en" with a trailing newline in the preference file under the
    // temporary home.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "en\n");
    EXPECT_EQ(confirmation.toStdString(),
              qlui::translate("Sprache gespeichert", "en") + "|" +
                  qlui::translate("Die neue Sprache ist gespeichert. Dieses Suchfenster wird beim "
                                  "nächsten Öffnen aktualisiert. Bitte DaVinci Resolve neu "
                                  "starten.",
                                  "en"));
    // The stored choice is preselected next time.
    chooseLanguage(*window, 4, &preselected);
    // After entry 2 was stored, the next dialog opens with entry 2 preselected.
    EXPECT_EQ(preselected, 2);
}

TEST_F(SearchWindowTest, UnwritableLanguageFolderIsReportedInRed) {
    const fs::path preferences =
        qlui::preferencePath(1, (world_.root / "home").string()).parent_path();
    fs::create_directories(preferences.parent_path());
    // A regular file where the preference folder belongs makes saving fail.
    std::ofstream(preferences) << "a file where the folder belongs";
    auto window = world_.makeWindow(false);
    int preselected = -1;
    // When saving fails no confirmation box opens; the error goes to the status line instead, in
    // red (255, 69, 58).
    EXPECT_TRUE(chooseLanguage(*window, 2, &preselected).isEmpty());
    EXPECT_EQ(window->status->text(), local("Die Sprache konnte nicht lokal gespeichert werden."));
    EXPECT_EQ(window->status->palette().color(QPalette::WindowText), QColor(255, 69, 58));
}

TEST_F(SearchWindowTest, OutsideTextShowsLiterally) {
    auto window = world_.makeWindow(false);
    window->setStatus("<b>x</b>", true);
    EXPECT_EQ(window->status->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->status->text(), "<b>x</b>");
    // The tooltip escapes the markup so it reads as typed.
    EXPECT_TRUE(window->status->toolTip().contains("&lt;b&gt;x&lt;/b&gt;"));
    // The server reads names on every request, so the next search returns this hit.
    world_.names = {"<i>Dom</i>"};
    ASSERT_TRUE(qlwindowtest::searchFor(*window, "Dom"));
    EXPECT_EQ(window->table->model()->index(0, 0).data().toString(), "<i>Dom</i>");
    // The tooltip must not carry the raw tag, which rich text would render as italics.
    EXPECT_FALSE(
        window->table->model()->index(0, 0).data(Qt::ToolTipRole).toString().contains("<i>"));
}

// Image of one row of a list as the window paints it.
QImage rowImage(QListView* list, int row) {
    // Grabs only that row's rectangle from the viewport.
    return list->viewport()->grab(list->visualRect(list->model()->index(row, 0))).toImage();
}

// True when some pixel differs from the top-left one.
bool hasInk(const QImage& image) {
    // An empty image has no pixels, so it counts as blank.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0)) return true;
    return false;
}

// What a row's tooltip reads, as its rich text shows it.
QString tooltipText(const QModelIndex& index) {
    QTextDocument document;
    // Rendering the tooltip as rich text and reading back its plain text gives what a user sees,
    // with entities decoded.
    document.setHtml(index.data(Qt::ToolTipRole).toString());
    return document.toPlainText();
}

// C0, DEL, C1 and the Unicode line and paragraph separators.
bool hasControlCharacter(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) return true;
    }
    return false;
}

// Line breaks, tabs and the other control characters of outside texts show as spaces in the
// one-line labels; the app and the files of its jobs keep the texts as they came.
TEST_F(SearchWindowTest, ControlCharactersShowAsSpacesInOneLineLabels) {
    qltest::ScopedEnv hang("QL_FAKE_IMPORTER", "hang");
    // The name is spliced into the reply's JSON: the escapes are JSON's.
    const std::string controlled = R"(a\nb\rc","street":"Am\tHafen\u0085Nord\u2028Ost)";
    world_.names = {controlled};
    auto window = world_.makeWindow(true);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(qlwindowtest::searchFor(*window, "abc"));
    EXPECT_EQ(window->app().results.at(0).name, "a\nb\rc");
    const QModelIndex hit = window->table->model()->index(0, 0);
    // Each newline and carriage return shows as one space.
    EXPECT_EQ(hit.data().toString().toStdString(), "a b c");
    // The detail joins street, city, state and country, followed by " · "; the street's tab,
    // U+0085 and U+2028 each became one space.
    const QString detail = "Am Hafen Nord Ost, Köln, Nordrhein-Westfalen, Deutschland · ";
    EXPECT_TRUE(hit.data(Qt::UserRole + 1).toString().startsWith(detail))
        << hit.data(Qt::UserRole + 1).toString().toStdString();
    EXPECT_EQ(tooltipText(hit), hit.data(Qt::UserRole + 1).toString());
    // The row shows exactly what the same hit named with spaces shows, text and all.
    const QImage shown = rowImage(window->table, 0);
    EXPECT_TRUE(hasInk(shown)) << "no text in the row";
    world_.names = {R"(a b c","street":"Am Hafen Nord Ost)"};
    ASSERT_TRUE(qlwindowtest::searchFor(*window, "abc"));
    // Pixel-identical images mean the control characters leave no trace in painting.
    EXPECT_EQ(rowImage(window->table, 0), shown);
    world_.names = {controlled};
    // Back to the controlled name for the station and job checks.
    ASSERT_TRUE(qlwindowtest::searchFor(*window, "abc"));

    qlwindowtest::selectRow(window->table, 0);
    window->addStationButton->click();
    window->addStationButton->click();
    ASSERT_EQ(window->app().stations.size(), 2u);
    const QModelIndex station = window->stationTable->model()->index(1, 0);
    EXPECT_EQ(station.data().toString().toStdString(), "2 · a b c");
    EXPECT_TRUE(station.data(Qt::UserRole + 1).toString().startsWith(detail))
        << station.data(Qt::UserRole + 1).toString().toStdString();

    // The literal is split after the U+0085 bytes (C2 85 in UTF-8) because the hex escape would
    // otherwise also take the E of "Ende".
    window->setStatus(
        "Fehler:\nzweite\tZeile\x1b"
        "\xc2\x85"
        "Ende\r",
        true);
    // Newline, tab, ESC, U+0085 and the carriage return each become one space, which is why
    // "Zeile" and "Ende" stand two spaces apart.
    EXPECT_EQ(window->status->text().toStdString(), "Fehler: zweite Zeile  Ende ");
    // The tooltip keeps the line break.
    EXPECT_TRUE(window->status->toolTip().contains("Fehler:\nzweite"))
        << window->status->toolTip().toStdString();

    // The importer is handed the name as the geocoder gave it.
    window->downloadButton->click();
    ASSERT_TRUE(window->app().importing);
    fs::path stations;
    // The job folder's name under tmp is not known, so the stations file is found by searching for
    // it.
    for (const auto& entry : fs::recursive_directory_iterator(world_.root / "tmp"))
        if (entry.path().filename() == "stations.json") stations = entry.path();
    ASSERT_FALSE(stations.empty());
    std::ifstream in(stations);
    const nlohmann::json written = nlohmann::json::parse(in);
    EXPECT_EQ(written["stations"][0]["name"], "a\nb\rc");
    // Cancel ends the hanging importer so no job outlives the test.
    window->cancelButton->click();
    ASSERT_TRUE(pumpUntil([&] { return !window->app().importing; }, 20s));
}

// A tooltip shows the detail as its row does: NUL, BEL, escape sequences, line feeds and tabs
// of the geocoder's texts are spaces there too, in both lists.
TEST_F(SearchWindowTest, TooltipsReadAsTheirRows) {
    // Spliced into the reply's JSON: the escapes are JSON's.
    world_.names = {R"(Ort\u0000Null\u0007Glocke\u001b[31mRot\u001b[0m\nZeile\tTab",)"
                    R"("street":"Am\u0000Hafen\u0007Nord\u001b[1mOst\nS\u00fcd\tWest)"};
    auto window = world_.makeWindow(true);
    ASSERT_TRUE(qlwindowtest::searchFor(*window, "Ort"));
    EXPECT_EQ(window->app().results.at(0).name,
              std::string("Ort\0Null\aGlocke\x1b[31mRot\x1b[0m\nZeile\tTab", 37));
    qlwindowtest::selectRow(window->table, 0);
    window->addStationButton->click();
    ASSERT_EQ(window->app().stations.size(), 1u);
    const QModelIndex rows[] = {window->table->model()->index(0, 0),
                                window->stationTable->model()->index(0, 0)};
    // Escape sequences lose only their ESC byte: "[31m" remains as visible text.
    const QString titles[] = {"Ort Null Glocke [31mRot [0m Zeile Tab",
                              "1 · Ort Null Glocke [31mRot [0m Zeile Tab"};
    for (int list = 0; list < 2; ++list) {
        SCOPED_TRACE(list);
        const QModelIndex& row = rows[list];
        EXPECT_EQ(row.data().toString(), titles[list]);
        const QString detail = row.data(Qt::UserRole + 1).toString();
        EXPECT_TRUE(detail.startsWith("Am Hafen Nord [1mOst Süd West, Köln, "))
            << detail.toStdString();
        EXPECT_FALSE(hasControlCharacter(row.data(Qt::ToolTipRole).toString()))
            << row.data(Qt::ToolTipRole).toString().toStdString();
        EXPECT_EQ(tooltipText(row), detail);
    }
}

// Characters of a shown text, a combining mark counting as one.
qsizetype characters(const QString& text) {
    // toUcs4 counts code points, so a surrogate pair counts once and so does each combining mark.
    return text.toUcs4().size();
}

// A letter under 60,000 accents is one character that no elision can shorten: what the lists
// and tooltips show of it is cut to at most 300 characters, "…" last, before it is laid out,
// while the app keeps and hands on the whole name.
TEST_F(SearchWindowTest, VeryLongNamesAreCutBeforeLayout) {
    std::string accents;
    // Each "\xCC\x81" is one two-byte combining mark in UTF-8, so the name below has 60,001 code
    // points.
    for (int i = 0; i < 60000; ++i) accents += "\xCC\x81";
    const std::string name = "e" + accents;
    // Eight equal hits; only the first also gets the long street spliced in.
    world_.names.assign(8, name);
    // The first hit's street is a long character too, so its detail and tooltip are long.
    world_.names[0] += R"(","street":"s)" + accents.substr(0, 40000);
    auto window = world_.makeWindow(true);
    window->resize(900, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(qlwindowtest::searchFor(*window, "e"));
    ASSERT_EQ(window->app().results.size(), 8u);
    EXPECT_EQ(window->app().results[0].name, name);
    // repaint forces painting now so the grab sees drawn text.
    window->table->viewport()->repaint();
    EXPECT_TRUE(hasInk(rowImage(window->table, 0))) << "no text in the row";

    const QString whole = QString::fromStdString(name);
    // A cut keeps 200 to 300 code points ending in "…", is a prefix of its source apart from that
    // mark, and never ends on the first half of a surrogate pair.
    const auto expectCut = [&](const QString& shown, const QString& from) {
        EXPECT_LE(characters(shown), 300);
        EXPECT_GE(characters(shown), 200);
        EXPECT_TRUE(shown.endsWith(u'…')) << shown.left(20).toStdString();
        EXPECT_TRUE(from.startsWith(shown.chopped(1)));
        EXPECT_FALSE(shown.chopped(1).back().isHighSurrogate());
    };
    const QModelIndex hit = window->table->model()->index(0, 0);
    expectCut(hit.data().toString(), whole);
    const QString street = QString::fromStdString("s" + accents.substr(0, 40000));
    expectCut(hit.data(Qt::UserRole + 1).toString(), street);
    expectCut(tooltipText(hit), street);

    qlwindowtest::selectRow(window->table, 3);
    window->table->viewport()->repaint();
    // The click on row 3 reaches the app state as the selected result.
    EXPECT_EQ(window->app().controls.selectedResult, 3);
    window->addStationButton->click();
    ASSERT_EQ(window->app().stations.size(), 1u);
    EXPECT_EQ(window->app().stations[0].name, name);
    window->stationTable->viewport()->repaint();
    EXPECT_TRUE(hasInk(rowImage(window->stationTable, 0))) << "no text in the station row";
    const QString title = window->stationTable->model()->index(0, 0).data().toString();
    ASSERT_TRUE(title.startsWith("1 · ")) << title.left(20).toStdString();
    // mid(4) skips the "1 · " prefix, which is four UTF-16 units.
    expectCut(title.mid(4), whole);
}

// A surrogate pair is never split and the text stays valid, whatever the cut meets.
TEST_F(SearchWindowTest, CutNamesKeepWholeCharacters) {
    std::string emoji;
    // Each four-byte sequence is one character outside the Basic Multilingual Plane, two UTF-16
    // units, so 400 of them make 800 units.
    for (int i = 0; i < 400; ++i) emoji += "\xF0\x9F\x98\x80";
    // The leading "a" shifts every pair by one unit, so a cut at a fixed unit count would land on
    // a different surrogate half in each row.
    world_.names = {emoji, "a" + emoji};
    auto window = world_.makeWindow(false);
    // The server answers every request with the same names, so the query text does not matter.
    ASSERT_TRUE(qlwindowtest::searchFor(*window, "x"));
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const QString shown = window->table->model()->index(row, 0).data().toString();
        EXPECT_LE(characters(shown), 300);
        EXPECT_TRUE(shown.endsWith(u'…'));
        EXPECT_TRUE(QString::fromStdString(window->app().results[size_t(row)].name)
                        .startsWith(shown.chopped(1)));
        // The last kept unit closes a pair, so no half character remains before "…".
        EXPECT_TRUE(shown.chopped(1).back().isLowSurrogate());
        EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter));
        EXPECT_TRUE(qlsearch::isValidUtf8(shown.toStdString()));
    }
}

}  // namespace

namespace {

QAction* menuAction(qlwindow::SearchWindow& window, const QString& title) {
    // Searches every action under the menu bar by its shown text; returns nullptr when none
    // matches.
    for (QAction* action : window.menuBar()->findChildren<QAction*>())
        if (action->text() == title) return action;
    return nullptr;
}

// The edit commands act on the field with the focus.
TEST_F(SearchWindowTest, EditMenuActsOnTheFocusedField) {
    auto window = world_.makeWindow(false);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->query->setText("Bonn");
    window->query->setFocus();
    QAction* selectAll = menuAction(*window, local("Alles auswählen"));
    ASSERT_NE(selectAll, nullptr);
    EXPECT_EQ(selectAll->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    selectAll->trigger();
    // Select all acts on the focused line edit.
    EXPECT_EQ(window->query->selectedText(), "Bonn");
    window->table->setFocus();
    selectAll->trigger();  // a list has no such command: nothing happens
    EXPECT_EQ(window->query->text(), "Bonn");
}

}  // namespace
