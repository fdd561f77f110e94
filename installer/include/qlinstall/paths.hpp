#pragma once

#include <filesystem>
#include <string>

namespace qlinstall {

// realpath of the item, or its absolute, lexically normal form when realpath fails.
std::string canonicalPath(const std::filesystem::path& item);

// Not empty, not absolute, no component "..".
bool safeRelative(const std::string& path);

// Whether a link stored at `linkPath` (relative to a tree's top, "/" separated) with the text
// `target` stays inside the tree at every step, read lexically. `floor` is how many leading
// components of the link's folder it may not climb above (1 keeps it inside its top folder).
bool linkStaysInside(const std::string& linkPath, const std::string& target, size_t floor);

}  // namespace qlinstall
