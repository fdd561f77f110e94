#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qlinstall {

// Makes each replacement of a destination undoable through a copy in the backup folder.
// New items are prepared beside the destination and swapped in with one rename, so a
// destination always holds either the old or the new item.
class Transaction {
public:
    struct Change {
        std::filesystem::path destination;
        std::optional<std::filesystem::path> backup;
    };

    // Creates the backup folder with mode 0700.
    explicit Transaction(std::filesystem::path backupRoot);

    void replace(const std::filesystem::path& source, const std::filesystem::path& destination,
                 const std::string& label, std::optional<mode_t> mode);

    // Undoes the changes newest first; returns the destinations it could not restore.
    std::vector<std::string> rollback() noexcept;

    const std::vector<Change>& changes() const { return changes_; }
    const std::filesystem::path& backupRoot() const { return backupRoot_; }

private:
    std::vector<Change> changes_;
    std::filesystem::path backupRoot_;
};

// The name prefix of the items prepared beside a destination.
inline constexpr const char* kStagingPrefix = ".nimbrel-install-";

// Removes staging items that a killed run left in the folder.
void clearStaging(const std::filesystem::path& folder);

}  // namespace qlinstall
