#pragma once

#include <ctime>
#include <string>

namespace ql {

// "YYYY-MM-DD HH:MM:SS.mmm" in local time; the milliseconds are truncated from microseconds
// (0..999999).
std::string logTimeStamp(std::time_t seconds, long microseconds);

}  // namespace ql
