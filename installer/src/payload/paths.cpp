/*
 * Path checks for the installer's payload: splitting a slash-separated name into its pieces,
 * turning a path into a canonical string, and deciding whether a relative name or a link's text
 * stays inside a folder. Every other check builds on components. linkStaysInside judges a link's
 * text alone, while linkResolvesInside walks the same text on disk below a root and follows any
 * links it meets. Both keep a stack of folder names and refuse any step that would take the stack
 * below floor entries.
 */
#include "qlinstall/paths.hpp"

#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace qlinstall {

// Empty pieces from leading, doubled or trailing slashes are dropped, while "." pieces are kept:
// "/a//b/" gives {"a","b"} and "" gives nothing. The loop runs until start passes the size, so a
// last piece with no slash after it is still taken.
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

// realpath resolves links but needs the item to exist; the unique_ptr frees its result. If it
// fails, the path is made absolute, or kept as given if that fails too. It is then normalised on
// text alone and loses its trailing slashes, except for a lone "/".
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

// Refuses empty and absolute names and any ".." piece. "a/./b" passes.
bool safeRelative(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    for (const std::string& part : components(path)) {
        if (part == "..") return false;
    }
    return true;
}

// rfind at position 0 tests the prefix: names starting with "._" and ".DS_Store" match.
bool skippedName(const std::string& name) {
    return name.rfind("._", 0) == 0 || name == ".DS_Store";
}

// Works on text alone: the pieces of the link's folder form a stack, each target piece is pushed
// and ".." pops. Example: link "b/l", target "../c", floor 0: the stack {"b"} becomes {} and then
// {"c"}, whose size 1 is above 0, so the result is true. With "../.." the second ".." is refused.
// With floor 0, ending with an empty stack means a link to the top folder itself, which is
// refused.
bool linkStaysInside(const std::string& linkPath, const std::string& target, size_t floor) {
    if (target.empty() || target.front() == '/') return false;
    std::vector<std::string> at = components(linkPath);
    if (at.empty()) return false;
    at.pop_back();  // the link's own folder
    // A link whose own folder already lies above the floor is refused outright.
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

// Runs the same stack walk against the disk below root. Pending pieces wait in a deque, and each
// pushed name is checked with lstat. A link met on the way is replaced by its own text, read from
// the link's folder, so chains of links are judged as the kernel will resolve them. A missing
// item, absolute link text or a non-folder in the middle of the path refuses.
bool linkResolvesInside(const std::filesystem::path& root, const std::string& linkPath,
                        const std::string& target, size_t floor) {
    // The kernel's own bound on links followed in one lookup; a loop reaches it too.
    constexpr int kMaxLinkHops = 40;
    std::vector<std::string> at = components(linkPath);
    if (at.empty()) return false;
    at.pop_back();
    if (at.size() < floor) return false;
    std::deque<std::string> rest;
    const auto prepend = [&rest](const std::string& text) {
        if (text.empty() || text.front() == '/') return false;
        const std::vector<std::string> parts = components(text);
        rest.insert(rest.begin(), parts.begin(), parts.end());
        return true;
    };
    if (!prepend(target)) return false;
    int hops = 0;
    while (!rest.empty()) {
        const std::string part = rest.front();
        rest.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            if (at.size() <= floor) return false;
            at.pop_back();
            continue;
        }
        at.push_back(part);
        // The path is rebuilt from root at every step, so any earlier link in it has already been
        // replaced by the place it leads to.
        std::filesystem::path here = root;
        for (const std::string& name : at) here /= name;
        struct stat st;
        if (::lstat(here.c_str(), &st) != 0) return false;
        if (S_ISLNK(st.st_mode)) {
            std::error_code ec;
            const std::string text = std::filesystem::read_symlink(here, ec).string();
            // hops counts every link followed over the whole walk, not per chain; the 41st
            // refuses.
            if (ec || ++hops > kMaxLinkHops) return false;
            at.pop_back();  // the link's text is read from its folder
            if (!prepend(text)) return false;
        } else if (!rest.empty() && !S_ISDIR(st.st_mode)) {
            return false;
        }
    }
    return at.size() > floor || (at.size() == floor && floor > 0);
}

}  // namespace qlinstall
