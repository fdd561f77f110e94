/*
 * Checks how the process-wide interface language is chosen and stored. A usable per-product
 * preference file wins over the system locale variables, and the choice never changes after the
 * first call, even once a new code is saved. persistInitialLanguage writes the chosen code only
 * where no usable file exists. Each scenario function builds its own home folder and locale
 * variables through Environment and collects its checks in Child. It then returns an exit status
 * that a death-test wrapper requires to be 0, so every scenario starts in a process where no
 * language is fixed yet.
 */
#include "qlui/preferences.hpp"

#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// The current language is fixed once per process, so each case runs in a fresh child process
// (the "threadsafe" death-test style starts the test program anew).

namespace {

namespace fs = std::filesystem;

// Records failures instead of aborting, so a scenario runs all its checks and reports them through
// one exit status; each failed check names itself on stderr, where the death-test output shows it.
class Child {
  public:
    void expect(bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what);
            failed_ = true;
        }
    }
    int exitCode() const { return failed_ ? 1 : 0; }

  private:
    bool failed_ = false;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Members are built in declaration order, so home exists before HOME points at it; XDG_DATA_HOME,
// LC_ALL and LC_MESSAGES are unset so only LANGUAGE and LANG decide the system language and the
// preference folder lies under HOME.
struct Environment {
    qltest::TempDir home{"qlui-home"};
    qltest::ScopedEnv homeVariable{"HOME", home.path().c_str()};
    qltest::ScopedEnv dataHome{"XDG_DATA_HOME", nullptr};
    qltest::ScopedEnv lcAll{"LC_ALL", nullptr};
    qltest::ScopedEnv lcMessages{"LC_MESSAGES", nullptr};
    qltest::ScopedEnv language;
    qltest::ScopedEnv lang;

    Environment(const char* languageList, const char* locale)
        : language("LANGUAGE", languageList), lang("LANG", locale) {}

    // With an empty name the path ends in a separator, so parent_path() of it is the Preferences
    // folder itself.
    fs::path file(const char* name) const {
        return home.path() / ".local" / "share" / "Quorlam" / "Preferences" / name;
    }
};

int storedCodeWinsAndStaysFixed() {
    Child child;
    // LANGUAGE starts with sr, which is not a catalogue code, so ja is the first usable system
    // language and LANG is never reached.
    Environment env("sr:ja_JP:fr", "de_DE.UTF-8");
    fs::create_directories(env.file("").parent_path());
    std::ofstream(env.file("3d-language.txt")) << "it\n";

    child.expect(qlui::currentLanguage(1) == "it", "product 1 reads its file");
    child.expect(qlui::currentLanguage(0) == "ja", "product 0 takes the first system language");
    // Product numbers other than 1 share the 2d file, which is absent here, so product 5 resolves
    // like product 0.
    child.expect(qlui::currentLanguage(5) == "ja", "other products read entry 0");

    child.expect(qlui::saveLanguage(1, "ko", env.home.path().string()), "save");
    child.expect(qlui::currentLanguage(1) == "it", "a later save does not change the process");

    // The 3d file now holds ko, a valid code, so it is left as is even though the process keeps
    // using it.
    qlui::persistInitialLanguage(1);
    child.expect(readFile(env.file("3d-language.txt")) == "ko\n", "a usable file is kept");
    qlui::persistInitialLanguage(0);
    child.expect(readFile(env.file("2d-language.txt")) == "ja\n", "the initial code is stored");
    return child.exitCode();
}

int unusableFileFallsBackToEnglish() {
    Child child;
    // LANGUAGE unset and LANG a C locale leave no system language, and FR fails because a stored
    // code must match exactly, case included.
    Environment env(nullptr, "C.UTF-8");
    fs::create_directories(env.file("").parent_path());
    std::ofstream(env.file("3d-language.txt")) << "FR\n";

    child.expect(qlui::currentLanguage(1) == "en", "unusable file and no system language");
    qlui::persistInitialLanguage(1);
    child.expect(readFile(env.file("3d-language.txt")) == "en\n", "the unusable file is replaced");
    return child.exitCode();
}

int withoutHomeNothingIsStored() {
    Child child;
    Environment env(nullptr, "pt_BR.UTF-8");
    // Declared after env, so it unsets the HOME that env set and is undone first.
    qltest::ScopedEnv noHome("HOME", nullptr);
    child.expect(qlui::currentLanguage(1) == "pt", "system language without a home");
    qlui::persistInitialLanguage(1);
    child.expect(!fs::exists(env.home.path() / ".local"), "nothing written");
    return child.exitCode();
}

class CurrentLanguage : public ::testing::Test {
  protected:
    // A forked child would inherit any language the parent had already fixed.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CurrentLanguage, StoredCodeWinsAndStaysFixedForTheProcess) {
    // std::exit turns the scenario's result into the exit status that ExitedWithCode(0) checks;
    // the empty pattern accepts any stderr text.
    EXPECT_EXIT(std::exit(storedCodeWinsAndStaysFixed()), ::testing::ExitedWithCode(0), "");
}

TEST_F(CurrentLanguage, UnusableFileFallsBackToEnglishAndIsReplaced) {
    EXPECT_EXIT(std::exit(unusableFileFallsBackToEnglish()), ::testing::ExitedWithCode(0), "");
}

TEST_F(CurrentLanguage, WithoutAHomeUsesTheSystemLanguageAndStoresNothing) {
    EXPECT_EXIT(std::exit(withoutHomeNothingIsStored()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
