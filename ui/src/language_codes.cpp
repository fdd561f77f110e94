/*
 * Maps locale tags to catalogue codes and resolves the language choice. normalizeLanguage
 * lowercases and checks the tag, drops the codeset and modifier, and keeps the primary subtag only
 * when languageCodes lists it. Chinese tags go to normalizeChinese instead, which looks at every
 * subtag for a script or region. languageForIndex uses this to pick the first usable system
 * language.
 */
#include "qlui/language.hpp"

#include "qlui/catalog.hpp"

#include <array>
#include <string_view>

namespace qlui {

namespace {

// Simplified Chinese when the tag says so or says nothing; traditional Chinese and the regions
// that write it have no catalogue column.
std::string normalizeChinese(std::string_view text) {
    // The tag arrives lowercased with dashes, so "zh_Hant_TW" is split into "zh", "hant" and "tw"
    // here.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dash = text.find('-', start);
        parts.push_back(text.substr(start, dash == std::string_view::npos ? dash : dash - start));
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    auto has = [&parts](std::string_view part) {
        for (std::string_view p : parts) {
            if (p == part) return true;
        }
        return false;
    };
    // Traditional markers are tested first, so "zh-hans-tw" gives empty.
    if (has("hant") || has("tw")) return {};
    if (has("hk") || has("mo")) return {};
    // A bare "zh" counts as simplified, while "zh-xx" with no known subtag gives empty.
    if (text == "zh") return "zh-Hans";
    if (has("hans") || has("cn") || has("sg")) return "zh-Hans";
    return {};
}

}  // namespace

std::string normalizeLanguage(std::string tag) {
    // This 64-byte limit is tighter than the 255 bytes systemLanguages accepts, so longer tags
    // give empty here.
    if (tag.empty() || tag.size() > 64) return {};
    for (char& c : tag) {
        // The underscore becomes a dash before the character check, so "zh_CN" passes as "zh-cn".
        if (c == '_') c = '-';
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        const bool digit = c >= '0' && c <= '9';
        if (!upper && !lower && !digit && c != '-' && c != '.' && c != '@') return {};
        if (upper) c = static_cast<char>(c - 'A' + 'a');
    }
    std::string_view text = tag;
    // For example, "de_DE.UTF-8" becomes "de-de", and its primary subtag "de" is looked up.
    text = text.substr(0, text.find_first_of(".@"));
    const std::string_view primary = text.substr(0, text.find('-'));
    if (primary == "zh") return normalizeChinese(text);
    for (const char* code : languageCodes) {
        if (primary == code) return std::string(primary);
    }
    return {};
}

std::string languageForIndex(int index) {
    // Index 0, or any index outside 1 to languageCount, falls through to the system languages.
    if (index >= 1 && index <= static_cast<int>(languageCount)) return languageCodes[index - 1];
    for (const std::string& tag : systemLanguages()) {
        std::string code = normalizeLanguage(tag);
        if (!code.empty()) return code;
    }
    return "en";
}

}  // namespace qlui
