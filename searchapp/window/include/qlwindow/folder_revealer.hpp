#pragma once

#include <filesystem>
#include <memory>

namespace qlwindow {

// Shows a finished package to the user in the desktop's file manager.
class FolderRevealer {
  public:
    virtual ~FolderRevealer() = default;
    // file is inside folder; an empty file shows the folder itself.
    virtual void reveal(const std::filesystem::path& folder, const std::filesystem::path& file) = 0;
};

// The file manager's ShowItems call over D-Bus, else the folder opened through the desktop.
std::unique_ptr<FolderRevealer> desktopFolderRevealer();

}  // namespace qlwindow
