#include "qlinstall/system.hpp"

namespace qlinstall {

// nlohmann's object keeps its members sorted by key and never escapes "/".
std::string jsonData(const nlohmann::json& value) { return value.dump(2); }

}  // namespace qlinstall
