/*
 * Returns the German text translated into the interface language, or unchanged when translation
 * throws.
 */
#include "qlsearch/local.hpp"

#include "qlui/preferences.hpp"
#include "qlui/translate.hpp"

namespace qlsearch {

std::string QLLocal(std::string_view text) {
    const std::string german(text);
    try {
        return qlui::translate(german, qlui::currentLanguage(1));
    } catch (...) {
        return german;
    }
}

}  // namespace qlsearch
