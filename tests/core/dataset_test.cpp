/*
 * Checks that a default Dataset is empty with quantisation 1, and that str() gives empty text for
 * any offset from the table's final NUL up to 0xFFFFFFFF.
 */
#include "ql/dataset.hpp"
#include "qltest/qld_samples.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Dataset, DefaultIsEmpty) {
    const ql::Dataset data;
    EXPECT_TRUE(data.geometry.empty());
    EXPECT_TRUE(data.strings.empty());
    EXPECT_TRUE(data.records.empty());
    EXPECT_TRUE(data.rings.empty());
    EXPECT_EQ(data.path, "");
    EXPECT_EQ(data.reserved1, 0u);
    EXPECT_EQ(data.quantisation, 1u);
    EXPECT_EQ(data.pointCount, 0u);
    EXPECT_STREQ(data.str(0), "");
}

TEST(Dataset, StrGivesTheEmptyTextOutsideTheTable) {
    const ql::Dataset data = qltest::districtFile().load();
    const auto size = static_cast<uint32_t>(data.strings.size());
    // size - 1 is the final NUL itself.
    EXPECT_STREQ(data.str(size - 1), "");
    EXPECT_STREQ(data.str(size), "");
    EXPECT_STREQ(data.str(0xFFFFFFFFu), "");
}

}  // namespace
