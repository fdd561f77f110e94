#pragma once

#include <filesystem>

namespace qlinstall {

inline constexpr const char* kPrivateFolderPrefix = "nimbrel-installer-";

// A run's private temporary folder, <base>/nimbrel-installer-<UUID> with mode 0700, locked
// (flock) for as long as this object lives and removed with everything in it when it ends.
// It is made under the hidden name .nimbrel-installer-<UUID> and moved into place once locked.
// A cleanup takes a hidden folder it can lock as a killed run's leftover, so a run that loses
// its folder before locking it makes a new one.
class PrivateFolder {
public:
    explicit PrivateFolder(const std::filesystem::path& base);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// Removes from `base` the private folders of runs that ended without removing theirs (killed),
// under the visible or the hidden name: this user's folders whose lock can be taken. Locked
// folders of live runs stay; nothing here fails.
void removeLeftoverFolders(const std::filesystem::path& base);

}  // namespace qlinstall
