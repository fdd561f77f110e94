/*
 * Checks the parameter table returned by specs() and its helpers: its size, order and split into
 * groups, and that each row's defaults and ranges agree with its kind. It also checks sample
 * German labels and options, exact-name lookup through find, the split done by choiceOptions, and
 * how many rows each of the name sets handledByHull, easedCameraParam and refreshes covers.
 */
#include "ql3d/params/table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace ql3d::params;

// Rows 0 to 23 (look to vignetteStrength) form group 0 and the other 56 form group 1. The name set
// reaching 80 shows no name appears twice.
TEST(ParamTable, HasEightyUniqueNamesSplitIntoTwoGroups) {
    const auto table = specs();
    ASSERT_EQ(table.size(), 80u);
    std::set<std::string> names;
    for (size_t i = 0; i < table.size(); ++i) {
        names.insert(table[i].name);
        EXPECT_EQ(table[i].group, i < 24 ? 0u : 1u) << table[i].name;
    }
    EXPECT_EQ(names.size(), 80u);
    EXPECT_STREQ(table[0].name, "look");
    EXPECT_STREQ(table[23].name, "vignetteStrength");
    EXPECT_STREQ(table[79].name, "info");
}

// Number-like kinds need minimum ≤ default ≤ maximum and a display range strictly ordered within
// the hard range. Choice rows need a default index below the option count. Only text kinds carry
// defaultText, only Choice rows carry options, and every row has a hint pointer.
TEST(ParamTable, DefaultsAndDisplayRangesLieInsideHardRanges) {
    for (const Spec& s : specs()) {
        SCOPED_TRACE(s.name);
        if (s.kind == Kind::Double || s.kind == Kind::Int || s.kind == Kind::Bool) {
            EXPECT_LE(s.minimum, s.defaultValue);
            EXPECT_LE(s.defaultValue, s.maximum);
            EXPECT_LE(s.minimum, s.displayMin);
            EXPECT_LT(s.displayMin, s.displayMax);
            EXPECT_LE(s.displayMax, s.maximum);
        }
        if (s.kind == Kind::Choice) {
            const auto options = choiceOptions(s);
            ASSERT_FALSE(options.empty());
            EXPECT_LT(s.defaultValue, static_cast<double>(options.size()));
        }
        const bool texty =
            s.kind == Kind::String || s.kind == Kind::FilePath || s.kind == Kind::Status;
        EXPECT_EQ(s.defaultText != nullptr, texty);
        EXPECT_EQ(s.options != nullptr, s.kind == Kind::Choice);
        EXPECT_NE(s.hint, nullptr);
    }
}

TEST(ParamTable, RowsCarryTheirGermanTexts) {
    const Spec* reveal = find("camRevealEasing");
    ASSERT_NE(reveal, nullptr);
    // A Choice row's defaultValue is an index into its split options.
    EXPECT_EQ(choiceOptions(*reveal)[static_cast<size_t>(reveal->defaultValue)],
              "Ease In Out Cubic");
    const Spec* search = find("searchRoute");
    ASSERT_NE(search, nullptr);
    EXPECT_STREQ(search->label, "Ort und Route suchen …");
    EXPECT_STREQ(find("cameraMode")->options,
                 "Freier Orbit|Route folgen|Draufsicht → Neigung|Kino (automatisch)");
    EXPECT_STREQ(find("info")->defaultText, "Quorlam 3D");
    // A hint may be an empty string; it is only required to be non-null.
    EXPECT_STREQ(find("info")->hint, "");
    const Spec* colour = find("routeColour");
    EXPECT_FLOAT_EQ(colour->defaultColour.g, 0.49f);
    EXPECT_TRUE(colour->animates);
    EXPECT_FALSE(find("flightHeight")->animates);
}

TEST(ParamTable, FindMatchesExactNamesOnly) {
    EXPECT_EQ(find(""), nullptr);
    EXPECT_EQ(find("Look"), nullptr);
    // The 6-byte string holds an embedded NUL, so find must compare the whole length and not stop
    // at the NUL.
    EXPECT_EQ(find(std::string("look\0x", 6)), nullptr);
    EXPECT_EQ(find("look"), &specs()[0]);
}

TEST(ParamTable, ChoiceOptions) {
    // A row without options (camZoom) or with a null options pointer gives an empty list. An empty
    // options string gives one empty entry, and empty pieces between or after separators are kept.
    EXPECT_TRUE(choiceOptions(*find("camZoom")).empty());
    Spec bare = *find("look");
    bare.options = nullptr;
    EXPECT_TRUE(choiceOptions(bare).empty());

    const auto easing = choiceOptions(*find("routeEasing"));
    ASSERT_EQ(easing.size(), 32u);
    EXPECT_EQ(easing.front(), "Linear");
    EXPECT_EQ(easing.back(), "Ease In Out Elastic");

    struct Case {
        const char* options;
        std::vector<std::string> expected;
    };
    for (const Case& c :
         {Case{"", {""}}, Case{"a||b", {"a", "", "b"}}, Case{"a|", {"a", ""}},
          Case{"Hell|Nacht|Blaupause|Ton", {"Hell", "Nacht", "Blaupause", "Ton"}}}) {
        Spec s = bare;
        s.options = c.options;
        EXPECT_EQ(choiceOptions(s), c.expected) << c.options;
    }
}

// The bool results are summed over the table to count the rows each set covers. The last checks
// separate related names: shadows refreshes but shadowStrength does not, and camRoll is eased but
// camReveal is not.
TEST(ParamTable, NameSetsNameRowsOfTheTable) {
    size_t hull = 0, eased = 0, refresh = 0;
    for (const Spec& s : specs()) {
        hull += handledByHull(s.name);
        eased += easedCameraParam(s.name);
        refresh += refreshes(s.name);
    }
    EXPECT_EQ(hull, 16u);
    EXPECT_EQ(eased, 8u);
    EXPECT_EQ(refresh, 9u);
    EXPECT_TRUE(handledByHull("labelTexts"));
    EXPECT_FALSE(handledByHull("camZoom"));
    EXPECT_TRUE(easedCameraParam("camRoll"));
    EXPECT_FALSE(easedCameraParam("camReveal"));
    EXPECT_TRUE(refreshes("shadows"));
    EXPECT_FALSE(refreshes("shadowStrength"));
}
