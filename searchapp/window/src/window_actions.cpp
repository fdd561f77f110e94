/*
 * Implements the window's handlers and the calls the app makes back into it: copying control
 * values into the app, applying the control states the app derives, reloading the two lists,
 * status text and alerts, quitting, revealing the finished folder and choosing a language.
 * updateControls is the one place where enabled, hidden and animated states are set, all from
 * controlStates(controlInputs(*app_)). The reloading_ flag keeps selection changes made by the
 * window itself from reaching the app. The quitting_ flag blocks repeated quit requests until the
 * app's reply arrives.
 */
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QVBoxLayout>

#include "place_list.hpp"
#include "qlsearch/control_states.hpp"
#include "qlsearch/local.hpp"
#include "qlui/catalog.hpp"
#include "qlui/language.hpp"
#include "qlui/preferences.hpp"
#include "qlui/translate.hpp"
#include "qlwindow/search_window.hpp"
#include "widgets.hpp"

namespace qlwindow {

using qlsearch::QLLocal;

namespace {

// Returns -1 when nothing is selected. The lists allow single selection only, so the first
// selected row is the only one.
int selectedRow(const QListView* list) {
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

}  // namespace

// The app reads the controls' values from its own copy; the window brings it up to date before
// every action.
void SearchWindow::readControls() {
    auto& c = app_->controls;
    c.query = query->text().toStdString();
    // Mode id 1 is the route segment. Travel holds 0, 1 or 2 in the order car, train, flight.
    c.routeMode = mode->checkedId() == 1;
    c.selectedResult = selectedRow(table);
    c.selectedStation = selectedRow(stationTable);
    c.radius = radius->currentIndex();
    c.endpoint = endpoint->currentIndex();
    c.endpointField = endpointField->text().toStdString();
    c.routeEndpointField = routeEndpointField->text().toStdString();
    c.travel = travel->checkedId();
}

void SearchWindow::modeChanged() {
    // The app's routeMode() is asked only after readControls has stored the checked segment.
    readControls();
    const bool route = app_->routeMode();
    routePane->setVisible(route);
    routeOptions->setVisible(route);
    mapOptions->setVisible(!route);
    endpointField->setVisible(!route);
    subtitle->setText(oneLine(
        route ? QLLocal("Deine Stationen. Straßen, Gebäude und Gelände entlang der Strecke.")
              : QLLocal("Ortsdaten mit Gebäuden und Gelände für Quorlam 3D")));
    updateCredits();
    // Switching mode resets the status to a hint in the normal colour, clearing any earlier error.
    setStatus(route ? QLLocal("Stadt oder Adresse suchen, Treffer auswählen und als Station "
                              "hinzufügen. Mindestens zwei Stationen sind nötig.")
                    : QLLocal("Gib einen Ort ein und starte die Suche."),
              false);
    updateControls();
}

void SearchWindow::endpointChanged() {
    // Only the index is copied, not the full control set. The app answers whether the field is
    // editable, and the field then shows the app's endpointField text. A later updateControls sets
    // read-only again from endpointFieldEditable.
    app_->controls.endpoint = endpoint->currentIndex();
    const bool editable = app_->endpointChanged();
    endpointField->setText(qt(app_->controls.endpointField));
    endpointField->setReadOnly(!editable);
}

void SearchWindow::routeMapChanged() {
    updateCredits();
}

// The route credit ends with a full stop, as its catalogue row does; without it the line would
// find no translation and stay German in every language.
void SearchWindow::updateCredits() {
    // This reads the checked segment directly rather than asking the app, so it also works before
    // any readControls.
    credit->setText(
        qt(mode->checkedId() == 1
               ? QLLocal("Photon · OSRM · OpenFreeMap / OpenMapTiles · Terrain Tiles (AWS) · "
                         "OpenStreetMap-Daten (ODbL)\nInternet erforderlich · lange Strecken laden "
                         "einige Minuten · das Quorlam-3D-Paket rendert offline.")
               : QLLocal("Photon · OpenStreetMap-Daten (ODbL) · Terrain Tiles (AWS)\nEinmal laden, "
                         "danach offline in Quorlam 3D nutzen. Der Umkreis begrenzt den "
                         "Ausschnitt.")));
}

void SearchWindow::setStatus(const std::string& message, bool error) {
    // The label shows the message as one line. The tooltip keeps the full text with its line
    // breaks, escaped so that it is never read as markup.
    status->setText(oneLine(message));
    status->setToolTip(plainTooltip(qt(message)));
    setTextColour(status, error ? systemRed() : secondaryLabelColour());
}

void SearchWindow::updateControls() {
    readControls();
    // readControls runs first, so the states are worked out from the values currently on screen.
    const qlsearch::ControlStates c = qlsearch::controlStates(qlsearch::controlInputs(*app_));
    for (QAbstractButton* segment : mode->buttons()) segment->setEnabled(c.mode);
    languageButton->setEnabled(c.languageButton);
    query->setEnabled(c.query);
    searchButton->setEnabled(c.searchButton);
    radius->setEnabled(c.radius);
    endpoint->setEnabled(c.endpoint);
    endpointField->setEnabled(c.endpointField);
    endpointField->setReadOnly(!c.endpointFieldEditable);
    table->setEnabled(c.table);
    stationTable->setEnabled(c.stationTable);
    routeEndpointField->setEnabled(c.routeEndpointField);
    routeMapCheckbox->setEnabled(c.routeMapCheckbox);
    for (QAbstractButton* segment : travel->buttons()) segment->setEnabled(c.travel);
    addStationButton->setEnabled(c.addStationButton);
    removeStationButton->setEnabled(c.removeStationButton);
    moveStationUpButton->setEnabled(c.moveStationUpButton);
    moveStationDownButton->setEnabled(c.moveStationDownButton);
    stationHint->setText(oneLine(c.stationHint));
    downloadButton->setEnabled(c.downloadButton);
    downloadButton->setText(qt(c.downloadTitle));
    cancelButton->setHidden(c.cancelHidden);
    finderButton->setHidden(c.finderHidden);
    if (c.spinnerAnimating)
        spinner->startAnimation();
    else
        spinner->stopAnimation();
}

void SearchWindow::reloadResults() {
    // The flag stays set across reload and clearSelection, since both can emit selectionChanged.
    // It is cleared only afterwards.
    reloading_ = true;
    results_->reload();
    table->clearSelection();
    reloading_ = false;
}

void SearchWindow::reloadStations() {
    reloading_ = true;
    stations_->reload();
    stationTable->clearSelection();
    // The app's selectedStation is restored after the reload. The bounds check skips it when the
    // row no longer exists: with 3 rows and a selectedStation of 3, nothing is selected.
    const int row = app_->controls.selectedStation;
    if (row >= 0 && row < stations_->rowCount({})) {
        const QModelIndex index = stations_->index(row);
        stationTable->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        // NoUpdate moves the current index without changing the selection that was just made.
        stationTable->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        stationTable->scrollTo(index);
    }
    reloading_ = false;
}

void SearchWindow::tableViewSelectionDidChange(bool stationList) {
    if (reloading_) return;
    readControls();
    app_->selectionChanged(stationList);
}

void SearchWindow::showPlaceholder(bool shown) {
    placeholder->setVisible(shown);
}

void SearchWindow::setPlaceholderText(const std::string& text) {
    placeholder->setText(qt(text));
}

void SearchWindow::setHint(const std::string& text) {
    hint->setText(oneLine(text));
}

void SearchWindow::showFailureAlert(const std::string& message, const std::string& informative) {
    auto* alert =
        new QMessageBox(QMessageBox::Warning, qt(message), qt(message), QMessageBox::Ok, this);
    alert->setObjectName("failureAlert");
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(qt(informative));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    // The informative text is the importer's own words; never read it as markup.
    for (QLabel* label : alert->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    alert->open();
}

void SearchWindow::replyToTermination(bool terminate) {
    if (terminate) {
        quitApplication();
        return;
    }
    // A refused termination clears quitting_ and shows the window that requestQuit had hidden, so
    // a later quit request works again.
    quitting_ = false;
    show();
}

void SearchWindow::post(std::function<void()> task) {
    // A queued call runs the task later on the thread the window lives in. If the window is
    // destroyed first, Qt drops the call.
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void SearchWindow::requestQuit() {
    // A second request while a stop is pending does nothing, including a second close of the
    // hidden window.
    if (quitting_) return;
    if (app_->applicationShouldTerminate() == qlsearch::QLImportApp::TerminateReply::Now) {
        quitting_ = true;
        quitApplication();
        return;
    }
    // The job is asked to stop; the process stays until its completion answers.
    quitting_ = true;
    hide();
}

void SearchWindow::closeEvent(QCloseEvent* event) {
    // The close is ignored so the window is not torn down directly. Whether and when to quit is
    // decided by requestQuit.
    event->ignore();
    requestQuit();
}

void SearchWindow::showInFinder() {
    // Both a finished directory and a revealer are required. A missing filename is passed as an
    // empty string.
    if (!app_->completedDirectory || !revealer_) return;
    revealer_->reveal(*app_->completedDirectory, app_->completedFilename.value_or(""));
}

void SearchWindow::chooseLanguage() {
    // The language cannot be changed while a search or an import is running.
    if (app_->searching || app_->importing) return;
    QDialog dialog(this);
    dialog.setObjectName("languageDialog");
    dialog.setWindowTitle(qt(QLLocal("Sprache wählen")));
    auto* layout = new QVBoxLayout(&dialog);
    QLabel* message = QLLabel(QLLocal("Sprache wählen"), 14, labelColour());
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);
    layout->addWidget(QLLabel(QLLocal("Die Sprache wird nur auf diesem Gerät gespeichert."), 12,
                              secondaryLabelColour()));
    auto* choice = new QComboBox;
    choice->setObjectName("languageChoice");
    choice->setFixedSize(300, 28);
    choice->addItem(qt(QLLocal("Automatisch (Systemsprache)")));
    for (const char* name : qlui::languageNames) choice->addItem(QString::fromUtf8(name));
    layout->addWidget(choice);

    const char* homeVariable = std::getenv("HOME");
    // With HOME unset, an empty home path is passed on.
    const std::string home = homeVariable ? homeVariable : "";
    std::string stored = qlui::readLanguage(1, home);
    // With no stored choice, the preselection falls back to the current language.
    if (stored.empty()) stored = qlui::currentLanguage(1);
    for (size_t i = 0; i < qlui::languageCount; ++i)
        if (stored == qlui::languageCodes[i]) choice->setCurrentIndex(static_cast<int>(i) + 1);

    auto* buttons = new QDialogButtonBox;
    QPushButton* apply =
        buttons->addButton(qt(QLLocal("Übernehmen")), QDialogButtonBox::AcceptRole);
    apply->setObjectName("apply");
    buttons->addButton(qt(QLLocal("Abbrechen")), QDialogButtonBox::RejectRole);
    apply->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Cancelling the dialog leaves the stored language unchanged.
    if (dialog.exec() != QDialog::Accepted) return;

    const std::string code = qlui::languageForIndex(choice->currentIndex());
    // A failed save is reported in the status line in red, and no confirmation is shown.
    if (!qlui::saveLanguage(1, code, home)) {
        setStatus(QLLocal("Die Sprache konnte nicht lokal gespeichert werden."), true);
        return;
    }
    // The confirmation speaks the new language; the open window keeps its own.
    QMessageBox confirmation(
        QMessageBox::Information, qt(qlui::translate("Sprache gespeichert", code)),
        qt(qlui::translate("Sprache gespeichert", code)), QMessageBox::NoButton, this);
    confirmation.setObjectName("languageConfirmation");
    confirmation.setTextFormat(Qt::PlainText);
    confirmation.setInformativeText(qt(qlui::translate(
        "Die neue Sprache ist gespeichert. Dieses Suchfenster wird beim nächsten Öffnen "
        "aktualisiert. Bitte DaVinci Resolve neu starten.",
        code)));
    confirmation.addButton("OK", QMessageBox::AcceptRole);
    confirmation.exec();
}

}  // namespace qlwindow
