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

QString local(const char* text) {
    return QString::fromStdString(QLLocal(text));
}

class SearchWindowTest : public testing::Test {
  protected:
    qlwindowtest::WindowWorld world_;
};

struct Arguments {
    const char* name;
    std::vector<std::string> arguments;
    bool route;
};

void PrintTo(const Arguments& a, std::ostream* out) {
    *out << a.name;
}

class ArgumentsTest : public SearchWindowTest, public testing::WithParamInterface<Arguments> {};

// Only a whole "--route" opens the route mode; everything in the window follows the mode.
TEST_P(ArgumentsTest, ChooseTheMode) {
    const bool route = qlwindow::routeModeRequested(GetParam().arguments);
    EXPECT_EQ(route, GetParam().route);
    auto window = world_.makeWindow(route);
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
    EXPECT_FALSE(window->downloadButton->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Cases, ArgumentsTest,
                         testing::Values(Arguments{"None", {}, false},
                                         Arguments{"Route", {"--route"}, true},
                                         Arguments{"RouteSecond", {"-x", "--route"}, true},
                                         Arguments{"RouteWithValue", {"--route=1"}, false},
                                         Arguments{"Routes", {"--routes"}, false}),
                         [](const testing::TestParamInfo<Arguments>& info) {
                             return std::string(info.param.name);
                         });

void expectControlsFollowTheRules(qlwindow::SearchWindow& w) {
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
    const char* const credits[2] = {
        "Photon · OpenStreetMap-Daten (ODbL) · Terrain Tiles (AWS)\nEinmal laden, danach offline "
        "in Quorlam 3D nutzen. Der Umkreis begrenzt den Ausschnitt.",
        "Photon · OSRM · OpenFreeMap / OpenMapTiles · Terrain Tiles (AWS) · OpenStreetMap-Daten "
        "(ODbL)\nInternet erforderlich · lange Strecken laden einige Minuten · das Quorlam-3D-Paket "
        "rendert offline."};
    for (const bool route : {false, true}) {
        auto window = world_.makeWindow(route);
        const QString german = QString::fromUtf8(credits[route ? 1 : 0]);
        EXPECT_NE(local(credits[route ? 1 : 0]), german);
        EXPECT_EQ(window->credit->text(), local(credits[route ? 1 : 0]));
    }
}

TEST_F(SearchWindowTest, ControlsFollowTheRules) {
    for (bool route : {false, true}) {
        auto window = world_.makeWindow(route);
        ASSERT_TRUE(qlwindowtest::searchFor(*window, "Koln"));
        qlwindowtest::selectRow(window->table, 1);
        window->addStationButton->click();
        window->addStationButton->click();
        ASSERT_EQ(window->app().stations.size(), 2u);
        window->endpoint->setCurrentIndex(3);
        emit window->endpoint->activated(3);
        EXPECT_TRUE(window->endpointField->text().isEmpty());
        struct State {
            const char* name;
            bool searching, importing, cancelRequested;
        };
        for (const State& s :
             {State{"idle", false, false, false}, State{"searching", true, false, false},
              State{"importing", false, true, false}, State{"stopping", false, true, true}}) {
            SCOPED_TRACE(std::string(s.name) + (route ? " route" : " place"));
            window->app().searching = s.searching;
            window->app().importing = s.importing;
            window->app().cancelRequested = s.cancelRequested;
            window->updateControls();
            expectControlsFollowTheRules(*window);
            EXPECT_EQ(window->spinner->isAnimating(), s.searching || s.importing);
        }
        window->app().importing = false;
        window->app().cancelRequested = false;
        window->app().searching = false;
        window->updateControls();
        EXPECT_FALSE(window->endpointField->isReadOnly());
        window->endpoint->setCurrentIndex(1);
        emit window->endpoint->activated(1);
        EXPECT_TRUE(window->endpointField->isReadOnly());
        EXPECT_EQ(window->endpointField->text().toStdString(), qlsearch::endpointAddress(1));
    }
}

TEST_F(SearchWindowTest, SearchShowsHitsAndAnEditEmptiesThem) {
    auto window = world_.makeWindow(false);
    EXPECT_TRUE(window->placeholder->isVisibleTo(window.get()));
    ASSERT_TRUE(qlwindowtest::searchFor(*window, "Koln"));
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
    EXPECT_FALSE(window->downloadButton->isEnabled());
    qlwindowtest::selectRow(window->table, 2);
    window->addStationButton->click();
    EXPECT_EQ(window->stationTable->model()->index(1, 0).data().toString(), "2 · Kölner Dom");
    EXPECT_EQ(window->stationTable->selectionModel()->selectedRows().value(0).row(), 1);
    window->moveStationUpButton->click();
    EXPECT_EQ(window->stationTable->model()->index(0, 0).data().toString(), "1 · Kölner Dom");
    ASSERT_TRUE(window->downloadButton->isEnabled());
    EXPECT_EQ(window->downloadButton->text(), local("Route berechnen"));

    window->downloadButton->click();
    ASSERT_TRUE(window->app().importing);
    EXPECT_EQ(window->downloadButton->text(), local("Berechnet …"));
    EXPECT_FALSE(window->stationTable->isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return !window->app().importing; }, 60s));
    EXPECT_EQ(window->downloadButton->text(), local("Route berechnen"));
    ASSERT_FALSE(window->finderButton->isHidden());
    window->finderButton->click();
    ASSERT_EQ(world_.revealed.size(), 1u);
    EXPECT_EQ(fs::path(world_.revealed[0]).parent_path(), *window->app().completedDirectory);
}

TEST_F(SearchWindowTest, FailingImporterShowsTheAlertWithItsDigest) {
    qltest::ScopedEnv fail("QL_FAKE_IMPORTER", "fail");
    auto window = world_.makeWindow(false);
    ASSERT_TRUE(qlwindowtest::searchFor(*window, "Koln"));
    qlwindowtest::selectRow(window->table, 0);
    window->downloadButton->click();
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] {
            alert = window->findChild<QMessageBox*>("failureAlert");
            return alert != nullptr;
        },
        60s));
    EXPECT_EQ(alert->text(), local("Ortsdaten konnten nicht geladen werden"));
    EXPECT_TRUE(alert->informativeText().contains("antwortet nicht"))
        << alert->informativeText().toStdString();
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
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
    window->close();
    EXPECT_FALSE(world_.quitCalled);
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return world_.quitCalled; }, 20s));
    EXPECT_FALSE(window->app().importing);
    EXPECT_EQ(window->findChild<QMessageBox*>("failureAlert"), nullptr);
}

// Ctrl+Q and closing the window make the same quit request.
TEST_F(SearchWindowTest, IdleWindowQuitsAtOnce) {
    for (bool byKey : {true, false}) {
        world_.quitCalled = false;
        auto window = world_.makeWindow(false);
        window->show();
        window->activateWindow();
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
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* choice = dialog->findChild<QComboBox*>("languageChoice");
        *preselected = choice->currentIndex();
        EXPECT_EQ(choice->count(), 15);
        choice->setCurrentIndex(item);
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
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "en\n");
    EXPECT_EQ(confirmation.toStdString(),
              qlui::translate("Sprache gespeichert", "en") + "|" +
                  qlui::translate("Die neue Sprache ist gespeichert. Dieses Suchfenster wird beim "
                                  "nächsten Öffnen aktualisiert. Bitte DaVinci Resolve neu "
                                  "starten.",
                                  "en"));
    // The stored choice is preselected next time.
    chooseLanguage(*window, 4, &preselected);
    EXPECT_EQ(preselected, 2);
}

TEST_F(SearchWindowTest, UnwritableLanguageFolderIsReportedInRed) {
    const fs::path preferences =
        qlui::preferencePath(1, (world_.root / "home").string()).parent_path();
    fs::create_directories(preferences.parent_path());
    std::ofstream(preferences) << "a file where the folder belongs";
    auto window = world_.makeWindow(false);
    int preselected = -1;
    EXPECT_TRUE(chooseLanguage(*window, 2, &preselected).isEmpty());
    EXPECT_EQ(window->status->text(), local("Die Sprache konnte nicht lokal gespeichert werden."));
    EXPECT_EQ(window->status->palette().color(QPalette::WindowText), QColor(255, 69, 58));
}

TEST_F(SearchWindowTest, OutsideTextShowsLiterally) {
    auto window = world_.makeWindow(false);
    window->setStatus("<b>x</b>", true);
    EXPECT_EQ(window->status->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->status->text(), "<b>x</b>");
    EXPECT_TRUE(window->status->toolTip().contains("&lt;b&gt;x&lt;/b&gt;"));
    world_.names = {"<i>Dom</i>"};
    ASSERT_TRUE(qlwindowtest::searchFor(*window, "Dom"));
    EXPECT_EQ(window->table->model()->index(0, 0).data().toString(), "<i>Dom</i>");
    EXPECT_FALSE(
        window->table->model()->index(0, 0).data(Qt::ToolTipRole).toString().contains("<i>"));
}

// Image of one row of a list as the window paints it.
QImage rowImage(QListView* list, int row) {
    return list->viewport()->grab(list->visualRect(list->model()->index(row, 0))).toImage();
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
    EXPECT_EQ(hit.data().toString().toStdString(), "a b c");
    const QString detail = "Am Hafen Nord Ost, Köln, Nordrhein-Westfalen, Deutschland · ";
    EXPECT_TRUE(hit.data(Qt::UserRole + 1).toString().startsWith(detail))
        << hit.data(Qt::UserRole + 1).toString().toStdString();
    // The tooltip has room for more than one line and keeps the text.
    EXPECT_TRUE(hit.data(Qt::ToolTipRole).toString().contains("Am\tHafen"));
    // The row shows exactly what the same hit named with spaces shows, text and all.
    const QImage shown = rowImage(window->table, 0);
    bool ink = false;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) ink = ink || shown.pixel(x, y) != shown.pixel(0, 0);
    EXPECT_TRUE(ink) << "no text in the row";
    world_.names = {R"(a b c","street":"Am Hafen Nord Ost)"};
    ASSERT_TRUE(qlwindowtest::searchFor(*window, "abc"));
    EXPECT_EQ(rowImage(window->table, 0), shown);
    world_.names = {controlled};
    ASSERT_TRUE(qlwindowtest::searchFor(*window, "abc"));

    qlwindowtest::selectRow(window->table, 0);
    window->addStationButton->click();
    window->addStationButton->click();
    ASSERT_EQ(window->app().stations.size(), 2u);
    const QModelIndex station = window->stationTable->model()->index(1, 0);
    EXPECT_EQ(station.data().toString().toStdString(), "2 · a b c");
    EXPECT_TRUE(station.data(Qt::UserRole + 1).toString().startsWith(detail))
        << station.data(Qt::UserRole + 1).toString().toStdString();

    window->setStatus(
        "Fehler:\nzweite\tZeile\x1b"
        "\xc2\x85"
        "Ende\r",
        true);
    EXPECT_EQ(window->status->text().toStdString(), "Fehler: zweite Zeile  Ende ");
    EXPECT_TRUE(window->status->toolTip().contains("Fehler:\nzweite"))
        << window->status->toolTip().toStdString();

    // The importer is handed the name as the geocoder gave it.
    window->downloadButton->click();
    ASSERT_TRUE(window->app().importing);
    fs::path stations;
    for (const auto& entry : fs::recursive_directory_iterator(world_.root / "tmp"))
        if (entry.path().filename() == "stations.json") stations = entry.path();
    ASSERT_FALSE(stations.empty());
    std::ifstream in(stations);
    const nlohmann::json written = nlohmann::json::parse(in);
    EXPECT_EQ(written["stations"][0]["name"], "a\nb\rc");
    window->cancelButton->click();
    ASSERT_TRUE(pumpUntil([&] { return !window->app().importing; }, 20s));
}

}  // namespace

namespace {

QAction* menuAction(qlwindow::SearchWindow& window, const QString& title) {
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
    EXPECT_EQ(window->query->selectedText(), "Bonn");
    window->table->setFocus();
    selectAll->trigger();  // a list has no such command: nothing happens
    EXPECT_EQ(window->query->text(), "Bonn");
}

}  // namespace
