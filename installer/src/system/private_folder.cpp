#include "qlinstall/private_folder.hpp"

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

int openFolder(const fs::path& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

PrivateFolder::PrivateFolder(const fs::path& base) {
    const std::string name = std::string(kPrivateFolderPrefix) + randomUuid();
    const fs::path aside = base / ("." + name);
    path_ = base / name;
    if (::mkdir(aside.c_str(), 0700) != 0) throwSystemError("mkdir", aside.string());
    fd_ = openFolder(aside);
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0 ||
        ::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) != 0) {
        const int e = errno;
        if (fd_ >= 0) ::close(fd_);
        ::rmdir(aside.c_str());
        throwSystemError(e, "mkdir", path_.string());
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
        if (folder.filename().string().rfind(kPrivateFolderPrefix, 0) != 0) continue;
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
