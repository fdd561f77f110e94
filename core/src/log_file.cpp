/*
 * Chooses the log file's location from the environment or the password database and opens it for
 * appending after creating the folders above it.
 */
#include "log_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ql {

namespace {

std::string envValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string passwordDatabaseHome() {
    constexpr size_t kMaxBuffer = size_t{1} << 20;
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    // Starts at the system's buffer hint or 16 KiB, doubles on ERANGE and gives up once 1 MiB is
    // reached, returning an empty home.
    size_t size = hint > 0 ? static_cast<size_t>(hint) : 16384;
    if (size > kMaxBuffer) size = kMaxBuffer;
    while (true) {
        std::vector<char> buffer(size);
        passwd entry{};
        passwd* found = nullptr;
        const int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && size < kMaxBuffer) {
            size *= 2;
            continue;
        }
        if (rc != 0 || found == nullptr || entry.pw_dir == nullptr) return {};
        return entry.pw_dir;
    }
}

// Creates every missing folder above the file; failures surface when the file is opened.
void makeParentFolders(const std::string& path) {
    const size_t last = path.rfind('/');
    if (last == std::string::npos || last == 0) return;
    // Starting the search at 1 skips the root slash; for /a/b/c.log it creates /a, then /a/b, and
    // folders that already exist just make mkdir fail.
    for (size_t slash = path.find('/', 1); slash != std::string::npos && slash <= last;
         slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    }
}

}  // namespace

std::string logPathFor(const std::string& fileName) {
    const std::string state = envValue("XDG_STATE_HOME");
    // A relative or empty XDG_STATE_HOME is ignored and HOME is tried next.
    if (!state.empty() && state.front() == '/') return state + "/Quorlam/" + fileName;

    std::string home = envValue("HOME");
    if (home.empty()) home = passwordDatabaseHome();
    if (!home.empty()) return home + "/.local/state/Quorlam/" + fileName;

    return "/tmp/" + fileName;
}

int openLogFile(const std::string& path) {
    makeParentFolders(path);
    // O_NONBLOCK keeps a planted FIFO from blocking the open; it has no effect on regular files.
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat info {};
    // These checks run on the open descriptor, so they describe the very file that will be
    // written.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace ql
