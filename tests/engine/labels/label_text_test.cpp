/*
 * Table-driven checks of ql3d::labelTexts, which turns one text and a list of station names into
 * one title and subtitle pair per station. "|" separates the pieces for successive stations, and a
 * slash with a space before it splits a piece into title and subtitle at its first occurrence.
 * Whitespace is trimmed, and a station that has no piece or has an empty title keeps its own name.
 */
#include "ql3d/labels/label_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LabelTextCase {
    const char* name;
    std::vector<std::string> stations;
    std::string text;
    std::vector<ql3d::LabelText> expected;
};

class LabelTextsTest : public testing::TestWithParam<LabelTextCase> {};

TEST_P(LabelTextsTest, SplitsPiecesPerStation) {
    const LabelTextCase& c = GetParam();
    const std::vector<ql3d::LabelText> got = ql3d::labelTexts(c.stations, c.text);
    // There is one result per station: surplus pieces are dropped, missing ones are filled with
    // names, and no stations give an empty result.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].title, c.expected[i].title) << "station " << i;
        EXPECT_EQ(got[i].subtitle, c.expected[i].subtitle) << "station " << i;
    }
}

// In three_pieces, the empty piece after the last "|" gives station C its name, and "Mittagspause
// / 12:30" splits at the slash.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelTextsTest,
    testing::Values(LabelTextCase{"empty_text_gives_names", {"A", "B"}, "", {{"A", ""}, {"B", ""}}},
                    LabelTextCase{"three_pieces",
                                  {"A", "B", "C"},
                                  "Los geht's | Mittagspause / 12:30 |",
                                  {{"Los geht's", ""}, {"Mittagspause", "12:30"}, {"C", ""}}},
                    LabelTextCase{
                        "slash_without_spaces_stays_title", {"A"}, "12/30", {{"12/30", ""}}},
                    LabelTextCase{"empty_title_takes_name", {"A"}, " / 12:30", {{"A", "12:30"}}},
                    LabelTextCase{"trailing_separator", {"A"}, "x /", {{"x", ""}}},
                    LabelTextCase{"first_separator_only", {"A"}, "x / y / z", {{"x", "y / z"}}},
                    LabelTextCase{"surplus_pieces_ignored", {"A"}, "one|two|three", {{"one", ""}}},
                    LabelTextCase{"fewer_pieces_than_stations",
                                  {"A", "B", "C"},
                                  "\t one \r\n",
                                  {{"one", ""}, {"B", ""}, {"C", ""}}},
                    LabelTextCase{"no_stations", {}, "x|y", {}}),
    [](const testing::TestParamInfo<LabelTextCase>& info) { return std::string(info.param.name); });

}  // namespace
