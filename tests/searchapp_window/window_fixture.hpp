#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qltest/temp_dir.hpp"
#include "qlwindow/search_window.hpp"
#include "support/https/https_server.hpp"

namespace qlwindowtest {

// A geocoder reply with one point feature per name.
std::string photonReply(const std::vector<std::string>& names);

// Runs the event loop until the condition holds; false when the time ran out first.
bool pumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));

// A file manager that only records what it was asked to show.
class RecordingRevealer : public qlwindow::FolderRevealer {
  public:
    explicit RecordingRevealer(std::vector<std::string>* shown) : shown_(shown) {}
    void reveal(const std::filesystem::path& folder, const std::filesystem::path& file) override {
        shown_->push_back((folder / file).string());
    }

  private:
    std::vector<std::string>* shown_;
};

// A window in a temporary home, searching at a local HTTPS server and importing with the fake
// importer.
class WindowWorld {
  public:
    WindowWorld();
    std::unique_ptr<qlwindow::SearchWindow> makeWindow(bool routeMode);

    qltest::TempDir root{"search-window-test"};
    qltest::ScopedEnv home{"HOME", (root / "home").c_str()};
    qltest::ScopedEnv dataHome{"XDG_DATA_HOME", nullptr};
    std::vector<std::string> names{"Köln", "Köln-Deutz", "Kölner Dom"};
    qltest::HttpsServer server{[this](const std::string&) {
        return qltest::HttpsAnswer{200, photonReply(names)};
    }};
    std::vector<std::string> revealed;
    bool quitCalled = false;
};

// Types text into the search field and presses Return; true once the hits have arrived.
bool searchFor(qlwindow::SearchWindow& window, const QString& text);
// Selects a row of a list as a click would.
void selectRow(QListView* list, int row);
// Search, three stations and the route job started.
bool startRoute(qlwindow::SearchWindow& window);
// Search, three stations and a finished route job, as a user gets there.
bool finishedRoute(qlwindow::SearchWindow& window);

}  // namespace qlwindowtest
