#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ql {

// The importer's options for a route's kind: threeD gives "--3d" plus "--travel rail" (travel
// 1) or "--travel flight" (travel 2); without threeD only "--with-map" when withMap is set.
std::vector<std::string> routeImportModeArguments(bool threeD, int32_t travel, bool withMap);

}  // namespace ql
