/*
 * chooseDetailLevel gives 110 below 2, 50 from 2 to just below 6, and 10 from 6 on. Infinity and
 * NaN also give 10, and minus infinity gives 110.
 */
#include "ql/detail_level.hpp"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

TEST(DetailLevel, ThresholdsAtTwoAndSix) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, int>> cases = {
        {-inf, 110}, {0.0, 110},  {1.999, 110}, {2.0, 50},          {5.999, 50},
        {6.0, 10},   {100.0, 10}, {inf, 10},    {std::nan(""), 10},
    };
    for (const auto& [value, level] : cases) {
        EXPECT_EQ(ql::chooseDetailLevel(value), level) << value;
    }
}

}  // namespace
