#pragma once

#include <string>
#include <string_view>

namespace qlsearch {

// A German text of the app in the interface language of the 3D product, fixed per process.
std::string QLLocal(std::string_view text);

}  // namespace qlsearch
