/*
 * Translates a German interface text into the current qlui language.
 */
#include "plugin/ui_text.hpp"

#include "qlui/preferences.hpp"
#include "qlui/translate.hpp"

std::string uiText(const std::string& german) {
    return qlui::translate(german, qlui::currentLanguage(1));
}
