/*
 * Tests the small manifest readers. manifestString and manifestNumber pull a value from JSON-like
 * text by scanning for a quoted key, not by parsing. ql3dAttribute and ql3dNumber read key=value
 * fields from a semicolon-separated text that must start with the ql3d1 prefix. routeKindOfPackage
 * reads the kind from the quorlam3d.json file in the route file's folder. Each case table starts
 * the output at a sentinel, so a failed lookup can also be checked to leave the output untouched.
 */
#include "ql3d/manifest.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "qltest/temp_dir.hpp"

namespace {

// A backslash is dropped and the next character kept, so the escaped quotes give A "B" C and \n
// gives linenbreak. A value with no closing quote, or ending in a lone backslash, fails, and so
// does a key with no colon after it. The key must match inside its quotes, so "xname" is never
// taken for name.
TEST(ManifestString, ScansForTheQuotedValue) {
    struct Case {
        const char* text;
        const char* key;
        bool found;
        const char* value;
    };
    const Case cases[] = {
        {R"({"base2d": "basemap", "product": "Quorlam 3D"})", "base2d", true, "basemap"},
        {R"({"product":"Quorlam 3D"})", "product", true, "Quorlam 3D"},
        {R"({"name": "A \"B\" C"})", "name", true, "A \"B\" C"},
        {R"({"name": "line\nbreak"})", "name", true, "linenbreak"},  // no escape is translated
        {R"({"name": "open)", "name", false, ""},
        {R"({"name": "ends in \)", "name", false, ""},
        {R"({"other": 1})", "name", false, ""},
        {R"({"name" 1})", "name", false, ""},
        // The scan takes the next string after the colon, wherever it is.
        {R"({"version": 1, "kind": "rail"})", "version", true, "kind"},
        {R"({"xname": "a", "name": "b"})", "name", true, "b"},
    };
    for (const Case& c : cases) {
        // The sentinel shows that out is written only when the lookup succeeds.
        std::string out = "unchanged";
        EXPECT_EQ(ql3d::manifestString(c.text, c.key, &out), c.found) << c.text;
        EXPECT_EQ(out, c.found ? c.value : "unchanged") << c.text;
    }
}

TEST(ManifestNumber, FollowsThePlainDecimalRules) {
    struct Case {
        const char* value;
        bool parses;
        double expected;
    };
    const Case cases[] = {
        {"1", true, 1.0},
        {"1.5,", true, 1.5},
        {"+2.", true, 2.0},
        {".5", true, 0.5},
        {"1e5", true, 1.0},
        {" \t-3.25}", true, -3.25},
        {"1.2.3", true, 1.2},
        {"-", false, 0},
        {".", false, 0},
        {"", false, 0},
        {"abc", false, 0},
        {"1000000000000", true, 1e12},
        {"1000000000001", false, 0},
        {"\"1\"", false, 0},
    };
    for (const Case& c : cases) {
        // Each value follows the colon directly, so blanks before it and a trailing comma or brace
        // come from the case itself.
        const std::string text = std::string("{\"version\":") + c.value;
        double out = -99.0;
        EXPECT_EQ(ql3d::manifestNumber(text, "version", &out), c.parses) << c.value;
        EXPECT_EQ(out, c.parses ? c.expected : -99.0) << c.value;
    }
    // Only 32 characters after the colon are looked at.
    double out = 0.0;
    // With 32 spaces the digit sits at offset 32, just past the window, and the read fails; with
    // 31 spaces it sits at offset 31, the last one looked at.
    EXPECT_FALSE(
        ql3d::manifestNumber("{\"version\":" + std::string(32, ' ') + "1", "version", &out));
    EXPECT_TRUE(
        ql3d::manifestNumber("{\"version\":" + std::string(31, ' ') + "1", "version", &out));
}

// The cases show the rules: the exact ql3d1; prefix is required, so ql3d2 or a bare ql3d fails.
// Empty fields are skipped, and keys match whole, so bridg does not find bridge. Of duplicate keys
// the first wins, and an empty value after the equals sign still counts as found.
TEST(Ql3dAttribute, FindsKeysAfterThePrefix) {
    struct Case {
        const char* text;
        const char* key;
        bool found;
        const char* value;
    };
    const Case cases[] = {
        {"ql3d1;bridge=1;tunnel=0", "bridge", true, "1"},
        {"ql3d1;bridge=1;tunnel=0", "tunnel", true, "0"},
        {"ql3d1;bridge=1;tunnel=0", "bridg", false, ""},
        {"ql3d1;", "bridge", false, ""},
        {"ql3d2;bridge=1", "bridge", false, ""},
        {"ql3d1;;min=4.5;", "min", true, "4.5"},
        {"ql3d1;min=", "min", true, ""},
        {"ql3d1;min=1;min=2", "min", true, "1"},
        {"ql3d", "min", false, ""},
    };
    for (const Case& c : cases) {
        std::string out = "unchanged";
        EXPECT_EQ(ql3d::ql3dAttribute(c.text, c.key, &out), c.found) << c.text << " " << c.key;
        EXPECT_EQ(out, c.found ? c.value : "unchanged") << c.text << " " << c.key;
    }
    // A null text returns false without writing through the output pointer, which is null here
    // too.
    EXPECT_FALSE(ql3d::ql3dAttribute(nullptr, "min", nullptr));
}

// The fallback is returned when the text is null, the key is absent or its value is not a number,
// as with src=x.
TEST(Ql3dNumber, FallsBackOnAbsentOrMalformedValues) {
    EXPECT_EQ(ql3d::ql3dNumber("ql3d1;src=7", "src", 2.0), 7.0);
    EXPECT_EQ(ql3d::ql3dNumber("ql3d1;src=x", "src", 2.0), 2.0);
    EXPECT_EQ(ql3d::ql3dNumber("ql3d1;min=12.5", "src", 2.0), 2.0);
    EXPECT_EQ(ql3d::ql3dNumber("ql3d1;min=12.5", "min", 0.0), 12.5);
    EXPECT_EQ(ql3d::ql3dNumber(nullptr, "min", 3.0), 3.0);
}

// The manifest is looked up beside the route path; the route file itself is not created here. Only
// the exact lowercase kinds road, rail and flight map to 0, 1 and 2. An unknown kind, a missing
// kind or a file over 64 KiB gives -1.
TEST(RouteKindOfPackage, ReadsTheManifestBesideTheRouteFile) {
    qltest::TempDir dir;
    const std::string route = (dir / "route.qld").string();
    EXPECT_EQ(ql3d::routeKindOfPackage(route), -1);  // no manifest

    struct Case {
        std::string manifest;
        int kind;
    };
    const Case cases[] = {
        {R"({"kind": "road"})", 0},
        {R"({"kind": "rail"})", 1},
        {R"({"kind": "flight"})", 2},
        {R"({"kind": "boat"})", -1},
        {R"({"kind": "Rail"})", -1},
        {R"({"version": 1})", -1},
        {R"({"kind": "rail")" + std::string(65536, ' ') + "}", -1},  // larger than 64 KiB
    };
    for (const Case& c : cases) {
        // trunc replaces the previous case's manifest, so a longer earlier file cannot leave bytes
        // behind.
        std::ofstream(dir / "quorlam3d.json", std::ios::binary | std::ios::trunc) << c.manifest;
        EXPECT_EQ(ql3d::routeKindOfPackage(route), c.kind) << c.manifest.substr(0, 40);
    }
}

}  // namespace
