/*
 * Checks how regionalBuildingHeight reads a record's attribute text. Only the exact lower-case
 * "ql-height-m:" prefix followed by a plain decimal number from 0.5 to 1200, at most 32 characters
 * long, counts as measured; anything else gives 6.0 with the flag cleared. Each case is written as
 * one feature, so record i of the loaded dataset matches case i.
 */
#include "ql/building_height.hpp"
#include "qltest/qld_writer.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct HeightCase {
    std::string attribute;
    double height;
    bool measured;
};

TEST(BuildingHeight, ReadsTheMeasuredHeightTag) {
    // The boundary pairs: 29 leading zeros make the number text 32 characters and pass, while 30
    // make it 33 and fall back. 0.5 and 1200 pass, while 0.4, 1200.5, 1201 and 0 fail.
    const std::vector<HeightCase> cases = {
        {"ql-height-m:12.5", 12.5, true},
        {"ql-height-m:1200", 1200.0, true},
        {"ql-height-m:0.5", 0.5, true},
        {"ql-height-m:.5", 0.5, true},
        {"ql-height-m:7.", 7.0, true},
        {"ql-height-m:007", 7.0, true},
        {"ql-height-m:33.25", 33.25, true},
        {"ql-height-m:" + std::string(29, '0') + "7.5", 7.5, true},   // 32 characters
        {"ql-height-m:" + std::string(30, '0') + "7.5", 6.0, false},  // 33 characters
        {"ql-height-m:0.4", 6.0, false},
        {"ql-height-m:1200.5", 6.0, false},
        {"ql-height-m:1201", 6.0, false},
        {"ql-height-m:99999", 6.0, false},
        {"ql-height-m:", 6.0, false},
        {"ql-height-m:.", 6.0, false},
        {"ql-height-m:1.2.3", 6.0, false},
        {"ql-height-m:12m", 6.0, false},
        {"ql-height-m:-5", 6.0, false},
        {"ql-height-m: 5", 6.0, false},
        {"ql-height-m:0", 6.0, false},
        {"QL-HEIGHT-M:12", 6.0, false},
        {"ql-height-m12", 6.0, false},
        {"height:12", 6.0, false},
        {"", 6.0, false},
    };
    qltest::QldWriter w;
    for (const HeightCase& c : cases) {
        qltest::QldFeature f("Haus", {});
        f.attribute = c.attribute;
        w.add(f);
    }
    const ql::Dataset data = w.load();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].attribute);
        // Starting the flag at the opposite of the expected value shows that the call writes it in
        // both directions.
        bool measured = !cases[i].measured;
        EXPECT_DOUBLE_EQ(ql::regionalBuildingHeight(data, data.records[i], &measured),
                         cases[i].height);
        EXPECT_EQ(measured, cases[i].measured);
        // A null flag pointer is accepted and gives the same height.
        EXPECT_DOUBLE_EQ(ql::regionalBuildingHeight(data, data.records[i], nullptr),
                         cases[i].height);
    }
}

// Each step is one fused multiply-add: 1 + 7 x 0.1 rounds once, to the double nearest 1.7;
// a multiply and a separate add would give 1.7000000000000002.
TEST(BuildingHeight, FractionDigitsUseFusedMultiplyAdd) {
    qltest::QldWriter w;
    qltest::QldFeature f("Turm", {});
    f.attribute = "ql-height-m:1.7";
    w.add(f);
    const ql::Dataset data = w.load();
    // EXPECT_EQ and not a near compare, because the claim is bit-exact rounding.
    EXPECT_EQ(ql::regionalBuildingHeight(data, data.records[0]), 1.7);
}

}  // namespace
