/*
 * Lists processes of the current user that look like DaVinci Resolve by scanning /proc. A process
 * matches when its comm name or the file name of its exe link is "resolve" or "davinci resolve" in
 * any letter case. An unreadable /proc gives an empty list.
 */
#include "qlinstall/host_check.hpp"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qlinstall {

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isHostName(const std::string& name) {
    const std::string n = lower(name);
    return n == "resolve" || n == "davinci resolve";
}

}  // namespace

std::vector<pid_t> runningHosts() {
    namespace fs = std::filesystem;
    std::vector<pid_t> hosts;
    const uid_t me = ::getuid();
    std::error_code ec;
    // With the error code form, a /proc that cannot be opened yields no entries rather than
    // throwing, so the result is an empty list.
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
        const std::string id = e.path().filename().string();
        // Only all-digit names are process folders; entries such as "self" are skipped.
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat st;
        // Processes owned by other users, and those that vanished since the listing, are skipped.
        if (::stat(e.path().c_str(), &st) != 0 || st.st_uid != me) continue;
        std::string comm;
        {
            // An unreadable comm leaves the name empty, which never matches.
            std::ifstream in(e.path() / "comm");
            std::getline(in, comm);
        }
        std::error_code linkError;
        std::string exe = fs::read_symlink(e.path() / "exe", linkError).filename().string();
        // The kernel adds " (deleted)" to the exe link when the binary was removed or replaced;
        // stripping it lets a process whose binary was replaced still match.
        const std::string deleted = " (deleted)";
        if (exe.size() > deleted.size() &&
            exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0) {
            exe.resize(exe.size() - deleted.size());
        }
        if (isHostName(comm) || (!linkError && isHostName(exe))) {
            // id holds only digits, so strtol reads all of it.
            hosts.push_back(static_cast<pid_t>(std::strtol(id.c_str(), nullptr, 10)));
        }
    }
    return hosts;
}

}  // namespace qlinstall
