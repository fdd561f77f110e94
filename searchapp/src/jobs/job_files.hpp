#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "proc/unique_fd.hpp"

namespace qlsearch {

// A new private folder <temporary folder>/<prefix>XXXXXX made by mkdtemp (0700): never an
// existing one, whoever made it.
std::optional<std::filesystem::path> makeWorkFolder(const std::string& temporaryFolder,
                                                    const std::string& prefix);

// Creates the empty log for writing: new, not through a link, owner only.
proc::UniqueFd createLog(const std::filesystem::path& path);

// The local time as "yyyyMMdd-HHmmss" with ASCII digits.
std::string localTimeStamp();

// The first `count` characters of a new random UUID in upper-case hexadecimal.
std::string uuidPrefix(size_t count);

bool isExecutableFile(const std::string& path);

// Replaces the kept log "letzter-import.log" of the support folder by a copy; errors ignored.
void keepLog(const std::filesystem::path& supportFolder, const std::filesystem::path& log);

// Removes a folder with everything in it; links inside are removed, never followed.
void removeFolder(const std::filesystem::path& folder);

// Writes bytes atomically; false on any failure.
bool writeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace qlsearch
