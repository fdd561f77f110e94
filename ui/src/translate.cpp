#include "qlui/translate.hpp"

#include "qlui/format_placeholders.hpp"

#include <algorithm>
#include <cstring>

namespace qlui {

namespace {

// Column of a language code, compared exactly; unknown codes (the empty one included) read English.
std::size_t columnFor(const std::string& language) {
    for (std::size_t column = 1; column < languageCount; ++column) {
        if (language == languageCodes[column]) return column;
    }
    return 1;
}

}  // namespace

std::string translateIn(std::span<const CatalogRow> table, const std::string& text,
                        const std::string& language) {
    if (text.empty() || language == "de") return text;
    const char* wanted = text.c_str();
    const auto row = std::lower_bound(
        table.begin(), table.end(), wanted,
        [](const CatalogRow& r, const char* t) { return std::strcmp(r[0], t) < 0; });
    if (row == table.end()) return text;
    const char* key = (*row)[0];
    // Exact length, so a text with an embedded NUL byte never matches the key before it.
    if (std::strlen(key) != text.size() || std::memcmp(key, wanted, text.size()) != 0) return text;

    const char* cell = (*row)[columnFor(language)];
    if (cell == nullptr || *cell == '\0') cell = (*row)[1];
    if (cell == nullptr || *cell == '\0') return text;
    // Callers use texts as printf formats: a text whose placeholders differ from its key's would
    // read the wrong arguments, so it falls back to German.
    if (!samePlaceholders(key, cell)) return text;
    return cell;
}

std::string translate(const std::string& text, const std::string& language) {
    return translateIn(catalog, text, language);
}

}  // namespace qlui
