/*
 * Tests qlinstall::Transaction, which puts a new item in place of a destination, moves any item it
 * displaces into a backup folder under the given label, and undoes its changes on rollback,
 * returning the paths it could not restore. Each test works in its own temporary folder. SetUp
 * stages a new and an old bundle tree and a single new file there. The tests check the backup
 * folder's private mode, the modes of replaced items and backups, newest-first undo, duplicate
 * labels and failed copies. They also inject disk-full failures with DiskFullAt and use
 * expectNoStaging to check that no staging item is left beside the destinations.
 */
#include "installer/fault_injection.hpp"
#include "installer/payload_fixture.hpp"
#include "qlinstall/system.hpp"
#include "qlinstall/transaction.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class TransactionTest : public testing::Test {
protected:
    void SetUp() override {
        // The "new" and "old" trees differ, so comparing snapshots shows which of the two stands
        // at a destination.
        qltest::makeBundleStage(work / "new", "new");
        qltest::makeBundleStage(work / "old", "old");
        fs::create_directories(work / "dest");
        qltest::writeText(work / "file-new", "new file");
    }
    // Only the staged items' own names may stand beside the destinations.
    void expectNoStaging() {
        for (const auto& e : fs::directory_iterator(work / "dest")) {
            // rfind with start position 0 can only match at the very start, so 0 means the name
            // begins with the staging prefix and npos means it does not.
            EXPECT_NE(e.path().filename().string().rfind(qlinstall::kStagingPrefix, 0), 0u)
                << e.path();
        }
    }

    qltest::TempDir work;
    // Not created here: the Transaction constructor is expected to create it.
    fs::path backups = work / "backups" / "run";
};

TEST_F(TransactionTest, ReplacingNothingMakesNoBackupAndRollbackRemoves) {
    qlinstall::Transaction t(backups);
    // The constructor created the backup folder, and the test expects it private to the owner even
    // though nothing was backed up yet.
    EXPECT_EQ(qltest::modeOf(backups), 0700u);
    const fs::path dest = work / "dest" / "Quorlam3D";
    // The destination does not exist yet, so there is nothing to back up.
    t.replace(work / "new" / "Quorlam3D", dest, "b", std::nullopt);
    EXPECT_EQ(qltest::snapshot(dest), qltest::snapshot(work / "new" / "Quorlam3D"));
    ASSERT_EQ(t.changes().size(), 1u);
    EXPECT_FALSE(t.changes()[0].backup);
    // An empty vector from rollback means every change was undone.
    EXPECT_TRUE(t.rollback().empty());
    // symlink_status is used so that a dangling link left at dest would still count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dest)));
    expectNoStaging();
}

TEST_F(TransactionTest, ReplacingAFolderKeepsItsBackupAndRollbackRestoresIt) {
    const fs::path dest = work / "dest" / "Quorlam3D";
    qlinstall::copyItem(work / "old" / "Quorlam3D", dest);
    const auto old = qltest::snapshot(dest);
    qlinstall::Transaction t(backups);
    t.replace(work / "new" / "Quorlam3D", dest, "bundle", std::nullopt);
    EXPECT_EQ(qltest::snapshot(dest), qltest::snapshot(work / "new" / "Quorlam3D"));
    // The displaced folder is kept under the backup folder with the label as its name, and it
    // stays there after rollback.
    EXPECT_EQ(qltest::snapshot(backups / "bundle"), old);
    expectNoStaging();
    EXPECT_TRUE(t.rollback().empty());
    EXPECT_EQ(qltest::snapshot(dest), old);
    EXPECT_EQ(qltest::snapshot(backups / "bundle"), old);
    expectNoStaging();
}

TEST_F(TransactionTest, ModesOfNewItemAndBackup) {
    const struct {
        std::optional<mode_t> mode;
        mode_t newMode;
        mode_t backupMode;
    } cases[] = {{0644, 0644, 0640}, {0600, 0600, 0600}, {std::nullopt, 0604, 0640}};
    for (const auto& c : cases) {
        // A fresh folder per case keeps the same label from clashing between cases.
        qltest::TempDir dir;
        qltest::writeText(dir / "new", "n");
        qltest::writeText(dir / "dest", "o");
        ::chmod((dir / "new").c_str(), 0604);
        ::chmod((dir / "dest").c_str(), 0640);
        qlinstall::Transaction t(dir / "backups");
        t.replace(dir / "new", dir / "dest", "label", c.mode);
        EXPECT_EQ(qltest::modeOf(dir / "dest"), c.newMode);
        EXPECT_EQ(qltest::modeOf(dir / "backups" / "label"), c.backupMode);
        EXPECT_EQ(qltest::readText(dir / "backups" / "label"), "o");
    }
}

TEST_F(TransactionTest, RollbackUndoesNewestFirst) {
    const fs::path dest = work / "dest" / "f";
    qltest::writeText(dest, "original");
    qlinstall::Transaction t(backups);
    t.replace(work / "file-new", dest, "first", std::nullopt);
    qltest::writeText(work / "file-newer", "newer");
    // The second replace backs up the "new file" content that the first one put there.
    t.replace(work / "file-newer", dest, "second", std::nullopt);
    EXPECT_EQ(qltest::readText(dest), "newer");
    EXPECT_TRUE(t.rollback().empty());
    // Undoing "second" first restores "new file", and undoing "first" after it restores
    // "original". Undoing them in the other order would leave "new file".
    EXPECT_EQ(qltest::readText(dest), "original");
}

TEST_F(TransactionTest, ALabelUsedTwiceFailsBeforeTheDestinationIsTouched) {
    const fs::path a = work / "dest" / "a";
    const fs::path b = work / "dest" / "b";
    qltest::writeText(a, "a");
    qltest::writeText(b, "b");
    qlinstall::Transaction t(backups);
    t.replace(work / "file-new", a, "same", std::nullopt);
    // Reusing a label must fail before b is moved or staged, so b keeps its text and only the
    // first change is recorded.
    EXPECT_THROW(t.replace(work / "file-new", b, "same", std::nullopt),
                 fs::filesystem_error);
    EXPECT_EQ(qltest::readText(b), "b");
    EXPECT_EQ(t.changes().size(), 1u);
    expectNoStaging();
}

TEST_F(TransactionTest, AFailedSourceCopyLeavesNothing) {
    qlinstall::Transaction t(backups);
    // The source does not exist, so no change is recorded and nothing, not even a staging copy,
    // appears in dest.
    EXPECT_THROW(t.replace(work / "missing", work / "dest" / "x", "x", std::nullopt),
                 fs::filesystem_error);
    EXPECT_TRUE(t.changes().empty());
    EXPECT_TRUE(fs::is_empty(work / "dest"));
}

TEST_F(TransactionTest, ABackupThatCannotComeBackIsReportedAndTheRestIsUndone) {
    const fs::path a = work / "dest" / "a";
    const fs::path b = work / "dest" / "b";
    qltest::writeText(a, "old a");
    qltest::writeText(b, "old b");
    qlinstall::Transaction t(backups);
    t.replace(work / "file-new", a, "a", std::nullopt);
    t.replace(work / "file-new", b, "b", std::nullopt);
    // Deleting b's backup makes its restore impossible, while a's backup is still intact.
    fs::remove(backups / "b");
    const std::vector<std::string> failed = t.rollback();
    // b is the newest change and fails first, yet rollback goes on and still restores a. Only b's
    // path is reported.
    EXPECT_EQ(failed, std::vector<std::string>{b.string()});
    EXPECT_EQ(qltest::readText(b), "new file");  // whole, never half
    EXPECT_EQ(qltest::readText(a), "old a");
    expectNoStaging();
}

TEST_F(TransactionTest, AFailedRestoreLeavesTheNewFolderWhole) {
    const fs::path dest = work / "dest" / "Quorlam3D";
    qlinstall::copyItem(work / "old" / "Quorlam3D", dest);
    qlinstall::Transaction t(backups);
    t.replace(work / "new" / "Quorlam3D", dest, "bundle", std::nullopt);
    // The injector lives until the end of the test and is given 1 and "rollback.". The test
    // expects the restore of dest to fail and to be reported by path.
    qltest::DiskFullAt disk(1, "rollback.");
    EXPECT_EQ(t.rollback(), std::vector<std::string>{dest.string()});
    EXPECT_EQ(qltest::snapshot(dest), qltest::snapshot(work / "new" / "Quorlam3D"));
    expectNoStaging();
}

TEST_F(TransactionTest, ExistingBackupFolderIsMadePrivate) {
    fs::create_directories(backups);
    ::chmod(backups.c_str(), 0755);
    qlinstall::Transaction t(backups);
    EXPECT_EQ(qltest::modeOf(backups), 0700u);
}

// Every file change of two replacements fails in turn: after rollback the old items are back
// byte for byte, with their modes and link texts.
TEST_F(TransactionTest, EachFailingChangeIsUndone) {
    const fs::path bundle = work / "dest" / "Quorlam3D";
    const fs::path file = work / "dest" / "f";
    qlinstall::copyItem(work / "old" / "Quorlam3D", bundle);
    qltest::writeText(file, "old file");
    ::chmod(file.c_str(), 0640);
    const auto before = qltest::snapshot(work / "dest");
    // Run n makes the n-th injected change fail. The first run that completes with no failure
    // shows that every change point has been tried, which ends the loop. The assertion at the
    // bottom bounds it to 49 failing runs.
    for (int n = 1;; ++n) {
        qltest::TempDir runBackups;
        bool failedRun = false;
        {
            qltest::DiskFullAt disk(n);
            qlinstall::Transaction t(runBackups / "b");
            try {
                t.replace(work / "new" / "Quorlam3D", bundle, "bundle", std::nullopt);
                t.replace(work / "file-new", file, "file", 0644);
            } catch (const fs::filesystem_error& e) {
                failedRun = true;
                // The error that reaches the caller must be the injected ENOSPC, not a different
                // failure raised while cleaning up.
                EXPECT_EQ(e.code().value(), ENOSPC);
                EXPECT_TRUE(t.rollback().empty()) << n;
            }
            if (!failedRun) {
                // A run without failure is rolled back as well, so every iteration starts from the
                // same dest.
                EXPECT_TRUE(t.rollback().empty());
            }
        }
        EXPECT_EQ(qltest::snapshot(work / "dest"), before) << "change " << n;
        if (!failedRun) break;
        ASSERT_LT(n, 50);
    }
}

}  // namespace
