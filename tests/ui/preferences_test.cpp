/*
 * Checks where the per-product language preference lives and how it is read and written.
 * familyFolder and preferencePath derive the file location from a home folder and XDG_DATA_HOME.
 * readLanguage accepts only a small regular file whose first line is an exact catalogue code.
 * saveLanguage validates the code before touching the disk, writes owner-only, and on failure
 * leaves no temporary file behind. The Preferences fixture gives each test an empty home with
 * XDG_DATA_HOME unset, so the default location under .local/share applies unless a test sets it.
 */
#include "qlui/preferences.hpp"

#include "qlui/catalog.hpp"
#include "qlui/family_folder.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Creates missing parent folders so cases can write the preference file into a fresh home.
void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Sorted so the comparison does not depend on directory iteration order, which the filesystem
// leaves unspecified.
std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Preferences : public ::testing::Test {
  protected:
    qltest::TempDir home_{"qlui-home"};
    qltest::ScopedEnv dataHome_{"XDG_DATA_HOME", nullptr};

    std::string home() const { return home_.path().string(); }
    fs::path folder() const {
        return home_.path() / ".local" / "share" / "Quorlam" / "Preferences";
    }
    fs::path file3d() const { return folder() / "3d-language.txt"; }
};

// Only an absolute XDG_DATA_HOME replaces HOME/.local/share; a relative or empty value is ignored.
TEST_F(Preferences, FamilyFolderFollowsAnAbsoluteDataHome) {
    EXPECT_EQ(qlui::familyFolder("/home/anna"), fs::path("/home/anna/.local/share/Quorlam"));
    {
        qltest::ScopedEnv absolute("XDG_DATA_HOME", "/data/anna");
        EXPECT_EQ(qlui::familyFolder("/home/anna"), fs::path("/data/anna/Quorlam"));
        EXPECT_EQ(qlui::preferencePath(1, "/home/anna"),
                  fs::path("/data/anna/Quorlam/Preferences/3d-language.txt"));
    }
    qltest::ScopedEnv relative("XDG_DATA_HOME", "data");
    EXPECT_EQ(qlui::familyFolder("/home/anna"), fs::path("/home/anna/.local/share/Quorlam"));
    qltest::ScopedEnv empty("XDG_DATA_HOME", "");
    EXPECT_EQ(qlui::familyFolder("/home/anna"), fs::path("/home/anna/.local/share/Quorlam"));
}

// Product 1 has the 3d file; every other number tested, including 2 and -1, maps to the 2d file.
TEST_F(Preferences, PathNamesTheProductFile) {
    EXPECT_EQ(qlui::preferencePath(1, "/h"),
              fs::path("/h/.local/share/Quorlam/Preferences/3d-language.txt"));
    EXPECT_EQ(qlui::preferencePath(0, "/h"),
              fs::path("/h/.local/share/Quorlam/Preferences/2d-language.txt"));
    EXPECT_EQ(qlui::preferencePath(2, "/h"), qlui::preferencePath(0, "/h"));
    EXPECT_EQ(qlui::preferencePath(-1, "/h"), qlui::preferencePath(0, "/h"));
}

// setUp prepares the 3d file location in its own way, and expected is what readLanguage(1) must
// then return, with an empty string meaning the file is rejected.
struct ReadCase {
    const char* name;
    std::function<void(const fs::path& file)> setUp;
    std::string expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

void content(const fs::path& file, const std::string& text) {
    writeFile(file, text);
}

// Accepted: an exact code on the first line, with or without a line feed, and with anything after
// that line up to a 66-byte file. Rejected: case or whitespace changes, a carriage return, locale
// tags, unknown codes, a NUL byte, files of 67 bytes or more, and anything at the path that is not
// a regular file.
const ReadCase kReadCases[] = {
    {"CodeAndLineFeed", [](const fs::path& f) { content(f, "fr\n"); }, "fr"},
    {"CodeWithoutLineFeed", [](const fs::path& f) { content(f, "fr"); }, "fr"},
    {"OnlyTheFirstLine", [](const fs::path& f) { content(f, "ja\nfr\n"); }, "ja"},
    {"SimplifiedChinese", [](const fs::path& f) { content(f, "zh-Hans\n"); }, "zh-Hans"},
    {"UpperCase", [](const fs::path& f) { content(f, "FR\n"); }, ""},
    {"TrailingSpace", [](const fs::path& f) { content(f, "fr \n"); }, ""},
    {"CarriageReturn", [](const fs::path& f) { content(f, "fr\r\n"); }, ""},
    {"LowerCaseChinese", [](const fs::path& f) { content(f, "zh-hans\n"); }, ""},
    {"LocaleTag", [](const fs::path& f) { content(f, "fr_FR\n"); }, ""},
    {"UnknownCode", [](const fs::path& f) { content(f, "sr\n"); }, ""},
    {"Empty", [](const fs::path& f) { content(f, ""); }, ""},
    {"NulByte", [](const fs::path& f) { content(f, std::string("fr\0\n", 4)); }, ""},
    {"SixtySixBytes", [](const fs::path& f) { content(f, "fr\n" + std::string(63, ' ')); }, "fr"},
    {"SixtySevenBytes", [](const fs::path& f) { content(f, "fr\n" + std::string(64, ' ')); }, ""},
    {"Large", [](const fs::path& f) { content(f, "fr\n" + std::string(1 << 20, 'x')); }, ""},
    {"MissingFolder", [](const fs::path&) {}, ""},
    {"MissingFile", [](const fs::path& f) { fs::create_directories(f.parent_path()); }, ""},
    {"SymbolicLink",
     [](const fs::path& f) {
         // The last path component is a link to a valid file in the same folder, and the read
         // refuses to follow it.
         content(f.parent_path() / "elsewhere.txt", "fr\n");
         fs::create_symlink("elsewhere.txt", f);
     },
     ""},
    {"Fifo",
     [](const fs::path& f) {
         fs::create_directories(f.parent_path());
         // ASSERT inside the lambda only returns from the lambda, so the test still calls
         // readLanguage; the case can only finish if that read does not block opening a FIFO that
         // has no writer.
         ASSERT_EQ(mkfifo(f.c_str(), 0600), 0);
     },
     ""},
    {"Folder", [](const fs::path& f) { fs::create_directories(f); }, ""},
    {"LinkedFolderAbove",
     [](const fs::path& f) {
         // Here the link is the Preferences folder itself, not the file, and the read follows it:
         // only a link at the file is refused.
         const fs::path real = f.parent_path().parent_path() / "RealPreferences";
         content(real / "3d-language.txt", "it\n");
         fs::create_directory_symlink(real, f.parent_path());
     },
     "it"},
};

class ReadLanguage : public Preferences, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadLanguage, AcceptsOnlyARegularFileHoldingACode) {
    GetParam().setUp(file3d());
    EXPECT_EQ(qlui::readLanguage(1, home()), GetParam().expected);
    // Only the 3d file is ever prepared, so product 0 always finds nothing.
    EXPECT_EQ(qlui::readLanguage(0, home()), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadLanguage, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Preferences, ReadNeedsAHome) {
    const qltest::TempDir data;
    qltest::ScopedEnv dataHome("XDG_DATA_HOME", data.path().c_str());
    // The file sits where XDG_DATA_HOME points, yet an empty home still gives nothing, so a home
    // is required even when the path does not use it.
    writeFile(data / "Quorlam/Preferences/3d-language.txt", "fr\n");
    EXPECT_EQ(qlui::readLanguage(1, ""), "");
    EXPECT_EQ(qlui::readLanguage(1, home()), "fr");
}

TEST_F(Preferences, SaveWritesTheCodeAndALineFeedForTheOwnerOnly) {
    ASSERT_TRUE(qlui::saveLanguage(1, "zh-Hans", home()));
    EXPECT_EQ(readFile(file3d()), "zh-Hans\n");
    struct stat info {};
    ASSERT_EQ(stat(file3d().c_str(), &info), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type, so the file must be exactly owner read-write.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // Only the preference file is present, so nothing else written while saving is left in the
    // folder.
    EXPECT_EQ(folderEntries(folder()), std::vector<std::string>{"3d-language.txt"});
    EXPECT_EQ(qlui::readLanguage(1, home()), "zh-Hans");
    EXPECT_EQ(qlui::readLanguage(0, home()), "");
}

TEST_F(Preferences, SaveReplacesTheProductsOwnFile) {
    writeFile(file3d(), "fr\n");
    ASSERT_TRUE(qlui::saveLanguage(1, "ja", home()));
    ASSERT_TRUE(qlui::saveLanguage(0, "ko", home()));
    // Product 7 shares the 2d file with product 0, so ar replaces ko there.
    ASSERT_TRUE(qlui::saveLanguage(7, "ar", home()));
    EXPECT_EQ(readFile(file3d()), "ja\n");
    EXPECT_EQ(readFile(folder() / "2d-language.txt"), "ar\n");
    EXPECT_EQ(folderEntries(folder()),
              (std::vector<std::string>{"2d-language.txt", "3d-language.txt"}));
}

TEST_F(Preferences, EveryCodeRoundTrips) {
    // Every catalogue code must survive saving and reading back unchanged, including zh-Hans with
    // its capital H.
    for (const char* code : qlui::languageCodes) {
        ASSERT_TRUE(qlui::saveLanguage(1, code, home())) << code;
        EXPECT_EQ(qlui::readLanguage(1, home()), code);
    }
}

TEST_F(Preferences, SaveRefusesWhatIsNotACodeWithoutTouchingTheDisk) {
    EXPECT_FALSE(qlui::saveLanguage(1, "EN", home()));
    EXPECT_FALSE(qlui::saveLanguage(1, "", home()));
    EXPECT_FALSE(qlui::saveLanguage(1, "en-US", home()));
    EXPECT_FALSE(qlui::saveLanguage(1, "zh_CN", home()));
    EXPECT_FALSE(qlui::saveLanguage(1, "sr", home()));
    // No folder was created by any refused save, so code validation runs before the disk is
    // touched.
    EXPECT_FALSE(fs::exists(home_.path() / ".local"));

    const qltest::TempDir data;
    qltest::ScopedEnv dataHome("XDG_DATA_HOME", data.path().c_str());
    // With an empty home the save fails even though XDG_DATA_HOME would give a location, and
    // nothing is created there.
    EXPECT_FALSE(qlui::saveLanguage(1, "en", ""));
    EXPECT_TRUE(fs::is_empty(data.path()));
}

TEST_F(Preferences, SaveNeverWritesThroughALink) {
    const fs::path target = home_.path() / "target.txt";
    writeFile(target, "fr\n");
    fs::create_directories(folder());
    fs::create_symlink(target, file3d());
    // The save is refused when the file is a link, leaving the link, its target and the folder
    // contents as they were.
    EXPECT_FALSE(qlui::saveLanguage(1, "ja", home()));
    EXPECT_EQ(readFile(target), "fr\n");
    EXPECT_TRUE(fs::is_symlink(file3d()));
    EXPECT_EQ(folderEntries(folder()), std::vector<std::string>{"3d-language.txt"});

    // A dangling link is not followed either: nothing appears at its target.
    fs::remove(target);
    EXPECT_FALSE(qlui::saveLanguage(1, "ja", home()));
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(Preferences, FailedSaveLeavesNoTemporaryFile) {
    fs::create_directories(file3d());  // a folder where the file belongs: rename fails
    EXPECT_FALSE(qlui::saveLanguage(1, "ja", home()));
    // The failed rename must not leave its temporary file beside the folder.
    EXPECT_EQ(folderEntries(folder()), std::vector<std::string>{"3d-language.txt"});
    EXPECT_TRUE(fs::is_directory(file3d()));
}

TEST_F(Preferences, SaveFailsWhenTheFolderCannotBeMade) {
    // A plain file where the Quorlam folder belongs makes creating the Preferences folder fail, so
    // the save reports false.
    writeFile(home_.path() / ".local" / "share" / "Quorlam", "a file, not a folder");
    EXPECT_FALSE(qlui::saveLanguage(1, "ja", home()));
}

}  // namespace
