#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qlsearch {

// "[Datendienst]" in place of every "http://" or "https://" address (up to the next white
// space); ignoreCase also catches "HTTPS://". A scanner, so a long run cannot exhaust the stack.
std::string maskServiceAddresses(std::string_view text, bool ignoreCase);

// The reason a failed place import gives: the text after the last "FEHLER:" (all following
// lines) or the whole log, trimmed, addresses masked, then its last 650 UTF-16 units. Empty for
// a log that is not UTF-8.
std::string placeDigest(std::string_view log);
// The same over the last mebibyte of the log file; empty when it cannot be read.
std::string placeLogDigest(const std::filesystem::path& log);

// The reason a failed route gives: the rest of the line after the last "FEHLER:", else the last
// non-blank line, trimmed, addresses masked (case-sensitively), cut to 500 UTF-16 units
// extended to a whole character. tail is the log's end; startsMidLine drops its first,
// partial line.
std::string routeDigest(std::string_view tail, bool startsMidLine);
// The same over the last 16 KiB of the log file; empty when it cannot be read.
std::string routeLogDigest(const std::filesystem::path& log);

}  // namespace qlsearch
