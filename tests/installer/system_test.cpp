/*
 * Tests the filesystem and naming helpers in qlinstall/system. expand replaces only a leading "~"
 * that stands alone or before a slash. timestamp and randomUuid have fixed formats, and makeDir
 * with the private flag set resets an existing folder to 0700. exists also counts dangling links,
 * and writableAncestor judges the nearest existing folder. writeTemp replaces a file with a given
 * mode and leaves no temporary file behind, while copyItem keeps links and modes and refuses an
 * existing target.
 */
#include "installer/payload_fixture.hpp"
#include "qlinstall/system.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(System, ExpandTilde) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"~", "/home/u"}, {"~/OFX", "/home/u/OFX"}, {"~other/x", "~other/x"},
        {"/opt/x", "/opt/x"}, {"", ""},          {"rel/x", "rel/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qlinstall::expand(c.path, "/home/u"), c.expected) << c.path;
    }
}

TEST(System, TimestampIsDateTimeMillisecondsAndSixHexDigits) {
    const std::string t = qlinstall::timestamp();
    // 8 date digits, 6 time digits, 3 millisecond digits and 6 hex digits, plus three dashes, give
    // 26 characters.
    EXPECT_EQ(t.size(), 26u);
    EXPECT_TRUE(std::regex_match(t, std::regex("[0-9]{8}-[0-9]{6}-[0-9]{3}-[0-9A-F]{6}"))) << t;
}

TEST(System, UuidIsUpperCaseVersionFour) {
    const std::string u = qlinstall::randomUuid();
    // The third group starts with 4 for version four, and the fourth group starts with 8, 9, A or
    // B for the variant.
    EXPECT_TRUE(std::regex_match(
        u, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << u;
    // Two calls in a row must differ.
    EXPECT_NE(u, qlinstall::randomUuid());
}

TEST(System, MakeDirPrivateResetsAnExistingFolder) {
    qltest::TempDir dir;
    const fs::path folder = dir / "a" / "b";
    // Also creates the missing parent "a"; the chmod then loosens the folder, so the private call
    // has something to reset.
    qlinstall::makeDir(folder, false);
    ::chmod(folder.c_str(), 0755);
    qlinstall::makeDir(folder, true);
    EXPECT_EQ(qltest::modeOf(folder), 0700u);
}

TEST(System, ExistsCountsDanglingLinks) {
    qltest::TempDir dir;
    fs::create_symlink("missing", dir / "l");
    EXPECT_TRUE(qlinstall::exists(dir / "l"));
    // A link counts even when its target is missing, but a path where nothing exists does not.
    EXPECT_FALSE(qlinstall::exists(dir / "missing"));
}

TEST(System, WritableAncestorAnswersForTheNearestExistingFolder) {
    qltest::TempDir dir;
    // Neither x nor y exists, so the answer comes from the temporary folder itself.
    EXPECT_TRUE(qlinstall::writableAncestor(dir / "x" / "y"));
    // Only "/" exists on this path, so the answer must match whether root is writable for the
    // test's user.
    EXPECT_EQ(qlinstall::writableAncestor("/nonexistent-ql/a/b"), ::access("/", W_OK) == 0);
}

TEST(System, WriteTempReplacesWithTheMode) {
    qltest::TempDir dir;
    qltest::writeText(dir / "f", "old");
    // The return value is the target path; the old file is replaced with the given mode.
    EXPECT_EQ(qlinstall::writeTemp("new", dir / "f", 0644), dir / "f");
    EXPECT_EQ(qltest::readText(dir / "f"), "new");
    EXPECT_EQ(qltest::modeOf(dir / "f"), 0644u);
    // Without a mode, the new file gets 0600.
    qlinstall::writeTemp("x", dir / "g");
    EXPECT_EQ(qltest::modeOf(dir / "g"), 0600u);
    // Exactly f and g remain, so no temporary file was left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(System, CopyItemKeepsLinksAndModes) {
    qltest::TempDir dir;
    qltest::makeBundleStage(dir / "stage", "v");
    ::chmod((dir / "stage" / "Quorlam3D").c_str(), 0750);
    qlinstall::copyItem(dir / "stage", dir / "copy");
    EXPECT_EQ(qltest::snapshot(dir / "stage"), qltest::snapshot(dir / "copy"));
    // The copy already exists, so a second copy onto it throws instead of merging or overwriting.
    EXPECT_THROW(qlinstall::copyItem(dir / "stage", dir / "copy"), fs::filesystem_error);
}

}  // namespace
