#pragma once

#include <filesystem>

namespace qlinstall {

// The program's entry: the installer's own platform, the Qt dialogs (made only when dialog
// mode asks for them), the run and its exit status.
int programMain(int argc, char** argv, const std::filesystem::path& resourceFolder);

// "Resources" beside the running executable.
std::filesystem::path resourcesBesideExecutable();

}  // namespace qlinstall
