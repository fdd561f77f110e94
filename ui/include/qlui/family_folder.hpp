#pragma once

#include <filesystem>
#include <string>

namespace qlui {

// The folder the products of the Quorlam family share (language preferences, the search apps'
// folders and their receipts): $XDG_DATA_HOME/Quorlam when XDG_DATA_HOME is an absolute path,
// else <home>/.local/share/Quorlam.
std::filesystem::path familyFolder(const std::string& home);

}  // namespace qlui
