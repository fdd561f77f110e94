/*
 * Checks that ql::logTimeStamp turns seconds and microseconds since the epoch into local time,
 * with the milliseconds cut rather than rounded. Each block sets TZ only for its own scope.
 */
#include "ql/log_time_stamp.hpp"

#include <ctime>

#include <gtest/gtest.h>

#include "qltest/temp_dir.hpp"

namespace {

TEST(LogTimeStamp, LocalTimeWithTruncatedMilliseconds) {
    {
        qltest::ScopedEnv tz("TZ", "UTC");
        tzset();
        EXPECT_EQ(ql::logTimeStamp(0, 7000), "1970-01-01 00:00:00.007");
        // 999999 microseconds gives .999, and 1999 gives .001 rather than .002.
        EXPECT_EQ(ql::logTimeStamp(86399, 999999), "1970-01-01 23:59:59.999");
        EXPECT_EQ(ql::logTimeStamp(1718971200, 1999), "2024-06-21 12:00:00.001");
    }
    {
        qltest::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
        // The rule puts this date in summer time at UTC+2, so noon UTC shows as 14:00.
        EXPECT_EQ(ql::logTimeStamp(1718971200, 0), "2024-06-21 14:00:00.000");
    }
    // Reads TZ again after the scoped values have been restored.
    tzset();
}

}  // namespace
