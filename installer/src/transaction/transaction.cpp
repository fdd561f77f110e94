#include "qlinstall/transaction.hpp"

#include "qlinstall/checkpoint.hpp"
#include "qlinstall/install_error.hpp"
#include "qlinstall/system.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace qlinstall {

namespace fs = std::filesystem;

namespace {

fs::path stagingBeside(const fs::path& destination) {
    return destination.parent_path() / (kStagingPrefix + randomUuid());
}

bool isFolder(const fs::path& item) {
    struct stat st;
    return ::lstat(item.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Puts the staged item at the destination in one step. A folder is exchanged with the old one
// (which then lies under the staging name), a file or link renamed over it, so a kill at any
// moment leaves either the old or the new item in place.
void swapIn(const fs::path& staging, const fs::path& destination, std::string_view point) {
    checkpoint(point);
    if (!qlinstall::exists(destination)) {
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, destination.c_str(),
                        RENAME_NOREPLACE) != 0) {
            throwSystemError("rename", destination.string());
        }
        return;
    }
    if (isFolder(destination) || isFolder(staging)) {
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, destination.c_str(),
                        RENAME_EXCHANGE) != 0) {
            throwSystemError("rename", destination.string());
        }
        return;
    }
    if (::rename(staging.c_str(), destination.c_str()) != 0) {
        throwSystemError("rename", destination.string());
    }
}

// Removes the staging item when the scope ends; errors are ignored.
struct StagingGuard {
    fs::path path;
    ~StagingGuard() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

void clearStaging(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> leftovers;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        if (e.path().filename().string().rfind(kStagingPrefix, 0) == 0) {
            leftovers.push_back(e.path());
        }
    }
    for (const fs::path& item : leftovers) removeItem(item);
}

Transaction::Transaction(fs::path backupRoot) : backupRoot_(std::move(backupRoot)) {
    makeDir(backupRoot_, true);
}

void Transaction::replace(const fs::path& source, const fs::path& destination,
                          const std::string& label, std::optional<mode_t> mode) {
    checkpoint("file.parent");
    fs::create_directories(destination.parent_path());
    StagingGuard staging{stagingBeside(destination)};
    checkpoint("file.stage");
    copyItem(source, staging.path);
    if (mode) {
        checkpoint("file.mode");
        if (::chmod(staging.path.c_str(), *mode) != 0) {
            throwSystemError("chmod", staging.path.string());
        }
    }
    std::optional<fs::path> backup;
    if (qlinstall::exists(destination)) {
        backup = backupRoot_ / label;
        checkpoint("file.backup");
        copyItem(destination, *backup);
        if (mode && *mode == 0600 && ::chmod(backup->c_str(), 0600) != 0) {
            throwSystemError("chmod", backup->string());
        }
    }
    changes_.push_back(Change{destination, backup});
    swapIn(staging.path, destination, "file.swap");
    checkpoint("file.swapped");
    // After an exchange the old item lies under the staging name; the guard removes it.
}

std::vector<std::string> Transaction::rollback() noexcept {
    std::vector<std::string> failed;
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
        const fs::path& destination = change->destination;
        try {
            StagingGuard staging{stagingBeside(destination)};
            if (change->backup) {
                // Restored whole under a staging name first, so a failed copy leaves the
                // new item in place rather than half of the old one.
                checkpoint("rollback.restore");
                copyItem(*change->backup, staging.path);
                swapIn(staging.path, destination, "rollback.swap");
            } else if (qlinstall::exists(destination)) {
                checkpoint("rollback.remove");
                if (::rename(destination.c_str(), staging.path.c_str()) != 0) {
                    throwSystemError("rename", destination.string());
                }
            }
        } catch (...) {
            failed.push_back(destination.string());
        }
    }
    return failed;
}

}  // namespace qlinstall
