#include "qlinstall/paths.hpp"

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

namespace qlinstall {

namespace {

std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

std::string canonicalPath(const std::filesystem::path& item) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(item.c_str(), nullptr),
                                                         &std::free);
    if (resolved) return resolved.get();
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(item, ec);
    if (ec) absolute = item;
    std::string normal = absolute.lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

bool safeRelative(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    for (const std::string& part : components(path)) {
        if (part == "..") return false;
    }
    return true;
}

bool linkStaysInside(const std::string& linkPath, const std::string& target, size_t floor) {
    if (target.empty() || target.front() == '/') return false;
    std::vector<std::string> at = components(linkPath);
    if (at.empty()) return false;
    at.pop_back();  // the link's own folder
    if (at.size() < floor) return false;
    for (const std::string& part : components(target)) {
        if (part == ".") continue;
        if (part == "..") {
            if (at.size() <= floor) return false;
            at.pop_back();
        } else {
            at.push_back(part);
        }
    }
    return at.size() > floor || (at.size() == floor && floor > 0);
}

}  // namespace qlinstall
