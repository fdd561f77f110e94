/*
 * Checks ql::jsonDepthWithin, which tells whether JSON text nests arrays and objects no deeper
 * than a limit: 64, unless a second argument gives another. Brackets inside strings must not
 * count, and escapes decide where a string ends.
 */
#include "ql/json_depth.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Wraps inner in depth pairs of brackets, so nested(2) is "[[1]]".
std::string nested(int depth, const std::string& inner = "1") {
    return std::string(static_cast<size_t>(depth), '[') + inner +
           std::string(static_cast<size_t>(depth), ']');
}

TEST(JsonDepth, CountsArraysAndObjectsOutsideStrings) {
    EXPECT_EQ(ql::kJsonDepthLimit, 64);
    struct Case {
        const char* what;
        std::string text;
        bool within;
    };
    // In the escaped-backslash cases "\\" is a whole string, so the [1] after it adds a level: 63
    // outer levels plus it make 64 and pass, while 64 plus it make 65 and fail. Arrays side by
    // side count by their deepest branch, 64, not by the sum.
    const Case cases[] = {
        {"no nesting", "17", true},
        {"exactly the limit", nested(64), true},
        {"one level more", nested(65), false},
        {"objects count as arrays do", nested(63, R"({"a":1})"), true},
        {"an object one level too deep", nested(64, R"({"a":1})"), false},
        {"brackets inside a string", nested(60, R"("[[[[[[[[[[{{{{{{")"), true},
        {"an escaped quote does not end the string", nested(60, R"("\"[[[[[[[[[[")"), true},
        {"an escaped backslash ends before the quote", nested(63, R"("\\",[1])"), true},
        {"after an escaped backslash brackets count again", nested(64, R"("\\",[1])"), false},
        {"a hundred thousand levels", nested(100000), false},
        {"side by side, not inside each other", "[" + nested(63) + "," + nested(63) + "]", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ql::jsonDepthWithin(c.text), c.within) << c.what;
    }
    // The second argument replaces the default limit: three levels pass a limit of 3, and four do
    // not.
    EXPECT_TRUE(ql::jsonDepthWithin(nested(3), 3));
    EXPECT_FALSE(ql::jsonDepthWithin(nested(4), 3));
}

}  // namespace
