#pragma once

#include <dirent.h>
#include <signal.h>

#include <cstdlib>
#include <string>

// What a child program of the process tests reports about how it was started. Header-only, so
// the small child programs need no library.
namespace qltest {

// The open descriptors as "0,1,2", without the one that lists them.
inline std::string openDescriptors() {
    std::string fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
            fds += std::string(fds.empty() ? "" : ",") + entry->d_name;
        }
        closedir(dir);
    }
    return fds;
}

// The blocked standard signals as " 10 12", empty when none is blocked.
inline std::string blockedSignals() {
    sigset_t blocked;
    sigprocmask(SIG_SETMASK, nullptr, &blocked);
    std::string mask;
    for (int sig = 1; sig < 32; ++sig)
        if (sigismember(&blocked, sig)) mask += " " + std::to_string(sig);
    return mask;
}

}  // namespace qltest
