#include "catalog_check.hpp"

#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace {

using qlui::CatalogSources;
using qlui::CatalogTexts;
using qlui::languageCodes;
using qlui::languageCount;

// A small valid catalogue: 41 rows whose English equals the key plus "Quorlam 3D", and rows with
// placeholders, a literal percent sign, a leading line feed, a tab and a backslash.
struct Catalogue {
    // There is one entry per key, in byte order. Column 0 holds the key and the other columns hold
    // the texts in languageCodes order.
    std::vector<CatalogTexts> rows;
    // Each pinned line is code, key and required text; both match the texts the constructor gives
    // "Sprache".
    std::vector<std::string> pinned{"en\tSprache\tLanguage", "ja\tSprache\t言語"};

    Catalogue() {
        std::vector<std::string> keys = {"Quorlam 3D", "Sprache", "Wert %d von %s", "30 % ihrer",
                                         "\nZeile",    " Anfang", "Tab\tB",         "Back\\slash"};
        // The filler keys "Gleich 100" to "Gleich 140" bring the total to 49 keys.
        for (int i = 0; i < 41; ++i) keys.push_back("Gleich " + std::to_string(100 + i));
        // std::string compares bytes as unsigned, so the line-feed key sorts first and the space
        // key second.
        std::sort(keys.begin(), keys.end());
        for (const std::string& key : keys) {
            CatalogTexts row;
            row[0] = key;
            for (std::size_t column = 1; column < languageCount; ++column) {
                // The English column equals the key for the product name and the 41 filler rows,
                // 42 rows in all; the English-rule cases move that to 43 and 41.
                const bool same = key == "Quorlam 3D" || (column == 1 && key.starts_with("Gleich"));
                row[column] = same ? key : key + " [" + languageCodes[column] + "]";
            }
            // "Sprache" gets the English and Japanese texts that the pinned lines demand.
            if (key == "Sprache") {
                row[1] = "Language";
                row[10] = "言語";
            }
            rows.push_back(row);
        }
    }

    std::size_t indexOf(const std::string& key) const {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i][0] == key) return i;
        }
        // An unknown key records a failure and falls back to row 0, so the calling case edits the
        // wrong row but still fails.
        ADD_FAILURE() << "no fixture row " << key;
        return 0;
    }

    CatalogSources sources() const {
        CatalogSources out;
        for (const CatalogTexts& row : rows) {
            // Keys are escaped so line feeds, tabs and backslashes stay inside one line; language
            // file k holds column k+1 as key, tab, text.
            out.keys += qlui::escapeCatalogText(row[0]) + "\n";
            for (std::size_t column = 1; column < languageCount; ++column) {
                out.languages[column - 1] += qlui::escapeCatalogText(row[0]) + "\t" +
                                             qlui::escapeCatalogText(row[column]) + "\n";
            }
        }
        for (const std::string& line : pinned) out.pinned += line + "\n";
        return out;
    }
};

std::string& language(CatalogSources& sources, const std::string& code) {
    for (std::size_t column = 1; column < languageCount; ++column) {
        // The file for column c sits at index c-1, because column 0 is the key list; an unknown
        // code throws.
        if (code == languageCodes[column]) return sources.languages[column - 1];
    }
    throw std::invalid_argument(code);
}

// Replaces the first occurrence of `from`; the case is broken if it is absent.
void replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    // ASSERT returns only from this helper, so the case goes on but is already marked failed.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

TEST(CatalogCheck, AcceptsAValidCatalogueInKeyOrder) {
    const Catalogue catalogue;
    std::vector<CatalogTexts> rows;
    std::string message;
    ASSERT_TRUE(qlui::checkCatalog(catalogue.sources(), catalogue.rows.size(), rows, &message))
        << message;
    EXPECT_EQ(rows, catalogue.rows);
    // Ordered by the unescaped bytes: the line feed (0x0a) before the space, although the escaped
    // "\n" would sort after it.
    EXPECT_EQ(rows[0][0], "\nZeile");
    EXPECT_EQ(rows[1][0], " Anfang");
    // Column 4 is fr, and the tab comes back unescaped.
    EXPECT_EQ(rows[catalogue.indexOf("Tab\tB")][4], "Tab\tB [fr]");
    EXPECT_EQ(rows[catalogue.indexOf("Back\\slash")][0], "Back\\slash");
}

struct FailureCase {
    const char* name;
    std::function<void(Catalogue&)> changeRows;
    std::function<void(CatalogSources&)> changeSources;
    // Added to the row count, so 1 makes the check expect one key more than keys.txt holds.
    std::size_t rowCountChange;
    std::string expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class CatalogCheckFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CatalogCheckFailure, NamesTheProblem) {
    const FailureCase& c = GetParam();
    Catalogue catalogue;
    if (c.changeRows) c.changeRows(catalogue);
    CatalogSources sources = catalogue.sources();
    if (c.changeSources) c.changeSources(sources);
    std::vector<CatalogTexts> rows;
    std::string message;
    EXPECT_FALSE(
        qlui::checkCatalog(sources, catalogue.rows.size() + c.rowCountChange, rows, &message));
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    // A failed check must also leave the output rows empty.
    EXPECT_TRUE(rows.empty());
}

void setText(Catalogue& c, const std::string& key, std::size_t column, const std::string& text) {
    c.rows[c.indexOf(key)][column] = text;
}

const FailureCase kFailures[] = {
    {"KeysOutOfOrder", nullptr,
     [](CatalogSources& s) {
         // Swapping two neighbours puts 101 before 100 in keys.txt.
         replace(s.keys, "Gleich 100\nGleich 101\n", "Gleich 101\nGleich 100\n");
     },
     0, "keys.txt Zeile "},
    {"KeysOrderMessage", nullptr,
     [](CatalogSources& s) {
         replace(s.keys, "Gleich 100\nGleich 101\n", "Gleich 101\nGleich 100\n");
     },
     0, ": nicht streng nach Bytes aufsteigend sortiert: \"Gleich 100\" nach \"Gleich 101\""},
    {"KeyTwiceInKeyList", nullptr,
     [](CatalogSources& s) { replace(s.keys, "Gleich 101\n", "Gleich 100\n"); }, 0,
     "nicht streng nach Bytes aufsteigend sortiert: \"Gleich 100\" nach \"Gleich 100\""},
    {"WrongRowCount", nullptr, nullptr, 1, "keys.txt: 49 Schlüssel, erwartet 50"},
    {"EmptyKey", nullptr, [](CatalogSources& s) { s.keys = "\n" + s.keys; }, 1,
     "keys.txt Zeile 1: leerer Schlüssel"},
    {"BadEscapeInKey", nullptr,
     [](CatalogSources& s) { replace(s.keys, "Gleich 100", "Gleich\\x100"); }, 0,
     "ungültige Escape-Folge in \"Gleich\\x100\""},
    {"TrailingBackslash", nullptr,
     [](CatalogSources& s) { replace(s.keys, "Gleich 100", "Gleich 100\\"); }, 0,
     "ungültige Escape-Folge"},
    {"NulByte", nullptr,
     [](CatalogSources& s) {
         // The length-8 string keeps the embedded zero byte that a plain literal would cut off.
         replace(language(s, "pl"), "Sprache [pl]", std::string("Spra\0che", 8));
     },
     0, "pl.tsv Zeile "},
    {"NulByteMessage", nullptr,
     [](CatalogSources& s) {
         replace(language(s, "pl"), "Sprache [pl]", std::string("Spra\0che", 8));
     },
     0, ": Nullbyte im Text"},
    {"MissingKey", nullptr,
     [](CatalogSources& s) { replace(language(s, "ru"), "Gleich 105\tGleich 105 [ru]\n", ""); }, 0,
     "ru.tsv: Schlüssel fehlt: \"Gleich 105\""},
    {"ExtraKey", nullptr,
     [](CatalogSources& s) { language(s, "es") += "Unbekannt\tDesconocido\n"; }, 0,
     "es.tsv Zeile 50: Schlüssel nicht in keys.txt: \"Unbekannt\""},
    {"DuplicatedKey", nullptr,
     [](CatalogSources& s) {
         // Row 106's line becomes a second row 105, so 105 appears twice and 106 goes missing.
         replace(language(s, "it"), "Gleich 106\tGleich 106 [it]\n",
                 "Gleich 105\tGleich 105 [it]\n");
     },
     0, "Schlüssel doppelt (zuerst in Zeile "},
    {"LanguageFileOutOfOrder", nullptr,
     [](CatalogSources& s) {
         // The keys stay complete, but the order in tr.tsv now differs from keys.txt.
         replace(language(s, "tr"), "Gleich 100\tGleich 100 [tr]\nGleich 101\tGleich 101 [tr]\n",
                 "Gleich 101\tGleich 101 [tr]\nGleich 100\tGleich 100 [tr]\n");
     },
     0, "Reihenfolge weicht von keys.txt ab: \"Gleich 100\" gehört in Zeile "},
    {"MissingTab", nullptr,
     [](CatalogSources& s) {
         // A space replaces the tab, so the line holds no tab at all.
         replace(language(s, "ko"), "Gleich 100\tGleich", "Gleich 100 Gleich");
     },
     0, "ko.tsv Zeile "},
    {"MissingTabMessage", nullptr,
     [](CatalogSources& s) {
         replace(language(s, "ko"), "Gleich 100\tGleich", "Gleich 100 Gleich");
     },
     0, ": genau ein Tabulator erwartet"},
    {"UnescapedTabInText", nullptr,
     [](CatalogSources& s) { replace(language(s, "ar"), "Tab\\tB [ar]", "Tab\tB [ar]"); }, 0,
     "genau ein Tabulator erwartet"},
    {"EmptyText", [](Catalogue& c) { setText(c, "Gleich 110", 10, ""); }, nullptr, 0,
     "ja.tsv Zeile "},
    {"EmptyTextMessage", [](Catalogue& c) { setText(c, "Gleich 110", 10, ""); }, nullptr, 0,
     ": leerer Text für \"Gleich 110\""},
    {"PlaceholderChanged", [](Catalogue& c) { setText(c, "Wert %d von %s", 2, "Wert %s von %d"); },
     nullptr, 0,
     "ru.tsv Zeile 49: Platzhalter (%s %d) weichen vom Schlüssel ab (%d %s): \"Wert %d von %s\""},
    {"PlaceholderLost", [](Catalogue& c) { setText(c, "Wert %d von %s", 3, "Valor de %s"); },
     nullptr, 0, "Platzhalter (%s) weichen vom Schlüssel ab (%d %s)"},
    {"PlaceholderPrecision",
     [](Catalogue& c) { setText(c, "Wert %d von %s", 4, "Valeur %ld de %s"); }, nullptr, 0,
     "Platzhalter (%ld %s) weichen vom Schlüssel ab (%d %s)"},
    {"PlaceholderAdded", [](Catalogue& c) { setText(c, "30 % ihrer", 5, "30 %s deles"); }, nullptr,
     0, "Platzhalter (%s) weichen vom Schlüssel ab (keine): \"30 % ihrer\""},
    {"PinnedTextDiffers", [](Catalogue& c) { setText(c, "Sprache", 10, "言葉"); }, nullptr, 0,
     "ja.tsv Zeile 47: festgelegter Text für \"Sprache\" muss \"言語\" sein, ist \"言葉\""},
    {"PinnedLineMalformed", [](Catalogue& c) { c.pinned.push_back("en\tSprache"); }, nullptr, 0,
     "pinned.tsv Zeile 3: genau zwei Tabulatoren erwartet"},
    {"PinnedCodeUnknown", [](Catalogue& c) { c.pinned.push_back("EN\tSprache\tLanguage"); },
     nullptr, 0, "pinned.tsv Zeile 3: unbekannter Sprachcode \"EN\""},
    {"PinnedGermanCode", [](Catalogue& c) { c.pinned.push_back("de\tSprache\tSprache"); }, nullptr,
     0, "pinned.tsv Zeile 3: unbekannter Sprachcode \"de\""},
    {"PinnedKeyUnknown", [](Catalogue& c) { c.pinned.push_back("en\tSprachen\tLanguages"); },
     nullptr, 0, "pinned.tsv Zeile 3: Schlüssel nicht in keys.txt: \"Sprachen\""},
    {"ProductNameTranslated", [](Catalogue& c) { setText(c, "Quorlam 3D", 11, "Quorlam 3D 한국"); },
     nullptr, 0,
     "ko.tsv Zeile 46: \"Quorlam 3D\" muss in allen Sprachen gleich bleiben, ist \"Quorlam 3D "
     "한국\""},
    {"ProductNameMissing",
     [](Catalogue& c) {
         // Erasing the row drops the key from every file, and the count passed shrinks with it to
         // 48, so only the product-name rule fires.
         c.rows.erase(c.rows.begin() + static_cast<long>(c.indexOf("Quorlam 3D")));
     },
     nullptr, 0, "keys.txt: Schlüssel \"Quorlam 3D\" fehlt"},
    {"TooManyEnglishAsKey", [](Catalogue& c) { setText(c, "Sprache", 1, "Sprache"); }, nullptr, 0,
     "en.tsv: 43 Zeilen mit englischem Text gleich dem Schlüssel, erwartet 42"},
    {"TooFewEnglishAsKey", [](Catalogue& c) { setText(c, "Gleich 120", 1, "Same 120"); }, nullptr,
     0, "en.tsv: 41 Zeilen mit englischem Text gleich dem Schlüssel, erwartet 42"},
};

// Each case's name becomes its test name, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CatalogCheckFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CatalogCheck, ManyProblemsKeepFiftyLinesAndCountTheRest) {
    const Catalogue catalogue;
    CatalogSources sources = catalogue.sources();
    for (std::string& file : sources.languages) file.clear();
    std::vector<CatalogTexts> rows;
    std::string message;
    ASSERT_FALSE(qlui::checkCatalog(sources, catalogue.rows.size(), rows, &message));
    // 49 keys times 13 files plus one makes 638 problems: 50 shown lines and the summary give 51
    // line feeds, and the summary counts 588.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 51);
    // Every key missing from 13 files, and the English rule; 50 lines are shown.
    const std::size_t problems = 13 * catalogue.rows.size() + 1;
    EXPECT_NE(message.find("… und " + std::to_string(problems - 50) + " weitere Fehler\n"),
              std::string::npos)
        << message;
}

TEST(CatalogCheck, EscapesRoundTrip) {
    // The text holds a line feed, a tab and two real backslashes, the second before an n, so
    // escaping must double that backslash rather than read it as a line-feed escape.
    const std::string text = "\nA\tB\\C\\n";
    EXPECT_EQ(qlui::escapeCatalogText(text), "\\nA\\tB\\\\C\\\\n");
    std::string back;
    ASSERT_TRUE(qlui::unescapeCatalogText(qlui::escapeCatalogText(text), back));
    EXPECT_EQ(back, text);
    // Only escapes that escapeCatalogText produces are accepted; backslash-r is refused.
    EXPECT_FALSE(qlui::unescapeCatalogText("a\\r", back));
}

TEST(CatalogSource, WritesExactBytesAsLiterals) {
    CatalogTexts row;
    for (std::string& cell : row) cell = "x";
    // The key mixes quotes, the two-byte UTF-8 letter Ä (octal 303 204), a backslash and a line
    // feed; every other column is plain "x".
    row[0] = "\"Ä\"\\\n7";
    const std::string source = qlui::catalogSource({row});
    EXPECT_NE(source.find("static_assert(catalogRows == 1,"), std::string::npos);
    EXPECT_NE(source.find("const CatalogRow catalog[catalogRows] = {"), std::string::npos);
    // Octal escapes are three digits long, so the following '7' stays a character of its own.
    EXPECT_NE(source.find(R"({"\"\303\204\"\\\0127",
     "x",)"),
              std::string::npos)
        << source;
}

TEST(CatalogFiles, ReadsEveryFileAndNamesMissingOnes) {
    qltest::TempDir folder;
    const Catalogue catalogue;
    const CatalogSources written = catalogue.sources();
    auto write = [&folder](const std::string& name, const std::string& content) {
        std::ofstream(folder / name, std::ios::binary) << content;
    };
    write("keys.txt", written.keys);
    // Neither en.tsv (column 1) nor pinned.tsv is written yet, so the first read must fail.
    for (std::size_t column = 2; column < languageCount; ++column) {
        write(std::string(languageCodes[column]) + ".tsv", written.languages[column - 1]);
    }

    CatalogSources read;
    std::string message;
    EXPECT_FALSE(qlui::readCatalogSources(folder.path(), read, &message));
    // Both missing files are listed, each on its own line, en.tsv before pinned.tsv, so the reader
    // does not stop at the first gap.
    EXPECT_EQ(message, "Datei fehlt oder ist nicht lesbar: " + (folder / "en.tsv").string() +
                           "\nDatei fehlt oder ist nicht lesbar: " +
                           (folder / "pinned.tsv").string() + "\n");

    write("en.tsv", written.languages[0]);
    write("pinned.tsv", written.pinned);
    // With all files present, the read must return the written texts byte for byte.
    ASSERT_TRUE(qlui::readCatalogSources(folder.path(), read, &message)) << message;
    EXPECT_EQ(read.keys, written.keys);
    EXPECT_EQ(read.languages, written.languages);
    EXPECT_EQ(read.pinned, written.pinned);
}

}  // namespace
