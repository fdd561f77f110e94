#include "ql/bounded_text.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "plugin/resources_dir.hpp"
#include "qlui/translate.hpp"
#include "support/whole_characters.hpp"

namespace {

TEST(FormatBounded, ALongRouteStatusInHindiStaysValidUtf8) {
    const std::string format =
        qlui::translate("Route: %.1f km über %zu Stationen (%s aus dem Suchfenster%s).", "hi");
    const std::string kind = qlui::translate("Straßenroute", "hi");
    const std::string arc = qlui::translate(", als Bogen in der Höhe", "hi");
    // A long route over many stations: a few bytes more than the buffer holds.
    const std::string whole = ql::formatBounded(4096, format.c_str(), 12345678.9, std::size_t{1200},
                                                kind.c_str(), arc.c_str());
    const std::string text = ql::formatBounded(200, format.c_str(), 12345678.9, std::size_t{1200},
                                               kind.c_str(), arc.c_str());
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
