#include "qlinstall/paths.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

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

// A link text placed at `link`, the top folder it must not leave (`floor` components below the
// tree's top) and whether it stays inside.
struct LinkCase {
    const char* link;
    const char* target;
    size_t floor;
    bool inside;
};

TEST(Paths, LinkStaysInside) {
    const LinkCase cases[] = {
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

// A small tree, b/ a folder with the file f, and links of its own; each question is asked of a
// link text placed at `link` (the link itself need not exist).
TEST(Paths, LinkResolvesInsideTheTreeItself) {
    qltest::TempDir dir;
    const fs::path top = dir / "top";
    fs::create_directories(top / "b");
    std::ofstream(top / "b" / "f") << "f";
    fs::create_symlink(".", top / "b" / "dot");               // b itself
    fs::create_symlink("dot/dot/../..", top / "b" / "up");    // reads as b, is above top
    fs::create_symlink("loop2", top / "b" / "loop1");
    fs::create_symlink("loop1", top / "b" / "loop2");
    fs::create_symlink("f", top / "b" / "tof");
    const LinkCase cases[] = {
        {"b/l", "f", 1, true},
        {"b/l", "tof", 1, true},                   // a link to a link to a file
        {"b/l", "dot/dot/f", 1, true},
        {"b/l", "dot/..", 1, false},               // "dot/.." is top, above b
        {"l", "b/dot/../b/f", 0, true},            // top is allowed below floor 0
        {"b/l", "dot/dot/dot/../../../x", 0, false},
        {"b/l", "up", 0, false},                   // a link to a link that leaves
        {"b/l", "up/top/b/f", 0, false},           // out and back in still leaves
        {"b/l", "loop1", 1, false},
        {"b/l", "missing", 1, false},
        {"b/l", "f/x", 1, false},                  // a file is no folder
        {"b/l", "f/.", 1, false},
        {"b/l", "/etc", 1, false},
        {"b/l", "", 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qlinstall::linkResolvesInside(top, c.link, c.target, c.floor), c.inside)
            << c.link << " -> " << c.target << " floor " << c.floor;
    }
}

}  // namespace
