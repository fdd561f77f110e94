/*
 * Builds the command-line flags for an import mode. Without 3D, the only possible flag is
 * "--with-map". With 3D, "--3d" is followed by a travel mode for travel 1 or 2, and any other
 * value adds none.
 */
#include "ql/route_import_mode_arguments.hpp"

namespace ql {

std::vector<std::string> routeImportModeArguments(bool threeD, int32_t travel, bool withMap) {
    if (!threeD) return withMap ? std::vector<std::string>{"--with-map"} : std::vector<std::string>{};
    std::vector<std::string> arguments{"--3d"};
    if (travel == 1) arguments.insert(arguments.end(), {"--travel", "rail"});
    if (travel == 2) arguments.insert(arguments.end(), {"--travel", "flight"});
    return arguments;
}

}  // namespace ql
