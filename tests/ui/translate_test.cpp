/*
 * Checks translation of German interface texts through the catalogue table, where column 0 holds
 * the German key and the next columns follow languageCodes, with English in column 1. translate
 * finds a row by exact key and a column by exact code. It falls back to English for an unknown
 * code and to the text itself when no row matches. translateIn applies the same lookup to any
 * table laid out this way, so a small table can show the empty-entry and placeholder fallbacks.
 */
#include "qlui/translate.hpp"

#include "qlui/format_placeholders.hpp"

#include <gtest/gtest.h>
#include <cstring>

namespace {

using qlui::catalog;
using qlui::catalogRows;
using qlui::languageCodes;
using qlui::languageCount;
using qlui::translate;

struct Lookup {
    const char* text;
    const char* language;
    const char* expected;
};

TEST(Translate, LooksUpTheLanguageByItsExactCode) {
    // Codes match exactly: EN, zh-hans, empty and unknown codes get the English column, while de
    // returns the German key itself.
    const Lookup cases[] = {
        {"Sprache", "ja", "言語"},
        {"Sprache", "de", "Sprache"},
        {"Sprache", "en", "Language"},
        {"Sprache", "EN", "Language"},
        {"Sprache", "", "Language"},
        {"Sprache", "xx", "Language"},
        {"Sprache", "zh-hans", "Language"},
        {"Sprache", "zh-Hans", "语言"},
        {"Sprache", "ru", "Язык"},
        {"Sprache", "es", "Idioma"},
        {"Sprache", "fr", "Langue"},
        {"Sprache", "pt", "Idioma"},
        {"Sprache", "it", "Lingua"},
        {"Sprache", "pl", "Język"},
        {"Sprache", "tr", "Dil"},
        {"Sprache", "ko", "언어"},
        {"Sprache", "ar", "اللغة"},
        {"Sprache", "hi", "भाषा"},
        {"Automatisch (Systemsprache)", "ko", "자동(시스템 언어)"},
        {"Die Sprache wird nur auf diesem Gerät gespeichert.", "fr",
         "La langue est enregistrée uniquement sur cet appareil."},
        {"Sprache lokal gespeichert. Bitte DaVinci Resolve neu starten, damit alle Beschriftungen "
         "aktualisiert werden.",
         "tr",
         "Dil yerel olarak kaydedildi. Tüm etiketlerin güncellenmesi için lütfen DaVinci "
         "Resolve'u yeniden başlat."},
        {"Die Sprache konnte nicht lokal gespeichert werden.", "fr",
         "Impossible d’enregistrer la langue localement."},
        {"Quorlam 3D", "ar", "Quorlam 3D"},
    };
    for (const Lookup& c : cases) {
        EXPECT_EQ(translate(c.text, c.language), c.expected) << c.text << " / " << c.language;
    }
}

TEST(Translate, TextsWithoutARowStayGerman) {
    // Matching compares the whole string, length included, so near misses and embedded NULs come
    // back unchanged for every code and for an unknown one.
    const std::string texts[] = {
        "Sprache ",                   // a trailing space is another text
        "Sprach",                     // a prefix of a key
        std::string("Sprache\0", 8),  // an embedded NUL byte never matches
        std::string("Sprache\0ja", 10),
        "Offline bereit. Begrenzter Detailbereich.",  // the key begins with a line feed
        "\xff\xfe",
    };
    for (const std::string& text : texts) {
        for (const char* code : languageCodes) EXPECT_EQ(translate(text, code), text) << code;
        EXPECT_EQ(translate(text, "xx"), text);
    }
}

TEST(Translate, EmptyTextStaysEmpty) {
    for (const char* code : languageCodes) EXPECT_EQ(translate("", code), "");
    EXPECT_EQ(translate("", ""), "");
}

TEST(Translate, KeyWithALeadingLineFeedIsFoundWithIt) {
    const std::string key = "\nOffline bereit. Begrenzter Detailbereich.";
    // The catalogue's first row is this key, with the leading line feed that sorts it before the
    // others.
    ASSERT_STREQ(catalog[0][0], key.c_str());
    const std::string french = translate(key, "fr");
    // Column 4 is the French column, since translate(key, "fr") must return it.
    EXPECT_EQ(french, catalog[0][4]);
    EXPECT_NE(french, key);
    EXPECT_EQ(french.front(), '\n');
}

// Every key, looked up in every language, lands on its own row: the search covers the table.
TEST(Translate, EveryKeyFindsItsOwnRow) {
    // Checks every cell, so every key must be reachable from every code; a search that skipped
    // part of the table would fail here.
    for (std::size_t row = 0; row < catalogRows; ++row) {
        for (std::size_t column = 0; column < languageCount; ++column) {
            ASSERT_EQ(translate(catalog[row][0], languageCodes[column]), catalog[row][column])
                << row << " " << languageCodes[column];
        }
    }
}

TEST(Catalog, HoldsTheCheckedTable) {
    std::size_t englishAsKey = 0;
    for (std::size_t row = 0; row < catalogRows; ++row) {
        if (row > 0) {
            // Keys must rise strictly in strcmp order, which also rules out duplicate keys.
            EXPECT_LT(std::strcmp(catalog[row - 1][0], catalog[row][0]), 0) << row;
        }
        for (std::size_t column = 0; column < languageCount; ++column) {
            ASSERT_NE(catalog[row][column], nullptr);
            EXPECT_NE(catalog[row][column][0], '\0') << row << " " << column;
            // Column 0 compared with itself passes trivially; every other column must repeat the
            // key's placeholders in order.
            EXPECT_TRUE(qlui::samePlaceholders(catalog[row][0], catalog[row][column]))
                << row << " " << column;
        }
        // Counts rows whose English text equals the German key; the expected count makes any
        // change to such rows show up.
        if (std::strcmp(catalog[row][0], catalog[row][1]) == 0) ++englishAsKey;
    }
    EXPECT_EQ(englishAsKey, 42u);
    EXPECT_EQ(translate("Quorlam 3D", "hi"), "Quorlam 3D");
}

TEST(Catalog, NamesTheLanguagesInTheirOwnLanguage) {
    EXPECT_STREQ(languageCodes[0], "de");
    // At each checked index the name matches its code, since codes and names share one index.
    EXPECT_STREQ(languageCodes[9], "zh-Hans");
    EXPECT_STREQ(languageCodes[13], "hi");
    EXPECT_STREQ(qlui::languageNames[0], "Deutsch");
    EXPECT_STREQ(qlui::languageNames[9], "简体中文");
    EXPECT_STREQ(qlui::languageNames[13], "हिन्दी");
}

// A small table laid out like the catalogue shows the fallbacks that the checked catalogue
// never needs.
const qlui::CatalogRow kTable[] = {
    {"Alpha", "", "", "", "", "", "", "", "", "", "", "", "", ""},
    {"Beta", "Beta en", "", "", "", "", "", "", "", "", "", "", "", ""},
    {"Gamma %d von %s", "Gamma %d of %s", "Гамма %s из %d", "", "", "", "", "", "", "", "", "", "",
     ""},
    {"Zeta"},
};

TEST(TranslateIn, FallsBackToEnglishThenToTheText) {
    // An empty entry counts as missing. Alpha has no Russian or English text and returns the key,
    // Beta falls back to English, and the short Zeta row has no Japanese entry. Keys absent from
    // the table come back unchanged, including Aaa, which sorts before every row.
    EXPECT_EQ(qlui::translateIn(kTable, "Alpha", "ru"), "Alpha");
    EXPECT_EQ(qlui::translateIn(kTable, "Beta", "ru"), "Beta en");
    EXPECT_EQ(qlui::translateIn(kTable, "Beta", "en"), "Beta en");
    EXPECT_EQ(qlui::translateIn(kTable, "Zeta", "ja"), "Zeta");
    EXPECT_EQ(qlui::translateIn(kTable, "Omega", "en"), "Omega");
    EXPECT_EQ(qlui::translateIn(kTable, "Aaa", "en"), "Aaa");
}

TEST(TranslateIn, TextWithOtherPlaceholdersFallsBackToGerman) {
    EXPECT_EQ(qlui::translateIn(kTable, "Gamma %d von %s", "en"), "Gamma %d of %s");
    // The Russian entry swaps %s and %d, so it is rejected and the German key is returned, not the
    // English text.
    EXPECT_EQ(qlui::translateIn(kTable, "Gamma %d von %s", "ru"), "Gamma %d von %s");
}

}  // namespace
