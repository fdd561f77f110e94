#pragma once

#include <filesystem>

namespace qlinstall {

// Unpacks a zip archive into an existing empty folder, entry by entry: each name must be a
// safe relative path that is new and reaches no link on its way, each entry a file, a folder
// or a link whose text stays inside the folder. Refusals raise the installer's messages; an
// archive that is not a readable zip raises the damaged-package message.
void unpackZip(const std::filesystem::path& archive, const std::filesystem::path& into);

}  // namespace qlinstall
