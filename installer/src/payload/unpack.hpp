#pragma once

#include "qlinstall/records.hpp"

#include <filesystem>
#include <string>

namespace qlinstall {

// Unpacks a zip archive into an existing empty folder, entry by entry: each name must be a
// safe relative path that is new and reaches no link on its way, each entry a file, a folder
// or a link whose text stays inside the folder. Names are read as UTF-8 whatever the locale.
// A file below `payloadRoot` must be listed in the manifest and gets at most its listed size,
// checked before and while it is written; other files (outside the root, Finder's side files)
// are not written. Refusals raise the installer's messages; an archive that is not a readable
// zip raises the damaged-package message; a failed write raises the system's error.
void unpackZip(const std::filesystem::path& archive, const std::filesystem::path& into,
               const std::string& payloadRoot, const PayloadManifest& manifest);

}  // namespace qlinstall
