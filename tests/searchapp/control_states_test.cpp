/*
 * Tests controlStates, which turns the app's inputs into which controls are enabled or hidden and
 * which labels they show. idle builds a quiet baseline with selections inside both lists. The
 * other tests then set searching, importing, completed or the endpoint and check each control, in
 * both place and route mode. A parameterised table covers the station buttons, the download button
 * and the station label for selections at, inside and past the ends of the lists.
 */
#include "qlsearch/control_states.hpp"

#include <gtest/gtest.h>

#include "qlsearch/local.hpp"
#include "qlsearch/text.hpp"

namespace {

using qlsearch::ControlInputs;
using qlsearch::controlStates;
using qlsearch::QLLocal;

// The station label for a count, in the interface language of the test.
std::string hintFor(const char* count) {
    // The label is built through the same localisation and fill as the code under test, so the
    // expected text matches in any interface language.
    return qlsearch::fill(QLLocal("Stationen · %lu / 32"), {count});
}

// Result 1 of 3 and station 1 of 3 lie inside their lists and away from both ends, so every
// selection-dependent button can be enabled.
ControlInputs idle(bool route) {
    ControlInputs state;
    state.routeMode = route;
    state.resultCount = 3;
    state.selectedResult = 1;
    state.stationCount = 3;
    state.selectedStation = 1;
    return state;
}

TEST(ControlStates, IdleEnablesEveryInputButTheCheckBox) {
    for (bool route : {false, true}) {
        const auto c = controlStates(idle(route));
        EXPECT_TRUE(c.mode && c.languageButton && c.query && c.searchButton && c.radius &&
                    c.endpoint && c.endpointField && c.table && c.stationTable &&
                    c.routeEndpointField && c.travel && c.addStationButton &&
                    c.removeStationButton && c.moveStationUpButton && c.moveStationDownButton &&
                    c.downloadButton);
        EXPECT_FALSE(c.routeMapCheckbox);
        EXPECT_FALSE(c.endpointFieldEditable);
        EXPECT_TRUE(c.cancelHidden);
        EXPECT_TRUE(c.finderHidden);
        EXPECT_FALSE(c.spinnerAnimating);
        // While idle, the download title depends only on the mode.
        EXPECT_EQ(c.downloadTitle, route ? QLLocal("Route berechnen") : QLLocal("Ortsdaten laden"));
        EXPECT_EQ(c.stationHint, hintFor("3"));
    }
}

// A search keeps the text field and the lists usable; the buttons that start work wait.
TEST(ControlStates, SearchKeepsTheQueryEditable) {
    for (bool route : {false, true}) {
        auto state = idle(route);
        state.searching = true;
        const auto c = controlStates(state);
        // Station 1 is not first, so moving up stays possible during a search.
        EXPECT_TRUE(c.query && c.table && c.stationTable && c.removeStationButton &&
                    c.moveStationUpButton && c.radius && c.travel);
        EXPECT_FALSE(c.searchButton || c.downloadButton || c.mode || c.languageButton ||
                     c.addStationButton);
        EXPECT_FALSE(c.cancelHidden);
        EXPECT_TRUE(c.spinnerAnimating);
        EXPECT_EQ(c.downloadTitle, route ? QLLocal("Route berechnen") : QLLocal("Ortsdaten laden"));
    }
}

TEST(ControlStates, JobDisablesEveryInputButCancel) {
    for (bool route : {false, true}) {
        auto state = idle(route);
        state.importing = true;
        // Endpoint 3 would make the field editable on its own, as the test near the end shows; the
        // job must still lock it.
        state.endpoint = 3;
        const auto c = controlStates(state);
        EXPECT_FALSE(c.mode || c.languageButton || c.query || c.searchButton || c.radius ||
                     c.endpoint || c.endpointField || c.endpointFieldEditable || c.table ||
                     c.stationTable || c.routeEndpointField || c.travel || c.addStationButton ||
                     c.removeStationButton || c.moveStationUpButton || c.moveStationDownButton ||
                     c.downloadButton);
        EXPECT_FALSE(c.cancelHidden);
        EXPECT_TRUE(c.finderHidden);
        EXPECT_TRUE(c.spinnerAnimating);
        EXPECT_EQ(c.downloadTitle, route ? QLLocal("Berechnet …") : QLLocal("Lädt …"));
    }
}

// One table row: the inputs and the expected state of each station button, the download button,
// and the count shown in the label.
struct Case {
    const char* name;
    ControlInputs state;
    bool add, remove, up, down, download;
    const char* stations;  // the count the label shows
};

// Only mode, selections and counts are set; every other input keeps its default.
ControlInputs with(bool route, int result, size_t results, int station, size_t stations) {
    ControlInputs state;
    state.routeMode = route;
    state.selectedResult = result;
    state.resultCount = results;
    state.selectedStation = station;
    state.stationCount = stations;
    return state;
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ControlStatesTable : public testing::TestWithParam<Case> {};

// Each row's expected buttons and label are checked against controlStates for that row's inputs.
TEST_P(ControlStatesTable, ButtonsFollowTheSelections) {
    const Case& c = GetParam();
    const auto s = controlStates(c.state);
    EXPECT_EQ(s.addStationButton, c.add);
    EXPECT_EQ(s.removeStationButton, c.remove);
    EXPECT_EQ(s.moveStationUpButton, c.up);
    EXPECT_EQ(s.moveStationDownButton, c.down);
    EXPECT_EQ(s.downloadButton, c.download);
    EXPECT_EQ(s.stationHint, hintFor(c.stations));
}

// As the rows show: adding needs a selected result in range and, in route mode, fewer than 32
// stations. Remove needs a selected station in range, up needs one after the first, and down one
// before the last. In route mode, download needs at least two stations; in place mode it needs a
// selected result. A selection of −1 or one at the list's length selects nothing, and the label
// shows the station count even in place mode.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlStatesTable,
    testing::Values(
        Case{"ThirtyTwoStationsBlockAdding", with(true, 0, 2, 31, 32), false, true, true, false,
             true, "32"},
        Case{"ThirtyFirstStationCanBeAdded", with(true, 0, 2, 0, 31), true, true, false, true, true,
             "31"},
        Case{"OneStationIsNoRoute", with(true, 0, 1, 0, 1), true, true, false, false, false, "1"},
        Case{"TwoStationsMakeARoute", with(true, -1, 0, 1, 2), false, true, true, false, true, "2"},
        Case{"SelectionPastTheListsSelectsNothing", with(true, 2, 2, 2, 2), false, false, false,
             false, true, "2"},
        Case{"PlaceModeNeedsAHit", with(false, -1, 4, -1, 5), false, false, false, false, false,
             "5"},
        Case{"PlaceModeWithAHit", with(false, 3, 4, -1, 0), true, false, false, false, true, "0"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Among endpoint items 0 to 3, only item 3 makes the field editable.
TEST(ControlStates, OwnAddressMakesTheFieldEditable) {
    for (int item = 0; item < 4; ++item) {
        ControlInputs state;
        state.endpoint = item;
        EXPECT_EQ(controlStates(state).endpointFieldEditable, item == 3) << item;
    }
}

// Once a package is completed, the folder button is shown.
TEST(ControlStates, FinishedPackageShowsTheFolderButton) {
    ControlInputs state;
    state.completed = true;
    EXPECT_FALSE(controlStates(state).finderHidden);
}

}  // namespace
