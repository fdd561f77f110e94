/*
 * Checks the scanner that picks printf-style placeholders out of catalogue texts, and the
 * comparison built on it, which requires a translation to carry the same placeholders in the same
 * order.
 */
#include "qlui/format_placeholders.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// nextPlaceholder advances pos past each match and returns an empty view when none is left, which
// ends the loop.
std::vector<std::string> placeholdersOf(std::string_view text) {
    std::vector<std::string> found;
    std::size_t pos = 0;
    for (std::string_view p = qlui::nextPlaceholder(text, pos); !p.empty();
         p = qlui::nextPlaceholder(text, pos)) {
        found.emplace_back(p);
    }
    return found;
}

TEST(FormatPlaceholders, FindsTheCatalogueForms) {
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    // A percent sign not followed by an accepted form is skipped and scanning resumes after it, so
    // in %%d and %l%d the second percent sign still starts %d; forms outside the accepted set,
    // such as %x or %.f, yield nothing.
    const Case cases[] = {
        {"%@ %@", {"%@", "%@"}},
        {"%s · Gelände %zux%zu, %.1f..%.1f m", {"%s", "%zu", "%zu", "%.1f", "%.1f"}},
        {"%d %ld %lld %lu %llu %zu %.4f %.12lf",
         {"%d", "%ld", "%lld", "%lu", "%llu", "%zu", "%.4f", "%.12lf"}},
        {"30 % ihrer Länge", {}},
        {"80 % des", {}},
        {"100%", {}},
        {"%.f %x %lz %lx %", {}},
        {"%ls", {"%ls"}},
        {"%%d", {"%d"}},
        {"%l%d", {"%d"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(placeholdersOf(c.text), c.expected) << c.text;
}

TEST(FormatPlaceholders, ComparesSequences) {
    EXPECT_TRUE(qlui::samePlaceholders("Wert %d von %s", "Value %d of %s"));
    EXPECT_TRUE(qlui::samePlaceholders("30 % ihrer", "30 % of their"));
    EXPECT_TRUE(qlui::samePlaceholders("", "text"));
    EXPECT_FALSE(qlui::samePlaceholders("Wert %d von %s", "%s: %d"));
    // Precision is part of the placeholder, so %.1f and %.2f differ.
    EXPECT_FALSE(qlui::samePlaceholders("%.1f km", "%.2f km"));
    EXPECT_FALSE(qlui::samePlaceholders("%d", "%ld"));
    EXPECT_FALSE(qlui::samePlaceholders("%d", "%d %d"));
    // A bare percent sign counts for nothing, so one side has no placeholder while the other has
    // %s.
    EXPECT_FALSE(qlui::samePlaceholders("30 % ihrer", "30 %s"));
}

}  // namespace
