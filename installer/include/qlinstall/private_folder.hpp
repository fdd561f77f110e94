#pragma once

#include <filesystem>

namespace qlinstall {

inline constexpr const char* kPrivateFolderPrefix = "nimbrel-installer-";

// A run's private temporary folder, <base>/nimbrel-installer-<UUID> with mode 0700, locked
// (flock) for as long as this object lives and removed with everything in it when it ends.
// It is made under a name no run looks at and moved into place once locked, so no other run
// ever finds it unlocked.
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

// Removes from `base` the private folders of runs that ended without removing theirs (killed):
// this user's folders whose lock can be taken. Folders of live runs stay; nothing here fails.
void removeLeftoverFolders(const std::filesystem::path& base);

}  // namespace qlinstall
