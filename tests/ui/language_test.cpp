/*
 * Checks how locale tags become catalogue codes, how the system language list is gathered from the
 * locale variables, and how a menu index picks a code or falls back to the system and finally to
 * English. normalizeLanguage strips region, encoding and modifier parts, maps Simplified Chinese
 * forms to zh-Hans and rejects anything it cannot map. systemLanguages returns raw tags in
 * priority order, and languageForIndex combines both.
 */
#include "qlui/language.hpp"

#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>
#include <memory>

namespace {

using qlui::normalizeLanguage;

TEST(NormalizeLanguage, MapsLocaleTagsToCatalogueCodes) {
    // Only the part before the first underscore, hyphen, dot or at sign counts, lowercased, so fr-
    // gives fr. Chinese also keeps a script: zh tags naming Hant, TW, HK or MO, or with an empty
    // or unknown second part, give nothing. Unknown languages such as sr or iw give nothing.
    // Spaces, colons, control or non-ASCII bytes and an embedded NUL reject the tag, and the
    // length limit falls between 64 and 65 bytes.
    const std::pair<std::string, std::string> cases[] = {
        {"de_DE.UTF-8", "de"},
        {"en-US", "en"},
        {"pt-BR", "pt"},
        {"EN", "en"},
        {"fr_CA@euro", "fr"},
        {"hi_IN", "hi"},
        {"ko-KR", "ko"},
        {"tr", "tr"},
        {"ar-EG", "ar"},
        {"ja.eucJP", "ja"},
        {"fr-", "fr"},
        {"zh-Hans-CN", "zh-Hans"},
        {"zh_CN", "zh-Hans"},
        {"zh", "zh-Hans"},
        {"zh-Hans", "zh-Hans"},
        {"ZH_sg", "zh-Hans"},
        {"zh_CN.GB2312", "zh-Hans"},
        {"zh.UTF-8", "zh-Hans"},
        {"zh-TW", ""},
        {"zh-Hant", ""},
        {"zh-HK", ""},
        {"zh-MO", ""},
        {"zh-Hant-CN", ""},
        {"zh-HK-Hans", ""},
        {"zh-", ""},
        {"zh-x", ""},
        {"sr@latin", ""},
        {"iw", ""},
        {"C", ""},
        {"", ""},
        {"-", ""},
        {"en US", ""},
        {"en:fr", ""},
        {"fr\r", ""},
        {"fr ", ""},
        {"fr\xc3\xa9", ""},
        {std::string("fr\0", 3), ""},
        {"de-" + std::string(61, 'x'), "de"},  // 64 bytes
        {"de-" + std::string(62, 'x'), ""},    // 65 bytes
    };
    for (const auto& [tag, code] : cases) EXPECT_EQ(normalizeLanguage(tag), code) << tag;
}

// Sets the five locale variables for one case (nullptr unsets one).
struct LocaleEnv {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;

    // Each holder sets or unsets one variable; the settings hold only while the returned vector
    // lives, so callers keep it in a local.
    std::vector<std::unique_ptr<qltest::ScopedEnv>> apply() const {
        std::vector<std::unique_ptr<qltest::ScopedEnv>> scoped;
        scoped.push_back(std::make_unique<qltest::ScopedEnv>("LANGUAGE", language));
        scoped.push_back(std::make_unique<qltest::ScopedEnv>("LC_ALL", lcAll));
        scoped.push_back(std::make_unique<qltest::ScopedEnv>("LC_MESSAGES", lcMessages));
        scoped.push_back(std::make_unique<qltest::ScopedEnv>("LANG", lang));
        return scoped;
    }
};

TEST(SystemLanguages, ListsLanguageThenTheMessagesLocale) {
    // 256 bytes is one over the accepted length and 255 the longest kept, so the middle entry of
    // withLong is dropped while the last survives.
    const std::string longTag(256, 'a');
    const std::string longestTag(255, 'a');
    const std::string withLong = "fr:" + longTag + ":" + longestTag;
    struct Case {
        LocaleEnv env;
        std::vector<std::string> expected;
    };
    // LANGUAGE entries come first, with empty ones skipped, then one messages locale taken from
    // LC_ALL, else LC_MESSAGES, else LANG, and an empty LC_ALL counts as unset. Without LANGUAGE
    // only that one locale is listed. A C or POSIX locale yields nothing and does not fall through
    // to LANG, and C inside LANGUAGE is dropped.
    const Case cases[] = {
        {{"fr_FR:de::en", "", nullptr, "ja_JP.UTF-8"}, {"fr_FR", "de", "en", "ja_JP.UTF-8"}},
        {{nullptr, "pt_BR.UTF-8", "de_DE", "ja_JP"}, {"pt_BR.UTF-8"}},
        {{nullptr, nullptr, "de_DE", "ja_JP"}, {"de_DE"}},
        {{nullptr, nullptr, nullptr, "ja_JP"}, {"ja_JP"}},
        {{nullptr, "C", nullptr, "de_DE.UTF-8"}, {}},
        {{nullptr, nullptr, "POSIX", "de_DE.UTF-8"}, {}},
        {{nullptr, nullptr, nullptr, "C.UTF-8"}, {}},
        {{"C:fr", nullptr, nullptr, nullptr}, {"fr"}},
        {{withLong.c_str(), nullptr, nullptr, nullptr}, {"fr", longestTag}},
        {{nullptr, nullptr, nullptr, nullptr}, {}},
    };
    for (const Case& c : cases) {
        const auto scoped = c.env.apply();
        EXPECT_EQ(qlui::systemLanguages(), c.expected)
            << (c.env.language ? c.env.language : "-") << " " << (c.env.lang ? c.env.lang : "-");
    }
}

TEST(LanguageForIndex, PicksACodeOrFollowsTheSystem) {
    // Index n picks languageCodes[n - 1], so 1 is de and 14 is hi. Index 0 and the out-of-range 15
    // and -1 follow the system list, where sr@latin and zh_TW normalize to nothing and pt_BR gives
    // pt before LANG is consulted.
    const auto scoped = LocaleEnv{"sr@latin:zh_TW:pt_BR", nullptr, nullptr, "de_DE.UTF-8"}.apply();
    EXPECT_EQ(qlui::languageForIndex(1), "de");
    EXPECT_EQ(qlui::languageForIndex(2), "en");
    EXPECT_EQ(qlui::languageForIndex(10), "zh-Hans");
    EXPECT_EQ(qlui::languageForIndex(14), "hi");
    EXPECT_EQ(qlui::languageForIndex(0), "pt");
    EXPECT_EQ(qlui::languageForIndex(15), "pt");
    EXPECT_EQ(qlui::languageForIndex(-1), "pt");
}

TEST(LanguageForIndex, FallsBackToEnglish) {
    // sr is not a catalogue code and C.UTF-8 gives no tag, so nothing usable remains and English
    // is chosen.
    const auto scoped = LocaleEnv{"sr", nullptr, nullptr, "C.UTF-8"}.apply();
    EXPECT_EQ(qlui::languageForIndex(0), "en");
    const auto none = LocaleEnv{nullptr, nullptr, nullptr, nullptr}.apply();
    EXPECT_EQ(qlui::languageForIndex(0), "en");
}

}  // namespace
