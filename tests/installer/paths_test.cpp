#include "qlinstall/paths.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(Paths, SafeRelative) {
    const struct {
        const char* path;
        bool safe;
    } cases[] = {
        {"a/./b", true}, {"a//b", true}, {"a..b", true}, {"a/", true}, {".", true},
        {"", false},     {"/a", false},  {"..", false},  {"a/../b", false}, {"a/..", false},
    };
    for (const auto& c : cases) EXPECT_EQ(qlinstall::safeRelative(c.path), c.safe) << c.path;
}

TEST(Paths, CanonicalPathResolvesLinksOrStandardises) {
    qltest::TempDir dir;
    fs::create_directory(dir / "real");
    fs::create_directory_symlink("real", dir / "link");
    const std::string base = qlinstall::canonicalPath(dir.path());
    EXPECT_EQ(qlinstall::canonicalPath(dir / "link"), base + "/real");
    EXPECT_EQ(qlinstall::canonicalPath(dir / "real" / ".." / "x" / "." / "y"), base + "/x/y");
}

TEST(Paths, LinkStaysInside) {
    const struct {
        const char* link;
        const char* target;
        size_t floor;
        bool inside;
    } cases[] = {
        {"a/l", "b", 0, true},
        {"a/l", "../b", 0, true},
        {"a/l", "../../b", 0, false},
        {"a/l", "/etc", 0, false},
        {"a/l", "", 0, false},
        {"l", ".", 0, false},          // the tree's top itself
        {"a/b/l", "../c", 1, true},
        {"a/b/l", "../../a/c", 1, false},  // leaves its top folder, even to come back
        {"a/l", ".", 1, true},          // the top folder itself
        {"a/l", "x/../../b", 1, false},
        {"a/l", "./x/./y", 1, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qlinstall::linkStaysInside(c.link, c.target, c.floor), c.inside)
            << c.link << " -> " << c.target << " floor " << c.floor;
    }
}

}  // namespace
