#include "qlinstall/private_folder.hpp"
#include "installer/payload_fixture.hpp"
#include "qlinstall/checkpoint.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kHiddenPrefix = std::string(".") + qlinstall::kPrivateFolderPrefix;

using qltest::itemsIn;
using qltest::lockFolder;

// The hidden folder a run has made and not yet moved into place.
fs::path hiddenFolderIn(const fs::path& base) {
    for (const fs::path& item : itemsIn(base)) {
        if (item.filename().string().rfind(kHiddenPrefix, 0) == 0) return item;
    }
    return {};
}

// The installer's start: make the run's folder, then clear the leftovers beside it.
class PrivateFolderTest : public testing::Test {
protected:
    void TearDown() override { qlinstall::setCheckpointHook({}); }

    // Runs `action` each time a run passes the moment between making its hidden folder and
    // locking it.
    void beforeTheLock(std::function<void()> action) {
        qlinstall::setCheckpointHook([this, action](std::string_view point) {
            if (point != "private.opened") return;
            ++passes;
            action();
        });
    }

    qltest::TempDir base;
    int passes = 0;
};

// Killed runs leave their folders unlocked, under the visible name or, killed before the move,
// under the hidden one; both go. Locked folders belong to live runs and stay, whatever their name.
TEST_F(PrivateFolderTest, CleanupRemovesUnlockedFoldersUnderEitherNameAndKeepsLockedOnes) {
    const std::string uuid = "00000000-0000-4000-8000-00000000000";
    const struct {
        std::string name;
        bool locked;
        bool stays;
    } cases[] = {
        {qlinstall::kPrivateFolderPrefix + uuid + "1", false, false},
        {kHiddenPrefix + uuid + "2", false, false},
        {qlinstall::kPrivateFolderPrefix + uuid + "3", true, true},
        {kHiddenPrefix + uuid + "4", true, true},
        {".cache", false, true},
    };
    std::vector<proc::UniqueFd> locks;
    for (const auto& c : cases) {
        fs::create_directory(base / c.name);
        qltest::writeText(base / c.name / "payload.zip", "bytes");
        if (c.locked) {
            locks.push_back(lockFolder(base / c.name));
            ASSERT_TRUE(locks.back().valid()) << c.name;
        }
    }

    const qlinstall::PrivateFolder own(base.path());
    qlinstall::removeLeftoverFolders(base.path());

    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(base / c.name), c.stays) << c.name;
        if (c.stays) {
            EXPECT_EQ(qltest::readText(base / c.name / "payload.zip"), "bytes") << c.name;
        }
    }
    EXPECT_TRUE(fs::is_directory(own.path()));
}

// Another run's cleanup takes this run's hidden folder before the lock, removing it or still
// holding it; the run makes a new folder and owns that one, locked and private.
TEST_F(PrivateFolderTest, ARunThatLosesItsFolderBeforeLockingItMakesANewOne) {
    const struct {
        const char* name;
        bool cleanupHoldsIt;
    } cases[] = {{"removed", false}, {"held", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qltest::TempDir runBase;
        passes = 0;
        proc::UniqueFd cleanup;
        beforeTheLock([&] {
            if (passes > 1) return;
            if (c.cleanupHoldsIt) {
                cleanup = lockFolder(hiddenFolderIn(runBase.path()));
                ASSERT_TRUE(cleanup.valid());
            } else {
                qlinstall::removeLeftoverFolders(runBase.path());
                ASSERT_TRUE(hiddenFolderIn(runBase.path()).empty());
            }
        });

        const qlinstall::PrivateFolder run(runBase.path());
        EXPECT_EQ(passes, 2);
        EXPECT_EQ(itemsIn(runBase.path()), std::vector<fs::path>{run.path()});
        EXPECT_EQ(qltest::modeOf(run.path()), 0700u);
        EXPECT_FALSE(lockFolder(run.path()).valid());  // still the run's
        qltest::writeText(run.path() / "payload.zip", "bytes");
        qlinstall::removeLeftoverFolders(runBase.path());
        EXPECT_EQ(qltest::readText(run.path() / "payload.zip"), "bytes");
    }
}

// A run whose every folder is taken before the lock gives up with the system's error and
// leaves nothing behind.
TEST_F(PrivateFolderTest, ARunThatKeepsLosingItsFolderFails) {
    beforeTheLock([this] { qlinstall::removeLeftoverFolders(base.path()); });
    try {
        const qlinstall::PrivateFolder run(base.path());
        ADD_FAILURE() << "made " << run.path();
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
    EXPECT_GT(passes, 1);
    EXPECT_TRUE(fs::is_empty(base.path()));
}

}  // namespace
