#include "ql/bounded_text.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace ql {
namespace {

struct CutCase {
    const char* text;
    std::size_t maxBytes;
    const char* expected;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.text << " to " << c.maxBytes;
}

class CutAtCharacter : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutAtCharacter, KeepsWholeCharactersOnly) {
    const CutCase& c = GetParam();
    EXPECT_EQ(cutAtCharacter(c.text, c.maxBytes), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CutAtCharacter,
                         ::testing::Values(CutCase{"abc", 3, "abc"}, CutCase{"abcd", 3, "abc"},
                                           // "ä" is two bytes: a cut through it drops it whole
                                           CutCase{"aä", 2, "a"}, CutCase{"aä", 3, "aä"},
                                           // "ह" is three bytes, "😀" four
                                           CutCase{"हह", 4, "ह"}, CutCase{"हह", 5, "ह"},
                                           CutCase{"हह", 6, "हह"}, CutCase{"x😀", 4, "x"},
                                           CutCase{"😀", 0, ""}));

TEST(FormatBounded, CutsLikeAFixedBufferButAtACharacterBoundary) {
    EXPECT_EQ(formatBounded(8, "%s-%d", "ab", 42), "ab-42");
    // A buffer of 5 holds 4 bytes: "Я" (2) + "Я" (2).
    EXPECT_EQ(formatBounded(5, "%s", "ЯЯЯ"), "ЯЯ");
    // 4 bytes would split the second "Я" after "x": only "xЯ" stays.
    EXPECT_EQ(formatBounded(5, "x%s", "ЯЯ"), "xЯ");
    EXPECT_EQ(formatBounded(0, "%s", "abc"), "");
}

}  // namespace
}  // namespace ql
