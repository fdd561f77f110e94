#pragma once

#include <span>
#include <string>
#include <vector>

#include "ql3d/params/param_row.hpp"

namespace ql3d::params {

// The 80 rows in declaration order (the order the host shows them in).
std::span<const Spec> specs();

// The row with exactly this name, or null.
const Spec* find(const std::string& name);

// The option names of a Choice row; "@easing" expands to the 32 easing names.
std::vector<std::string> choiceOptions(const Spec& row);

// True for the parameters the plug-in shell reads itself rather than through readUserParams.
bool handledByHull(const std::string& name);

// True for the eight camera values that "camEasing" eases between key frames.
bool easedCameraParam(const std::string& name);

// True for the parameters the visibility rules read; a change re-runs the visibility update.
bool refreshes(const std::string& name);

}  // namespace ql3d::params
