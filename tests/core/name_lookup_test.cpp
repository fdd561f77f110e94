/*
 * Checks name search in ql::Dataset and ql::resolveName on small datasets built from QLD features.
 * findPlace returns the index of a record whose name or display name equals the folded, trimmed
 * query, preferring the greatest rank. Unless its second argument asks for exact matches only, it
 * falls back to substrings. findCountry runs an exact-name pass, a code pass and a substring pass
 * in that order, and reports through its pointer whether the substring pass matched. resolveName
 * combines a country dataset with up to two place datasets and returns the index, kind and dataset
 * of the hit.
 */
#include "ql/name_lookup.hpp"
#include "ql/dataset.hpp"
#include "qltest/qld_writer.hpp"

#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// Holds one feature's searchable fields; only the name is required, so {"Paris"} gives a record of
// rank 0 with no label or code.
struct Named {
    Named(std::string name, std::string displayName = {}, std::string code = {}, double rank = 0.0)
        : name(std::move(name)),
          displayName(std::move(displayName)),
          code(std::move(code)),
          rank(rank) {}

    std::string name;
    std::string displayName;
    std::string code;
    double rank = 0.0;
};

// Writes each entry as a feature with no coordinates and loads the result, so record indices
// follow the order of the entries.
ql::Dataset datasetOf(const std::vector<Named>& entries) {
    qltest::QldWriter w;
    for (const Named& e : entries) {
        qltest::QldFeature f(e.name, {});
        f.displayName = e.displayName;
        f.code = e.code;
        f.rank = e.rank;
        w.add(f);
    }
    return w.load();
}

TEST(FindPlace, QueryIsFoldedAndTrimmed) {
    const ql::Dataset data = datasetOf({{"Paris"}, {"berlin"}, {"BERLIN"}});
    // "berlin" and "BERLIN" both fold to the query, and at equal rank the first record wins.
    EXPECT_EQ(data.findPlace("  Berlin\n", true), 1);
    EXPECT_EQ(data.findPlace("\t\r BERLIN \r\n", true), 1);
    // Only space, tab, line feed and carriage return are cut.
    EXPECT_EQ(data.findPlace("\vBerlin", false), -1);
    EXPECT_EQ(data.findPlace("", false), -1);
    EXPECT_EQ(data.findPlace(" \t\r\n", false), -1);
}

TEST(FindPlace, GreatestRankWinsAndTheFirstWinsTies) {
    const double nan = std::nan("");
    // Rank 3 at index 1 beats ranks 1 and 2.
    EXPECT_EQ(datasetOf({{"A", "", "", 1.0}, {"a", "", "", 3.0}, {"A", "", "", 2.0}})
                  .findPlace("a", true),
              1);
    EXPECT_EQ(datasetOf({{"A", "", "", 3.0}, {"a", "", "", 3.0}}).findPlace("a", true), 0);
    // The best starts at -1: a rank of -1 or less, or NaN, is never chosen.
    EXPECT_EQ(datasetOf({{"A", "", "", -1.0}, {"A", "", "", nan}}).findPlace("a", true), -1);
    // NaN is passed over, and -0.5 is above the starting best of -1, so index 1 wins.
    EXPECT_EQ(datasetOf({{"A", "", "", nan}, {"A", "", "", -0.5}}).findPlace("a", true), 1);
}

TEST(FindPlace, SubstringOnlyWithoutAnExactMatch) {
    const ql::Dataset data = datasetOf({{"Berlin", "", "", 9.0}, {"Erl", "", "", 1.0}});
    // "Erl" matches exactly, so it wins over the higher-ranked "Berlin", which only contains the
    // query.
    EXPECT_EQ(data.findPlace("erl", false), 1);
    EXPECT_EQ(data.findPlace("erli", false), 0);
    // With the exact-only argument set, a substring match is never enough.
    EXPECT_EQ(data.findPlace("erli", true), -1);
    // Among substring matches the rank decides: Berlin at 5 beats Merlin at 1.
    EXPECT_EQ(
        datasetOf({{"Merlin", "", "", 1.0}, {"Berlin", "", "", 5.0}}).findPlace("erlin", false), 1);
}

TEST(FindPlace, MatchesTheLabelOrTheName) {
    const ql::Dataset data = datasetOf({{"Koeln", "Köln"}, {"Muenchen"}});
    // The display name "Köln" matches directly; the name "Koeln" matches its own spelling.
    EXPECT_EQ(data.findPlace("köln", true), 0);
    EXPECT_EQ(data.findPlace("KOELN", true), 0);
    // The substring search also covers the display name.
    EXPECT_EQ(data.findPlace("öl", false), 0);
}

// Folding changes ASCII letters only, whatever the locale: other bytes are compared as they
// are (Latin-1 0xC4 'Ä' does not match 0xE4 'ä', nor does UTF-8 "Ö" match "ö").
TEST(FindPlace, FoldsAsciiOnly) {
    const ql::Dataset data = datasetOf({{"\xE4rzte"}, {"\xC3\xB6land"}});
    EXPECT_EQ(data.findPlace("\xE4RZTE", true), 0);
    // Bytes 0xC4 and 0xE4 lie outside ASCII and are compared unfolded; only the ASCII letters of
    // "RZTE" are folded.
    EXPECT_EQ(data.findPlace("\xC4rzte", true), -1);
    EXPECT_EQ(data.findPlace("\xC3\x96LAND", true), -1);
    EXPECT_EQ(data.findPlace("\xC3\xB6LAND", true), 1);
}

TEST(FindCountry, PassesRunExactThenCodeThenSubstring) {
    const ql::Dataset data = datasetOf({{"Deutschland", "", "DEU"},
                                        {"Frankreich", "", "FRA"},
                                        {"deu", "", "XYZ"},
                                        {"Andeuten", "", "DEX"}});
    bool fuzzy = true;
    EXPECT_EQ(data.findCountry("DEU", &fuzzy, false), 2);  // a name equal to the query first
    // Exact-name and code matches leave fuzzy false.
    EXPECT_FALSE(fuzzy);
    EXPECT_EQ(data.findCountry(" fra ", &fuzzy, false), 1);  // then codes
    EXPECT_FALSE(fuzzy);
    EXPECT_EQ(data.findCountry("reich", &fuzzy, false), 1);  // then substrings
    EXPECT_TRUE(fuzzy);
    // With the exact-only argument the substring pass is skipped, and the failed search sets fuzzy
    // to false.
    EXPECT_EQ(data.findCountry("reich", &fuzzy, true), -1);
    EXPECT_FALSE(fuzzy);
    EXPECT_EQ(data.findCountry("", &fuzzy, false), -1);
    // The fuzzy pointer may be null.
    EXPECT_EQ(data.findCountry("reich", nullptr, false), 1);
}

TEST(FindCountry, CodesBeatSubstringsAndNeedThreeBytes) {
    const ql::Dataset data =
        datasetOf({{"Andeuten", "", "ANX"}, {"Deutschland", "", "DEU"}, {"Dekorland", "", "DE"}});
    bool fuzzy = true;
    // "deu" equals no name but does equal the code "DEU" once folded, so the code pass answers
    // before the substring in "Andeuten" is tried.
    EXPECT_EQ(data.findCountry("deu", &fuzzy, true), 1);
    EXPECT_FALSE(fuzzy);
    // A two-letter query is never compared with codes: "de" is found as a substring.
    EXPECT_EQ(data.findCountry("de", &fuzzy, false), 0);
    EXPECT_TRUE(fuzzy);
    EXPECT_EQ(data.findCountry("de", &fuzzy, true), -1);
}

TEST(FindCountry, FirstRecordWinsEachPass) {
    const ql::Dataset data =
        datasetOf({{"Guinea", "", "GIN", 1.0}, {"Guinea", "", "GNQ", 9.0}, {"Neuguinea"}});
    // Country search ignores rank: the first "Guinea" wins even though the second has rank 9.
    EXPECT_EQ(data.findCountry("guinea", nullptr, true), 0);
    // The substring pass also takes the first record that contains the query.
    EXPECT_EQ(data.findCountry("uine", nullptr, false), 0);
}

// countries has a record with a code and one whose name contains "germ"; the two place datasets
// share Berlin and differ in their fuzzy matches.
class ResolveName : public ::testing::Test {
  protected:
    ql::Dataset countries = datasetOf({{"Deutschland", "", "DEU"}, {"Germering Land"}});
    ql::Dataset places = datasetOf({{"Paris", "", "", 1.0}, {"Berlin", "", "", 5.0}});
    ql::Dataset second = datasetOf(
        {{"Berlin", "", "", 1.0}, {"Potsdam", "", "", 2.0}, {"Paris Plage", "", "", 1.0}});
    ql::Dataset none;

    // Compares the index, the place flag and the chosen dataset by address.
    void expectMatch(const ql::NameMatch& m, int index, bool isPlace, const ql::Dataset* from) {
        EXPECT_EQ(m.index, index);
        EXPECT_EQ(m.isPlace, isPlace);
        EXPECT_EQ(m.dataset, from);
    }
};

TEST_F(ResolveName, ExactMatchesComeFirst) {
    // A country's exact name is found before any place with the same name.
    expectMatch(ql::resolveName(countries, &places, "deutschland", &second, false), 0, false,
                &countries);
    expectMatch(ql::resolveName(countries, &places, "DEU", &second, true), 0, false, &countries);
    // Without secondFirst the exact Berlin of the first place dataset wins; with it, the second
    // dataset's Berlin wins.
    expectMatch(ql::resolveName(countries, &places, "berlin", &second, false), 1, true, &places);
    expectMatch(ql::resolveName(countries, &places, "berlin", &second, true), 0, true, &second);
    // An exact match in the second dataset still beats substring matches in the first.
    expectMatch(ql::resolveName(countries, &places, "potsdam", &second, false), 1, true, &second);
}

TEST_F(ResolveName, FuzzyCountriesThenFirstPlacesThenSecond) {
    // "germ" is part of a country name and of no place: the country's substring pass.
    expectMatch(ql::resolveName(countries, &places, "germ", &second, false), 1, false, &countries);
    // Both place datasets contain "pari"; the first is searched first even with secondFirst.
    expectMatch(ql::resolveName(countries, &places, "pari", &second, true), 0, true, &places);
    // "tsd" occurs only in Potsdam, so the search reaches the second dataset.
    expectMatch(ql::resolveName(countries, &places, "tsd", &second, true), 1, true, &second);
    // With no hit, the index is -1 and the dataset is null.
    expectMatch(ql::resolveName(countries, &places, "nirgendwo", &second, true), -1, false,
                nullptr);
}

TEST_F(ResolveName, AbsentOrEmptyDatasetsTakeNoPart) {
    // A null first place dataset is skipped, and the second is searched.
    expectMatch(ql::resolveName(none, nullptr, "berlin", &second, false), 0, true, &second);
    expectMatch(ql::resolveName(none, &places, "potsdam", nullptr, true), -1, false, nullptr);
    // Empty datasets produce no match.
    expectMatch(ql::resolveName(none, &none, "berlin", &none, true), -1, false, nullptr);
}

}  // namespace
