/*
 * Tests the route station list of the import app: adding the selected search hit as a station,
 * removing and moving stations, numbering their titles, and the status shown when a hit is
 * selected. Each test gets a fresh app built on a RecordingView and a TestQueue, seeded with two
 * hits and with route mode on. Tests call the app's editing methods directly, then check the
 * station vector, the selected station index, and the statuses and reload counts the view
 * recorded. Remove and move cases run as one parameterised suite over the same three-station list.
 */
#include <gtest/gtest.h>

#include "qlsearch/control_states.hpp"
#include "qlsearch/import_app.hpp"
#include "qlsearch/local.hpp"
#include "test_queue.hpp"

namespace {

using qlsearch::QLLocal;
using qlsearch::Station;

// Builds a hit whose feature is a GeoJSON Point holding the coordinates unchecked, so callers can
// pass out-of-range, short or textual coordinates. The detail is the name plus " detail", so tests
// can tell the two fields apart.
qlsearch::Hit hit(const std::string& name, nlohmann::json coordinates) {
    qlsearch::Hit h;
    h.feature = {{"type", "Feature"},
                 {"geometry", {{"type", "Point"}, {"coordinates", std::move(coordinates)}}}};
    h.name = name;
    h.detail = name + " detail";
    return h;
}

class StationsTest : public testing::Test {
  protected:
    // Every test starts with two valid hits, so addStation has something to take once
    // selectedResult is set.
    StationsTest() {
        app_->results = {hit("Berlin", {13.4, 52.5}), hit("Köln", {6.96, 50.94})};
        app_->controls.routeMode = true;
    }

    // Appends stations with placeholder coordinates and sets the selection directly, without going
    // through addStation, so the view starts with no statuses and no reloads.
    void fill(const std::vector<std::string>& names, int selected) {
        for (const auto& name : names) app_->stations.push_back({name, "", 1.0, 2.0});
        app_->controls.selectedStation = selected;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (const Station& s : app_->stations) list.push_back(s.name);
        return list;
    }

    // view_ and queue_ are declared before app_, so they are already constructed when app_'s
    // initialiser passes them to create.
    qlsearchtest::RecordingView view_;
    qlsearchtest::TestQueue queue_;
    std::shared_ptr<qlsearch::QLImportApp> app_ =
        qlsearch::QLImportApp::create(qlsearch::Settings{}, view_, queue_);
};

// selectedResult 1 picks the second seeded hit, Köln. The station copies its name, detail and
// coordinates, longitude first as in GeoJSON order, and becomes the selected row. The first
// station gets the start message and later ones get the added message.
TEST_F(StationsTest, AddingTakesTheSelectedHitAndSelectsTheNewRow) {
    app_->controls.selectedResult = 1;
    app_->addStation();
    ASSERT_EQ(app_->stations.size(), 1u);
    EXPECT_EQ(app_->stations[0].name, "Köln");
    EXPECT_EQ(app_->stations[0].detail, "Köln detail");
    EXPECT_DOUBLE_EQ(app_->stations[0].lon, 6.96);
    EXPECT_DOUBLE_EQ(app_->stations[0].lat, 50.94);
    EXPECT_EQ(app_->controls.selectedStation, 0);
    EXPECT_EQ(view_.last().message,
              QLLocal("Start gesetzt. Suche jetzt dein Ziel und füge es als Station hinzu."));

    // The same place twice gives two equal stations.
    app_->addStation();
    EXPECT_EQ(names(), (std::vector<std::string>{"Köln", "Köln"}));
    EXPECT_EQ(app_->controls.selectedStation, 1);
    EXPECT_EQ(view_.last().message,
              QLLocal("Station hinzugefügt. Reihenfolge prüfen und Route berechnen."));
    EXPECT_FALSE(view_.last().error);
}

TEST_F(StationsTest, TheThirtySecondIsTheLast) {
    // 31 filled stations plus one added make 32, selected at index 31. A further add leaves both
    // the size and the number of statuses unchanged, so the limit is reached without a message.
    fill(std::vector<std::string>(31, "x"), 0);
    app_->controls.selectedResult = 0;
    app_->addStation();
    EXPECT_EQ(app_->stations.size(), 32u);
    EXPECT_EQ(app_->controls.selectedStation, 31);
    const size_t statuses = view_.statuses.size();
    app_->addStation();
    EXPECT_EQ(app_->stations.size(), 32u);
    EXPECT_EQ(view_.statuses.size(), statuses);
}

// Conditions that leave the list alone and say nothing.
TEST_F(StationsTest, AddingNeedsAValidSelectedHitAndAnIdleApp) {
    struct Case {
        const char* name;
        int selected;
        bool searching;
        bool importing;
        nlohmann::json coordinates;
    };
    const Case cases[] = {
        {"no selection", -1, false, false, {13.4, 52.5}},
        {"past the hits", 2, false, false, {13.4, 52.5}},
        {"searching", 0, true, false, {13.4, 52.5}},
        {"importing", 0, false, true, {13.4, 52.5}},
        {"latitude beyond the pole", 0, false, false, {13.4, 90.5}},
        {"longitude beyond the date line", 0, false, false, {180.5, 0.0}},
        {"one coordinate", 0, false, false, {13.4}},
        {"text coordinates", 0, false, false, {"13.4", "52.5"}},
    };
    // Every case sets all four inputs, so no state leaks between rows. Statuses are never cleared,
    // so a status from any row also fails every later row. 90.5 lies past the latitude range and
    // 180.5 past the longitude range.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_->results = {hit("A", c.coordinates)};
        app_->controls.selectedResult = c.selected;
        app_->searching = c.searching;
        app_->importing = c.importing;
        app_->addStation();
        EXPECT_TRUE(app_->stations.empty());
        EXPECT_TRUE(view_.statuses.empty());
    }
}

// One edit of the list A, B, C: the starting selection, the operation, the expected names and
// selection afterwards, and whether anything should change and be reported.
struct Edit {
    const char* name;
    int selected;
    int operation;  // 0 remove, else the move offset
    std::vector<std::string> after;
    int selectedAfter;
    bool changes;
};

// Lets gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const Edit& e, std::ostream* out) {
    *out << e.name;
}

class StationEdits : public StationsTest, public testing::WithParamInterface<Edit> {};

TEST_P(StationEdits, KeepOneStationSelected) {
    const Edit& e = GetParam();
    fill({"A", "B", "C"}, e.selected);
    if (e.operation == 0)
        app_->removeStation();
    else
        app_->moveStation(e.operation);
    EXPECT_EQ(names(), e.after);
    EXPECT_EQ(app_->controls.selectedStation, e.selectedAfter);
    // Unchanged edits must neither set a status nor reload the station table; real edits reload it
    // exactly once.
    if (!e.changes) {
        EXPECT_TRUE(view_.statuses.empty());
        EXPECT_EQ(view_.stationReloads, 0);
        return;
    }
    EXPECT_EQ(view_.stationReloads, 1);
    EXPECT_EQ(
        view_.last().message,
        e.operation == 0
            ? QLLocal("Station entfernt. Mindestens zwei Stationen bilden eine Route.")
            : QLLocal("Reihenfolge geändert. Die Route wird in dieser Reihenfolge berechnet."));
}

// Removing keeps the selection index unless the removed row was the last one, which moves it up
// from 2 to 1. A move follows the moved station, so index 0 moved by +1 ends at 1. Moving off
// either end, or moving from index 3 past the three rows, changes nothing. The lambda names each
// test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationEdits,
    testing::Values(Edit{"RemoveLast", 2, 0, {"A", "B"}, 1, true},
                    Edit{"RemoveFirst", 0, 0, {"B", "C"}, 0, true},
                    Edit{"RemoveMiddle", 1, 0, {"A", "C"}, 1, true},
                    Edit{"RemoveWithoutSelection", -1, 0, {"A", "B", "C"}, -1, false},
                    Edit{"MoveFirstDown", 0, 1, {"B", "A", "C"}, 1, true},
                    Edit{"MoveLastUp", 2, -1, {"A", "C", "B"}, 1, true},
                    Edit{"MoveFirstUp", 0, -1, {"A", "B", "C"}, 0, false},
                    Edit{"MoveLastDown", 2, 1, {"A", "B", "C"}, 2, false},
                    Edit{"MovePastTheList", 3, -1, {"A", "B", "C"}, 3, false}),
    [](const testing::TestParamInfo<Edit>& info) { return info.param.name; });

TEST_F(StationsTest, RemovingTheOnlyStationLeavesNoSelection) {
    // After removing the only station, index 0 no longer exists, so the selection falls to -1.
    fill({"A"}, 0);
    app_->removeStation();
    EXPECT_TRUE(app_->stations.empty());
    EXPECT_EQ(app_->controls.selectedStation, -1);
    EXPECT_EQ(view_.last().message,
              QLLocal("Station entfernt. Mindestens zwei Stationen bilden eine Route."));
}

// A search does not block editing the stations; a job does.
TEST_F(StationsTest, OnlyAJobBlocksEditing) {
    fill({"A", "B"}, 0);
    app_->searching = true;
    app_->moveStation(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "A"}));
    // searching is still true when importing is set, so the last two calls are blocked by
    // importing alone and the order stays B, A.
    app_->importing = true;
    app_->moveStation(-1);
    app_->removeStation();
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(StationsTest, TitlesNumberFromOne) {
    fill({"A", "B"}, 0);
    // stationTitle takes the zero-based index and shows it plus one before a middle dot and the
    // name. After the move, A sits at index 1 and is titled 2.
    EXPECT_EQ(qlsearch::stationTitle(0, app_->stations[0].name), "1 · A");
    app_->moveStation(1);
    EXPECT_EQ(qlsearch::stationTitle(1, app_->stations[1].name), "2 · A");
}

TEST_F(StationsTest, SelectingAHitSaysWhatComesNext) {
    struct Case {
        bool route;
        bool stationList;
        bool searching;
        int selected;
        const char* status;  // none: no new status
    };
    const Case cases[] = {
        {true, false, false, 0, "Treffer ausgewählt. Füge ihn deiner Route als Station hinzu."},
        {false, false, false, 0, "Ort ausgewählt. Umkreis festlegen und Ortsdaten laden."},
        {true, true, false, 0, nullptr},
        {true, false, true, 0, nullptr},
        {false, false, false, -1, nullptr},
    };
    // Route mode with a hit selected asks for the hit to be added as a station, and place mode
    // asks for a radius. Selection in the station list, a running search, or no selected hit gives
    // no status. updateControls runs once in every case. statuses is cleared per case because
    // last() reads its back.
    for (const Case& c : cases) {
        view_.statuses.clear();
        const int updates = view_.updates;
        app_->controls.routeMode = c.route;
        app_->controls.selectedResult = c.selected;
        app_->searching = c.searching;
        app_->selectionChanged(c.stationList);
        EXPECT_EQ(view_.updates, updates + 1);
        if (c.status == nullptr) {
            EXPECT_TRUE(view_.statuses.empty());
        } else {
            ASSERT_EQ(view_.statuses.size(), 1u);
            EXPECT_EQ(view_.last().message, QLLocal(c.status));
            EXPECT_FALSE(view_.last().error);
        }
    }
}

}  // namespace
