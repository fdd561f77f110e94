#pragma once

#include <cstddef>

namespace qlui {

inline constexpr std::size_t languageCount = 14;
inline constexpr std::size_t catalogRows = 879;

// Catalogue column order; column 0 is the German key.
inline constexpr const char* const languageCodes[languageCount] = {
    "de", "en", "ru", "es", "fr", "pt", "it", "pl", "tr", "zh-Hans", "ja", "ko", "ar", "hi"};

// Each language's name in its own language, shown untranslated in every language choice.
inline constexpr const char* const languageNames[languageCount] = {
    "Deutsch", "English", "Русский",  "Español", "Français", "Português", "Italiano",
    "Polski",  "Türkçe",  "简体中文", "日本語",  "한국어",   "العربية",   "हिन्दी"};

using CatalogRow = const char* const[languageCount];

// Generated at build time from ui/catalog: rows sorted strictly by the bytes of the German key,
// no cell empty, every text with the placeholders of its key in the same order.
extern const CatalogRow catalog[catalogRows];

}  // namespace qlui
