#pragma once

#include <optional>
#include <string>

namespace qlinstall {

// The line the login session reads from environment.d: OFX_PLUGIN_PATH="…" with \ " `
// backslashed and $ written as $$. Values with control characters or invalid UTF-8 raise
// "Der Suchpfad enthält Zeichen, die nicht gespeichert werden können.".
std::string environmentFileText(const std::string& searchPath);

// The OFX_PLUGIN_PATH value of a file in that form; absent when the text holds none.
std::optional<std::string> searchPathFromEnvironmentFile(const std::string& text);

}  // namespace qlinstall
