#pragma once

#include <filesystem>
#include <string_view>

namespace qlui {

// Replaces the file with the bytes in one step: written to a new temporary file (owner only)
// in the same folder, synced, then renamed over the path. True only when the rename happened;
// otherwise the old file stays and no temporary file is left.
bool writeAtomically(const std::filesystem::path& path, std::string_view content);

}  // namespace qlui
