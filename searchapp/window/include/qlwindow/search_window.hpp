#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "qlsearch/import_app.hpp"
#include "qlsearch/main_queue.hpp"
#include "qlwindow/folder_revealer.hpp"
#include "qlwindow/spinner.hpp"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace qlwindow {

class PlaceListModel;

// The one window of the search app. It holds no logic of its own: actions go to the app,
// which reaches back through the view and main-queue interfaces.
class SearchWindow final : public QMainWindow, public qlsearch::View, public qlsearch::MainQueue {
  public:
    SearchWindow(qlsearch::Settings settings, bool routeMode,
                 std::unique_ptr<FolderRevealer> revealer);
    ~SearchWindow() override;

    qlsearch::QLImportApp& app() { return *app_; }

    // Menu and window actions.
    void modeChanged();
    void endpointChanged();
    void routeMapChanged();
    void updateCredits();
    void chooseLanguage();
    void showInFinder();
    // The quit request of the menu and of closing the window.
    void requestQuit();

    // qlsearch::View
    void setStatus(const std::string& message, bool error) override;
    void updateControls() override;
    void reloadResults() override;
    void reloadStations() override;
    void showPlaceholder(bool shown) override;
    void setPlaceholderText(const std::string& text) override;
    void setHint(const std::string& text) override;
    void showFailureAlert(const std::string& message, const std::string& informative) override;
    void replyToTermination(bool terminate) override;

    // Ends the event loop once a quit is decided; tests watch it here.
    std::function<void()> quitApplication;

    // qlsearch::MainQueue: queued to the window's thread.
    void post(std::function<void()> task) override;

    // The controls, named as the app's texts name them; tests reach them here.
    QLabel* subtitle = nullptr;
    QButtonGroup* mode = nullptr;
    QLineEdit* query = nullptr;
    QPushButton* searchButton = nullptr;
    QLabel* hint = nullptr;
    QListView* table = nullptr;
    QLabel* placeholder = nullptr;
    QWidget* routePane = nullptr;
    QLabel* stationHint = nullptr;
    QPushButton* addStationButton = nullptr;
    QListView* stationTable = nullptr;
    QPushButton* removeStationButton = nullptr;
    QPushButton* moveStationUpButton = nullptr;
    QPushButton* moveStationDownButton = nullptr;
    QWidget* mapOptions = nullptr;
    QComboBox* radius = nullptr;
    QComboBox* endpoint = nullptr;
    QLineEdit* endpointField = nullptr;
    QWidget* routeOptions = nullptr;
    QButtonGroup* travel = nullptr;
    QCheckBox* routeMapCheckbox = nullptr;
    QLineEdit* routeEndpointField = nullptr;
    QLabel* status = nullptr;
    Spinner* spinner = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* languageButton = nullptr;
    QPushButton* finderButton = nullptr;
    QPushButton* downloadButton = nullptr;
    QLabel* credit = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void makeMenu();
    void makeWindow(bool routeMode);
    void tableViewSelectionDidChange(bool stationList);
    void readControls();

    std::shared_ptr<qlsearch::QLImportApp> app_;
    std::unique_ptr<FolderRevealer> revealer_;
    PlaceListModel* results_ = nullptr;
    PlaceListModel* stations_ = nullptr;
    bool reloading_ = false;  // selection changes made by a reload are not the user's
    bool quitting_ = false;
};

}  // namespace qlwindow
