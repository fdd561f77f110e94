#include "qlui/language.hpp"

#include <cstdlib>
#include <string_view>

namespace qlui {

namespace {

// "C" and "POSIX", also with a codeset or modifier ("C.UTF-8"), are the untranslated locale.
bool isPlainLocale(std::string_view tag) {
    const std::string_view name = tag.substr(0, tag.find_first_of(".@"));
    return name == "C" || name == "POSIX";
}

void addTag(std::vector<std::string>& tags, std::string_view tag) {
    if (tag.empty() || tag.size() > 255 || isPlainLocale(tag)) return;
    tags.emplace_back(tag);
}

}  // namespace

std::vector<std::string> systemLanguages() {
    std::vector<std::string> tags;
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            addTag(tags, rest.substr(0, colon));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    // The messages locale: the first of these that is set and not empty wins, as in the C library.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            addTag(tags, value);
            break;
        }
    }
    return tags;
}

}  // namespace qlui
