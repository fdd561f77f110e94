/*
 * Formats seconds as local date and time plus three millisecond digits; if the conversion fails
 * only the dot and milliseconds remain.
 */
#include "ql/log_time_stamp.hpp"

#include <cstdio>

namespace ql {

std::string logTimeStamp(std::time_t seconds, long microseconds) {
    char date[32] = "";
    std::tm local{};
    if (localtime_r(&seconds, &local) != nullptr) {
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
    }
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%s.%03d", date, static_cast<int>(microseconds / 1000));
    return stamp;
}

}  // namespace ql
