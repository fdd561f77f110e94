/*
 * Builds the main search window: a menu bar and a vertical stack of header, mode segments, search
 * row, result and station lists, map options, route options, status line, action buttons and
 * credits. The constructor creates the QLImportApp, passing the window itself twice, before any
 * widget is made, because the list models wrap *app_ and the route field takes its first text from
 * app_->controls. Nearly every control handler runs readControls before its one app call, so the
 * app acts on the values shown on screen; the cancel, language and folder buttons skip that step.
 * The initial mode, endpoint field and control states are set only at the end of makeWindow, once
 * every widget exists.
 */
#include "qlwindow/search_window.hpp"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

#include "place_list.hpp"
#include "qlsearch/local.hpp"
#include "widgets.hpp"

namespace qlwindow {

using qlsearch::QLLocal;

namespace {

// Passes a literal title through QLLocal and converts the result with qt, so each German text in
// this file is written once, as its source string.
QString local(const char* text) {
    return qt(QLLocal(text));
}

// A single-line field whose font is set in pixels and whose height is fixed. For example,
// textField(15, 34) gives the search field a 15 px font in a row 34 px high.
QLineEdit* textField(int size, int height) {
    auto* field = new QLineEdit;
    QFont font = field->font();
    font.setPixelSize(size);
    field->setFont(font);
    field->setFixedHeight(height);
    return field;
}

// The selected segment in the system blue, as a segmented control shows it.
const char* const kSegmentStyle =
    "QPushButton { background: #3e3e42; color: #ebebf0; border: 1px solid #2a2a2d;"
    " padding: 0 14px; }"
    "QPushButton:checked { background: #0a84ff; color: white; }"
    "QPushButton:disabled { color: rgba(235,235,245,90); background: #303034; }"
    "QPushButton:checked:disabled { background: #2c4a6e; }";

// Exclusive checkable buttons in one row, the first checked.
QButtonGroup* segments(QWidget* owner, QHBoxLayout* row, std::initializer_list<const char*> titles,
                       int height) {
    auto* group = new QButtonGroup(owner);
    group->setExclusive(true);
    int id = 0;
    for (const char* title : titles) {
        auto* segment = new QPushButton(local(title));
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setFixedHeight(height);
        segment->setStyleSheet(kSegmentStyle);
        group->addButton(segment, id++);
        row->addWidget(segment);
    }
    group->button(0)->setChecked(true);
    return group;
}

// Wraps a layout in a widget with no margins, so a whole row can be shown, hidden or given a fixed
// height as one unit. modeChanged relies on this for routePane, routeOptions and mapOptions.
QWidget* rowOf(QBoxLayout* layout) {
    auto* widget = new QWidget;
    layout->setContentsMargins(0, 0, 0, 0);
    widget->setLayout(layout);
    return widget;
}

}  // namespace

// quitApplication is held as a callable, so requestQuit and replyToTermination end the process
// through one place.
SearchWindow::SearchWindow(qlsearch::Settings settings, bool routeMode,
                           std::unique_ptr<FolderRevealer> revealer)
    : quitApplication([] { QApplication::quit(); }), revealer_(std::move(revealer)) {
    // This must come before makeWindow, since the models, the route field and the initial endpoint
    // text all read from *app_.
    app_ = qlsearch::QLImportApp::create(std::move(settings), *this, *this);
    makeMenu();
    makeWindow(routeMode);
}

SearchWindow::~SearchWindow() {
    // The app's workers post to this window; they end before any widget goes.
    app_.reset();
}

// Quitting from the menu goes through requestQuit, like closing the window, so a running job is
// asked to stop before the process ends.
void SearchWindow::makeMenu() {
    QMenuBar* bar = menuBar();
    QMenu* application = bar->addMenu("Quorlam");
    QAction* quit = application->addAction(local("Quorlam beenden"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // ApplicationShortcut lets Ctrl+Q act while another window of the application, such as an open
    // dialog, has focus.
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, [this] { requestQuit(); });

    QMenu* edit = bar->addMenu(local("Bearbeiten"));
    const struct {
        const char* title;
        const char* slot;
        QKeySequence key;
    } edits[] = {{"Ausschneiden", "cut", QKeySequence(Qt::CTRL | Qt::Key_X)},
                 {"Kopieren", "copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
                 {"Einfügen", "paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
                 {"Alles auswählen", "selectAll", QKeySequence(Qt::CTRL | Qt::Key_A)}};
    for (const auto& item : edits) {
        QAction* action = edit->addAction(local(item.title));
        action->setShortcut(item.key);
        const char* slot = item.slot;
        // The edit commands go to whichever field has the focus.
        connect(action, &QAction::triggered, this, [slot] {
            QWidget* focus = QApplication::focusWidget();
            // The command runs only if the focused widget has a slot of that name taking no
            // arguments. A line edit has cut(), copy(), paste() and selectAll(). A focused widget
            // without such a slot, such as a push button, ignores the command.
            if (focus && focus->metaObject()->indexOfSlot(QByteArray(slot) + "()") >= 0)
                QMetaObject::invokeMethod(focus, slot);
        });
    }

    QMenu* window = bar->addMenu(local("Fenster"));
    QAction* close = window->addAction(local("Schließen"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // close() raises closeEvent, which ignores the event and calls requestQuit, so this entry
    // behaves like Ctrl+Q.
    connect(close, &QAction::triggered, this, [this] { this->close(); });
    QAction* minimise = window->addAction(local("Im Dock ablegen"));
    minimise->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(minimise, &QAction::triggered, this, [this] { showMinimized(); });
    QAction* zoom = window->addAction(local("Zoomen"));
    connect(zoom, &QAction::triggered, this,
            [this] { isMaximized() ? showNormal() : showMaximized(); });
}

void SearchWindow::makeWindow(bool routeMode) {
    setWindowTitle(local("Quorlam 3D · Orte und Routen"));
    resize(820, 760);
    setMinimumSize(780, 730);

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(22, 16, 22, 18);
    stack->setSpacing(10);
    setCentralWidget(content);

    // 1. Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    auto* icon = new QLabel;
    icon->setPixmap(buildingIcon(systemBlue(), 34).pixmap(34, 34));
    icon->setFixedSize(34, 34);
    icon->setAccessibleName("Quorlam 3D");
    header->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel* title = QLLabel("Quorlam 3D", 26, labelColour());
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    titles->addWidget(title);
    subtitle = QLLabel("", 13, secondaryLabelColour());
    subtitle->setWordWrap(false);
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    stack->addLayout(header);

    // 2. Mode.
    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(0);
    mode = segments(this, modeRow, {"Ortskarte", "Route"}, 30);
    // Checking segment 1 here unchecks segment 0, which segments() had checked, because the group
    // is exclusive. A true routeMode therefore starts on the second title.
    mode->button(routeMode ? 1 : 0)->setChecked(true);
    modeRow->addStretch(1);
    stack->addLayout(modeRow);
    // idClicked fires only on clicks, not on the setChecked call above, so the initial mode is
    // applied by the explicit modeChanged call at the end.
    connect(mode, &QButtonGroup::idClicked, this, [this](int) { modeChanged(); });

    // 3. Search row.
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(10);
    query = textField(15, 34);
    query->setPlaceholderText(local("Stadt, Ort oder Adresse weltweit"));
    query->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    searchButton = button(QLLocal("Suchen"));
    searchButton->setIcon(magnifyingGlassIcon(labelColour(), 16));
    searchButton->setFixedWidth(108);
    searchRow->addWidget(query);
    searchRow->addWidget(searchButton);
    stack->addLayout(searchRow);
    // Return in the field and the button share one handler, so both search with the same freshly
    // read controls.
    auto search = [this] {
        readControls();
        app_->search();
    };
    connect(query, &QLineEdit::returnPressed, this, search);
    connect(searchButton, &QPushButton::clicked, this, search);
    // textEdited fires only for typing, not for setText, so the app is told only about text the
    // user changed.
    connect(query, &QLineEdit::textEdited, this, [this] {
        readControls();
        app_->controlTextDidChange();
    });

    // 4. Hint.
    hint = QLLabel(QLLocal("Suchergebnisse · wähle einen Ort aus"), 12, secondaryLabelColour());
    stack->addWidget(hint);

    // 5. Lists row.
    auto* lists = new QHBoxLayout;
    lists->setSpacing(10);
    // One delegate, owned by the window, draws the cells of both lists.
    auto* delegate = new PlaceCellDelegate(this);
    table = scrollForTable(placeTable("place"));
    // The bool tells the two models apart: false for search results, true for stations. It matches
    // the flag that tableViewSelectionDidChange passes on.
    results_ = new PlaceListModel(*app_, false, this);
    table->setModel(results_);
    table->setItemDelegate(delegate);
    auto* resultsCell = new QGridLayout;
    resultsCell->setContentsMargins(0, 0, 0, 0);
    resultsCell->addWidget(table, 0, 0);
    placeholder =
        QLLabel(QLLocal("Ergebnisse erscheinen nach der Suche"), 13, tertiaryLabelColour());
    placeholder->setAlignment(Qt::AlignCenter);
    // The placeholder lies over the list in the same grid cell. Letting mouse events pass through
    // it means clicks still reach the list underneath.
    placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder->setContentsMargins(12, 0, 12, 0);
    resultsCell->addWidget(placeholder, 0, 0, Qt::AlignCenter);
    lists->addLayout(resultsCell, 1);

    auto* pane = new QVBoxLayout;
    pane->setSpacing(6);
    auto* paneTop = new QHBoxLayout;
    paneTop->setSpacing(6);
    // The initial text is only shown until updateControls replaces it with the app's stationHint.
    stationHint = QLLabel(QLLocal("Stationen · 0 / 32"), 12, secondaryLabelColour());
    addStationButton = button(QLLocal("Als Station hinzufügen"));
    paneTop->addWidget(stationHint);
    paneTop->addStretch(1);
    paneTop->addWidget(addStationButton);
    pane->addLayout(paneTop);
    stationTable = scrollForTable(placeTable("station"));
    stations_ = new PlaceListModel(*app_, true, this);
    stationTable->setModel(stations_);
    stationTable->setItemDelegate(delegate);
    stationTable->setMinimumHeight(172);
    pane->addWidget(stationTable, 1);
    auto* paneBottom = new QHBoxLayout;
    paneBottom->setSpacing(6);
    removeStationButton = button(QLLocal("Entfernen"));
    moveStationUpButton = button(QLLocal("Hoch"));
    moveStationDownButton = button(QLLocal("Runter"));
    paneBottom->addWidget(removeStationButton);
    paneBottom->addWidget(moveStationUpButton);
    paneBottom->addWidget(moveStationDownButton);
    paneBottom->addStretch(1);
    pane->addLayout(paneBottom);
    routePane = rowOf(pane);
    lists->addWidget(routePane, 1);
    auto* listsRow = rowOf(lists);
    // The fixed height keeps the rows below still when modeChanged hides or shows the station
    // pane.
    listsRow->setFixedHeight(250);
    stack->addWidget(listsRow);
    // Both handlers return early while reloading_ is set, so a selection cleared by a reload is
    // not reported to the app.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(false); });
    connect(stationTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(true); });
    connect(addStationButton, &QPushButton::clicked, this, [this] {
        readControls();
        app_->addStation();
    });
    connect(removeStationButton, &QPushButton::clicked, this, [this] {
        readControls();
        app_->removeStation();
    });
    connect(moveStationUpButton, &QPushButton::clicked, this, [this] {
        readControls();
        // Moves are relative steps: -1 for Up and +1 for Down, applied to the selected station.
        app_->moveStation(-1);
    });
    connect(moveStationDownButton, &QPushButton::clicked, this, [this] {
        readControls();
        app_->moveStation(1);
    });

    // 6. Map options.
    auto* options = new QHBoxLayout;
    options->setSpacing(10);
    options->addWidget(QLLabel(QLLocal("Umkreis"), 12, secondaryLabelColour()));
    radius = new QComboBox;
    // The app receives the index, not the text. Index 1, the second entry, is the default.
    for (const char* item : {"400 m", "800 m", "1,2 km", "2 km"}) radius->addItem(local(item));
    radius->setCurrentIndex(1);
    radius->setFixedWidth(102);
    options->addWidget(radius);
    options->addStretch(1);
    options->addWidget(QLLabel(QLLocal("Datendienst"), 12, secondaryLabelColour()));
    endpoint = new QComboBox;
    // The four entries come from endpointTitle(0..3), so a combo index is the same number the app
    // uses for the endpoint.
    for (int item = 0; item < 4; ++item) endpoint->addItem(local(qlsearch::endpointTitle(item)));
    endpoint->setFixedWidth(218);
    options->addWidget(endpoint);
    mapOptions = rowOf(options);
    stack->addWidget(mapOptions);
    // activated fires only on a user choice. The first fill of the field is done by the direct
    // endpointChanged call below.
    connect(endpoint, &QComboBox::activated, this, [this](int) { endpointChanged(); });

    // 7. Data-service address.
    endpointField = textField(11, 24);
    endpointField->setPlaceholderText("https://overpass.example.org/api/interpreter");
    stack->addWidget(endpointField);
    // This fills the field for the initial index 0 and sets whether it is read-only. It has to
    // follow the creation of endpointField.
    endpointChanged();

    // 8. Route options.
    auto* routeStack = new QVBoxLayout;
    routeStack->setSpacing(4);
    auto* travelRow = new QHBoxLayout;
    travelRow->setSpacing(10);
    travelRow->addWidget(QLLabel("Reiseart", 11, secondaryLabelColour()));
    auto* travelSegments = new QHBoxLayout;
    travelSegments->setSpacing(0);
    // Ids 0, 1 and 2 follow the title order, and readControls stores checkedId() as the travel
    // value.
    travel = segments(this, travelSegments, {"Auto", "Zug", "Flug"}, 24);
    for (QAbstractButton* segment : travel->buttons())
        segment->setToolTip(local(
            "Auto: Straßenroute über den Routingdienst. Zug: entlang echter Gleise aus "
            "OpenStreetMap. Flug: Bogen in der Höhe zwischen den Stationen. Gebäude und Gelände "
            "kommen immer mit."));
    travelRow->addLayout(travelSegments);
    QLabel* routingLabel = QLLabel(QLLocal("Routingdienst · eigene HTTPS-Adresse optional"), 11,
                                   secondaryLabelColour());
    // The label gives way before the check box does.
    routingLabel->setWordWrap(false);
    // An Ignored horizontal policy with stretch 1 lets the label take the leftover width and
    // shrink below its text, while the check box keeps its own size.
    routingLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    travelRow->addWidget(routingLabel, 1);
    routeMapCheckbox = new QCheckBox(local("3D-Paket: Gebäude, Straßen, Gelände"));
    routeMapCheckbox->setChecked(true);
    // The check box starts checked and disabled. updateControls may enable it through the
    // routeMapCheckbox state.
    routeMapCheckbox->setEnabled(false);
    routeMapCheckbox->setToolTip(local(
        "Quorlam 3D lädt zu jeder Route Gebäude und Straßen entlang der ganzen Strecke sowie das "
        "Gelände. Benötigt Internet; danach rendert das Paket offline."));
    travelRow->addWidget(routeMapCheckbox);
    routeStack->addLayout(travelRow);
    routeEndpointField = textField(11, 26);
    routeEndpointField->setToolTip(
        local("Optional: eigener kompatibler HTTPS-Routingdienst ohne Zugangsdaten. Die "
              "Standardadresse verwendet öffentliche OSM-Daten."));
    // The field starts from the app's stored value. From then on readControls copies the field
    // back into the app before each action.
    routeEndpointField->setText(qt(app_->controls.routeEndpointField));
    routeStack->addWidget(routeEndpointField);
    routeOptions = rowOf(routeStack);
    stack->addWidget(routeOptions);
    connect(travel, &QButtonGroup::idClicked, this, [this](int) { routeMapChanged(); });
    connect(routeMapCheckbox, &QCheckBox::clicked, this, [this] { routeMapChanged(); });

    // 9. Status.
    status =
        QLLabel(QLLocal("Gib einen Ort ein und starte die Suche."), 12, secondaryLabelColour());
    status->setMinimumHeight(48);
    // The status label may grow to three lines plus 4 px. With a 15 px line spacing that is 49 px,
    // just above the 48 px minimum.
    status->setMaximumHeight(QFontMetrics(status->font()).lineSpacing() * 3 + 4);
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack->addWidget(status);

    // 10. Buttons.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    spinner = new Spinner;
    cancelButton = button(QLLocal("Abbrechen"));
    // Cancel and the folder button stay hidden until updateControls reports cancelHidden or
    // finderHidden as false.
    cancelButton->setVisible(false);
    languageButton = button(QLLocal("Sprache"));
    languageButton->setToolTip(local("Sprache auswählen und lokal speichern"));
    finderButton = button(QLLocal("Ordner zeigen"));
    finderButton->setVisible(false);
    downloadButton = button(QLLocal("Ortsdaten laden"));
    downloadButton->setStyleSheet(
        "QPushButton { background: #0a84ff; color: white; border: none; border-radius: 5px;"
        " padding: 0 14px; }"
        "QPushButton:pressed { background: #0060df; }"
        "QPushButton:disabled { background: #2c4a6e; color: rgba(255,255,255,110); }");
    buttons->addWidget(spinner);
    buttons->addWidget(cancelButton);
    buttons->addWidget(languageButton);
    buttons->addStretch(1);
    buttons->addWidget(finderButton);
    buttons->addWidget(downloadButton);
    stack->addLayout(buttons);
    // Cancel calls the app directly, without readControls.
    connect(cancelButton, &QPushButton::clicked, this, [this] { app_->cancel(); });
    connect(languageButton, &QPushButton::clicked, this, [this] { chooseLanguage(); });
    connect(finderButton, &QPushButton::clicked, this, [this] { showInFinder(); });
    connect(downloadButton, &QPushButton::clicked, this, [this] {
        readControls();
        app_->download();
    });

    // 11. Credits.
    credit = QLLabel("", 11, tertiaryLabelColour());
    credit->setMaximumHeight(QFontMetrics(credit->font()).lineSpacing() * 3 + 4);
    stack->addWidget(credit);
    stack->addStretch(1);

    // rect() is already 820 by 760 from resize, so the window's centre is placed on the centre of
    // the primary screen's free area.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // This applies the initial mode: which rows are visible, the subtitle, the credits, the status
    // text and every control state.
    modeChanged();
    query->setFocus();
}

}  // namespace qlwindow
