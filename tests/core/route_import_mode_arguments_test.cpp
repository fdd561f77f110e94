/*
 * Checks, case by case, which command-line options routeImportModeArguments builds from a 3D flag,
 * a travel number and a map flag.
 */
#include "ql/route_import_mode_arguments.hpp"

#include <gtest/gtest.h>

namespace {

TEST(RouteImportModeArguments, OptionsPerKind) {
    using List = std::vector<std::string>;
    struct Case {
        bool threeD;
        int32_t travel;
        bool withMap;
        List expected;
    };
    // With 3D on, travel 1 adds "--travel rail" and 2 adds "--travel flight", while 0, 3 and -1
    // add nothing; withMap shows only with 3D off, where travel is ignored, so {false, 1, true}
    // gives just "--with-map".
    const Case cases[] = {
        {true, 0, true, {"--3d"}},
        {true, 1, true, {"--3d", "--travel", "rail"}},
        {true, 2, true, {"--3d", "--travel", "flight"}},
        {true, 3, false, {"--3d"}},
        {true, -1, true, {"--3d"}},
        {false, 1, true, {"--with-map"}},
        {false, 2, false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ql::routeImportModeArguments(c.threeD, c.travel, c.withMap), c.expected)
            << c.threeD << " " << c.travel << " " << c.withMap;
    }
}

}  // namespace
