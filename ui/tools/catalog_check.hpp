#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "qlui/catalog.hpp"

namespace qlui {

// One catalogue row: the German key and its 13 translations, in column order, unescaped.
using CatalogTexts = std::array<std::string, languageCount>;

// The catalogue's files as they lie in ui/catalog.
struct CatalogSources {
    std::string keys;                                      // keys.txt: one escaped key a line
    std::array<std::string, languageCount - 1> languages;  // <code>.tsv for "en" … "hi"
    std::string pinned;                                    // pinned.tsv: code, key, text a line
};

// Reads keys.txt, the 13 language files and pinned.tsv from the folder; false with one line per
// missing or unreadable file in *message.
bool readCatalogSources(const std::filesystem::path& folder, CatalogSources& sources,
                        std::string* message);

// Number of rows whose English text equals the key.
inline constexpr std::size_t englishAsKeyRows = 42;

// Reads and checks the catalogue files. On success `rows` holds the table in key order; on
// failure false and one line per problem in *message.
bool checkCatalog(const CatalogSources& sources, std::size_t expectedRows,
                  std::vector<CatalogTexts>& rows, std::string* message);

// The C++ source that defines qlui::catalog with these rows.
std::string catalogSource(const std::vector<CatalogTexts>& rows);

// The files' escapes: "\n" line feed, "\t" tab, "\\" backslash. Unescaping fails on any other
// backslash sequence.
bool unescapeCatalogText(std::string_view escaped, std::string& text);
std::string escapeCatalogText(std::string_view text);

}  // namespace qlui
