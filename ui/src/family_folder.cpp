#include "qlui/family_folder.hpp"

#include <cstdlib>

namespace qlui {

std::filesystem::path familyFolder(const std::string& home) {
    // A relative XDG_DATA_HOME is invalid by the XDG rules and ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        return std::filesystem::path(dataHome) / "Quorlam";
    return std::filesystem::path(home) / ".local" / "share" / "Quorlam";
}

}  // namespace qlui
