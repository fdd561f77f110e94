/*
 * Checks the import receipt, a one-line file under the data folder that names the last imported
 * package by absolute path. writeReceipt refuses paths that readReceipt could not take back.
 * readReceipt returns the path and the receipt file's modification time in nanoseconds only when
 * the line names an existing regular file with the expected file name, and otherwise an empty path
 * and -1. The fixture creates two package files in a temporary home and unsets XDG_DATA_HOME.
 */
#include "qlui/receipt.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "qltest/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

class ReceiptTest : public testing::Test {
protected:
    // Members initialize in declaration order, home_ before dataHome_, and the body runs after
    // both, so the package files land in the temporary home.
    ReceiptTest() : dataHome_("XDG_DATA_HOME", nullptr) {
        fs::create_directories(home_ / "pkg");
        std::ofstream(home_ / "pkg" / "origin.qld") << "x";
        std::ofstream(home_ / "pkg" / "route.qld") << "x";
    }
    std::string home() const { return home_.path().string(); }
    std::string package(const std::string& name) const { return (home_ / "pkg" / name).string(); }
    // Writes arbitrary bytes where the receipt for relativeName lives, bypassing the checks of
    // writeReceipt.
    void writeRaw(const std::string& relativeName, const std::string& bytes) {
        const fs::path file = qlui::receiptPath(home(), relativeName);
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    qltest::TempDir home_{"receipt-test"};
    qltest::ScopedEnv dataHome_;
};

TEST_F(ReceiptTest, WrittenReceiptReadsBackWithItsTime) {
    ASSERT_TRUE(qlui::writeReceipt(home(), qlui::kPlaceReceipt, package("origin.qld")));
    // kPlaceReceipt resolves to this file under the default data folder, since XDG_DATA_HOME is
    // unset.
    const fs::path file = home_ / ".local/share/Quorlam/Quorlam 3D/last-import.txt";
    std::ifstream in(file, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, package("origin.qld") + "\n");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    const qlui::Receipt receipt = qlui::readReceipt(home(), qlui::kPlaceReceipt, "origin.qld");
    EXPECT_EQ(receipt.path, package("origin.qld"));
    // Seconds scaled to nanoseconds plus the nanosecond part, so 5 s and 250 ns give 5000000250.
    EXPECT_EQ(receipt.modified, int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);
}

TEST_F(ReceiptTest, UnusableReceipts) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each byte string must be rejected. The named file must exist, be a regular file and carry
    // the expected name, so origin.qld fails for the route receipt. The line must end in a bare
    // line feed with no NUL, and this long line is 1 + 4087 + 10 = 4098 bytes, over the 4096
    // accepted.
    const Case cases[] = {
        {"empty file", ""},
        {"carriage return before the line feed", package("route.qld") + "\r\n"},
        {"other file name", package("origin.qld") + "\n"},
        {"named file missing", (home_ / "gone" / "route.qld").string() + "\n"},
        {"first line too long", "/" + std::string(4087, 'a') + "/route.qld\n"},
        {"folder, not a file", (home_ / "pkg").string() + "\n"},
        // The file test stops at the NUL, the name test reads past it: an existing file before
        // the NUL must not pass for the package.
        {"NUL byte in the line", package("route.qld") + std::string(1, '\0') + "/route.qld\n"},
        {"NUL byte at the end", package("route.qld") + std::string(1, '\0') + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeRaw(qlui::kRouteReceipt, c.bytes);
        const qlui::Receipt receipt = qlui::readReceipt(home(), qlui::kRouteReceipt, "route.qld");
        EXPECT_EQ(receipt.path, "");
        EXPECT_EQ(receipt.modified, -1);
    }
    // Only the first line counts; text after its line feed is ignored.
    writeRaw(qlui::kRouteReceipt, package("route.qld") + "\nsecond line");
    EXPECT_EQ(qlui::readReceipt(home(), qlui::kRouteReceipt, "route.qld").path,
              package("route.qld"));
}

TEST_F(ReceiptTest, NoHomeMeansNoReceipt) {
    // Without a home there is no receipt location, so writing fails and reading reports the
    // missing time as -1.
    EXPECT_TRUE(qlui::receiptPath("", qlui::kFamilyPlaceReceipt).empty());
    EXPECT_FALSE(qlui::writeReceipt("", qlui::kPlaceReceipt, package("origin.qld")));
    EXPECT_EQ(qlui::readReceipt("", qlui::kPlaceReceipt, "origin.qld").modified, -1);
}

// A path that the reader could not take back is not written, and the old receipt stays.
TEST_F(ReceiptTest, PathsThatCannotBeReadBackAreNotWritten) {
    ASSERT_TRUE(qlui::writeReceipt(home(), qlui::kRouteReceipt, package("route.qld")));
    // Refused: empty, relative, containing a line feed, 1 + 4088 + 10 = 4099 bytes long, and
    // containing a NUL byte.
    const std::string refused[] = {
        "",
        "relative/route.qld",
        (home_ / "a\nb" / "route.qld").string(),
        "/" + std::string(4088, 'a') + "/route.qld",
        package("route.qld") + std::string(1, '\0') + "/route.qld",
    };
    for (const std::string& path : refused) {
        EXPECT_FALSE(qlui::writeReceipt(home(), qlui::kRouteReceipt, path)) << path.size();
    }
    EXPECT_EQ(qlui::readReceipt(home(), qlui::kRouteReceipt, "route.qld").path,
              package("route.qld"));
    // 1 + 4085 + 10 bytes make exactly 4096, the longest path accepted.
    const std::string longest = "/" + std::string(4085, 'a') + "/route.qld";
    ASSERT_EQ(longest.size(), qlui::kReceiptPathLimit);
    EXPECT_TRUE(qlui::writeReceipt(home(), qlui::kRouteReceipt, longest));
}

}  // namespace
