#include "plugin/bounded_text.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "plugin/resources_dir.hpp"
#include "qlui/translate.hpp"
#include "support/whole_characters.hpp"

namespace {

struct CutCase {
    const char* text;
    std::size_t maxBytes;
    const char* expected;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.text << " to " << c.maxBytes; }

class CutAtCharacter : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutAtCharacter, KeepsWholeCharactersOnly) {
    const CutCase& c = GetParam();
    EXPECT_EQ(cutAtCharacter(c.text, c.maxBytes), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutAtCharacter,
    ::testing::Values(CutCase{"abc", 3, "abc"}, CutCase{"abcd", 3, "abc"},
                      // "ä" is two bytes: a cut through it drops it whole
                      CutCase{"aä", 2, "a"}, CutCase{"aä", 3, "aä"},
                      // "ह" is three bytes, "😀" four
                      CutCase{"हह", 4, "ह"}, CutCase{"हह", 5, "ह"}, CutCase{"हह", 6, "हह"},
                      CutCase{"x😀", 4, "x"}, CutCase{"😀", 0, ""}));

TEST(FormatBounded, CutsLikeAFixedBufferButAtACharacterBoundary) {
    EXPECT_EQ(formatBounded(8, "%s-%d", "ab", 42), "ab-42");
    // A buffer of 5 holds 4 bytes: "Я" (2) + "Я" (2).
    EXPECT_EQ(formatBounded(5, "%s", "ЯЯЯ"), "ЯЯ");
    // 4 bytes would split the second "Я" after "x": only "xЯ" stays.
    EXPECT_EQ(formatBounded(5, "x%s", "ЯЯ"), "xЯ");
    EXPECT_EQ(formatBounded(0, "%s", "abc"), "");
}

TEST(FormatBounded, ALongRouteStatusInHindiStaysValidUtf8) {
    const std::string format =
        qlui::translate("Route: %.1f km über %zu Stationen (%s aus dem Suchfenster%s).", "hi");
    const std::string kind = qlui::translate("Straßenroute", "hi");
    const std::string arc = qlui::translate(", als Bogen in der Höhe", "hi");
    // A long route over many stations: a few bytes more than the buffer holds.
    const std::string whole = formatBounded(4096, format.c_str(), 12345678.9, std::size_t{1200},
                                            kind.c_str(), arc.c_str());
    const std::string text =
        formatBounded(200, format.c_str(), 12345678.9, std::size_t{1200}, kind.c_str(), arc.c_str());
    ASSERT_GT(whole.size(), 199u);  // the buffer really cuts
    ASSERT_LE(text.size(), 199u);
    EXPECT_EQ(whole.compare(0, text.size(), text), 0);
    // The last character is complete: the text does not end in a lead byte that lacks its
    // continuation bytes.
    EXPECT_TRUE(qltest::wholeCharacters(text));
}

struct ResourcesCase {
    const char* object;
    const char* expected;
};

void PrintTo(const ResourcesCase& c, std::ostream* os) { *os << "\"" << c.object << "\""; }

class ResourcesDirOf : public ::testing::TestWithParam<ResourcesCase> {};

TEST_P(ResourcesDirOf, CutsTwiceAndAppendsResources) {
    EXPECT_EQ(resourcesDirOf(GetParam().object), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResourcesDirOf,
    ::testing::Values(
        ResourcesCase{"/opt/X.ofx.bundle/Contents/Linux-x86-64/X.ofx",
                      "/opt/X.ofx.bundle/Contents/Resources"},
        // two levels below the root: the second cut leaves nothing
        ResourcesCase{"/a/X.ofx", ""},
        // three levels: the first-level folder
        ResourcesCase{"/a/b/X.ofx", "/a/Resources"}, ResourcesCase{"X.ofx", ""},
        ResourcesCase{"", ""}, ResourcesCase{"a/b/c", "a/Resources"}));

}  // namespace
