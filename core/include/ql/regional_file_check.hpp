#pragma once

#include <string>

namespace ql {

// The strict check every place-package file passes before it is loaded. On failure the error
// text (may be null) holds the message, ": " and the path. Any standard exception raised on the
// way becomes "Datei nicht lesbar: " and its text.
bool validateRegionalFile(const std::string& path, std::string* error = nullptr);

// The same check without the exception wrapper: a missing or unreadable file raises
// std::filesystem::filesystem_error, so a caller can report it in its own words.
bool checkRegionalFile(const std::string& path, std::string* error = nullptr);

}  // namespace ql
