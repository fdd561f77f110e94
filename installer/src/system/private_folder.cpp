#include "qlinstall/private_folder.hpp"

#include "qlinstall/checkpoint.hpp"
#include "qlinstall/install_error.hpp"
#include "qlinstall/system.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qlinstall {

namespace fs = std::filesystem;

namespace {

// Losing the folder twice in a row already needs two cleanups landing in the moment between
// making and locking it; a run that still loses it after this many folders gives up.
constexpr int kPrivateFolderTries = 5;

int openFolder(const fs::path& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Another run's cleanup took the hidden folder before this run locked it: it was gone when
// opened or moved, or that cleanup held its lock.
bool lostToCleanup(int error) {
    return error == ENOENT || error == EWOULDBLOCK;
}

bool isPrivateFolderName(const std::string& name) {
    const std::string prefix = kPrivateFolderPrefix;
    return name.rfind(prefix, 0) == 0 || name.rfind("." + prefix, 0) == 0;
}

}  // namespace

PrivateFolder::PrivateFolder(const fs::path& base) {
    for (int attempt = 1;; ++attempt) {
        const std::string name = std::string(kPrivateFolderPrefix) + randomUuid();
        const fs::path aside = base / ("." + name);
        path_ = base / name;
        if (::mkdir(aside.c_str(), 0700) != 0) throwSystemError("mkdir", aside.string());
        fd_ = openFolder(aside);
        if (fd_ >= 0) {
            checkpoint("private.opened");
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 &&
                ::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) ==
                    0) {
                return;
            }
        }
        const int e = errno;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        ::rmdir(aside.c_str());
        if (!lostToCleanup(e) || attempt == kPrivateFolderTries) {
            throwSystemError(e, "mkdir", path_.string());
        }
    }
}

PrivateFolder::~PrivateFolder() {
    // Removed while still locked, so no other run starts removing it at the same time.
    std::error_code ec;
    fs::remove_all(path_, ec);
    ::close(fd_);
}

void removeLeftoverFolders(const fs::path& base) {
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path folder = it->path();
        if (!isPrivateFolderName(folder.filename().string())) continue;
        struct stat st;
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid()) {
            continue;
        }
        const int fd = openFolder(folder);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code removal;
            fs::remove_all(folder, removal);
        }
        ::close(fd);
    }
}

}  // namespace qlinstall
