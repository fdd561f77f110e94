#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qlinstall {

// The pieces between "/" characters, empty pieces left out.
std::vector<std::string> components(const std::string& path);

// realpath of the item, or its absolute, lexically normal form when realpath fails.
std::string canonicalPath(const std::filesystem::path& item);

// Not empty, not absolute, no component "..".
bool safeRelative(const std::string& path);

// Names of Finder's side files ("._*", ".DS_Store"): as plain files they are left out of the
// payload, neither unpacked nor examined.
bool skippedName(const std::string& name);

// Whether a link stored at `linkPath` (relative to a tree's top, "/" separated) with the text
// `target` stays inside the tree at every step, read lexically. `floor` is how many leading
// components of the link's folder it may not climb above (1 keeps it inside its top folder).
bool linkStaysInside(const std::string& linkPath, const std::string& target, size_t floor);

// The same question asked of the tree itself: the link's text is resolved component by
// component below `root` as the kernel would, following the tree's own links (at most 40).
// False when the walk climbs above `floor`, meets a component that does not exist or is no
// folder where one is needed, or loops; true when it ends at an existing item inside.
bool linkResolvesInside(const std::filesystem::path& root, const std::string& linkPath,
                        const std::string& target, size_t floor);

}  // namespace qlinstall
