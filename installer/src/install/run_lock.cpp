/*
 * Takes an exclusive, non-blocking flock on the backups folder for as long as the RunLock lives,
 * and releases it when the descriptor is closed. A second run fails at once with a message instead
 * of waiting.
 */
#include "qlinstall/install.hpp"
#include "qlinstall/install_error.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qlinstall {

RunLock::RunLock(const std::filesystem::path& backups) {
    // O_CLOEXEC keeps child processes started during the run from inheriting the descriptor and
    // holding the lock after this run ends.
    fd_ = ::open(backups.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) throwSystemError("open", backups.string());
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved first because close may change it.
        const int e = errno;
        ::close(fd_);
        fd_ = -1;
        if (e == EWOULDBLOCK) {
            throw fail("Ein anderer Installer läuft gerade. Bitte warten, bis er fertig ist.");
        }
        throwSystemError(e, "flock", backups.string());
    }
}

RunLock::~RunLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace qlinstall
