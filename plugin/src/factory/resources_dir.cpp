/*
 * Finds the bundle's resources folder by asking the dynamic loader which file holds this code,
 * then walking two folders up from it.
 */
#include "plugin/resources_dir.hpp"

#include <dlfcn.h>

namespace {

// Everything before the last '/', or empty when there is no '/' or nothing precedes it.
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return {};
    return path.substr(0, slash);
}

}  // namespace

std::string resourcesDirOf(const std::string& objectPath) {
    // <bundle>/Contents/Linux-x86-64/<object> -> <bundle>/Contents/Resources
    const std::string platformFolder = parentOf(objectPath);
    if (platformFolder.empty()) return {};
    const std::string contents = parentOf(platformFolder);
    if (contents.empty()) return {};
    return contents + "/Resources";
}

std::string resourcesDir() {
    Dl_info info{};
    // dladdr returns 0 when the address lies in no loaded object; either that or a null file name
    // gives an empty result.
    if (dladdr(reinterpret_cast<const void*>(&resourcesDir), &info) == 0 ||
        info.dli_fname == nullptr)
        return {};
    return resourcesDirOf(info.dli_fname);
}
