/*
 * Builds the host-side language choice and reacts when the user edits it. defineLanguageControl
 * labels the parameter in the process's current language, which currentLanguage fixes on first
 * use, and lists "automatic" before the language names. handleLanguageChange turns the picked
 * option into a code with languageForIndex and stores it with saveLanguage under HOME. It then
 * reports the outcome through the host's message call. Labels change only after a restart, because
 * the current language is never read again in the same process.
 */
#include "qlui/language_control.hpp"

#include <cstdlib>

#include "qlui/catalog.hpp"
#include "qlui/language.hpp"
#include "qlui/translate.hpp"

namespace qlui {

namespace {

constexpr const char* kParamName = "uiLanguage";
constexpr const char* kMessageId = "ql_ui_language";

// The option index is the code's position plus one, because option 0 is "automatic": the code at
// languageCodes[2] gives option 3. A code not in the table gives 0.
int defaultIndex(const std::string& current) {
    for (std::size_t i = 0; i < languageCount; ++i) {
        if (current == languageCodes[i]) return static_cast<int>(i) + 1;
    }
    return 0;
}

// An unset HOME gives an empty folder, which saveLanguage refuses, so the error message is shown.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

}  // namespace

void defineLanguageControl(OFX::ImageEffectDescriptor& descriptor,
                           OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* group,
                           Product product) {
    const std::string& current = currentLanguage(product);
    OFX::ChoiceParamDescriptor* choice = descriptor.defineChoiceParam(kParamName);
    const std::string label = translate("Sprache", current);
    choice->setLabels(label, label, label);
    choice->setHint(translate("Die Sprache wird nur auf diesem Gerät gespeichert.", current));
    choice->appendOption(translate("Automatisch (Systemsprache)", current));
    // The language names are appended as they stand, without translate.
    for (const char* name : languageNames) choice->appendOption(name);
    choice->setDefault(defaultIndex(current));
    choice->setAnimates(false);
    choice->setEvaluateOnChange(false);
    choice->setCanUndo(false);
    // The project carries no value, so the default is computed again from the current language
    // each time the control is defined.
    choice->setIsPersistent(false);
    if (group != nullptr) choice->setParent(*group);
    if (page != nullptr) page->addChild(*choice);
}

bool handleLanguageChange(OFX::ImageEffect& effect, const OFX::InstanceChangedArgs& args,
                          const std::string& name, Product product) {
    if (name != kParamName) return false;
    // The plug-in's own edits and time changes are no choice of the user.
    if (args.reason != OFX::eChangeUserEdit) return true;
    // Option 0 makes languageForIndex resolve the system languages, so "automatic" stores a
    // concrete code rather than a marker.
    const int index = effect.fetchChoiceParam(kParamName)->getValue();
    const std::string code = languageForIndex(index);
    // The success text is translated into the newly stored code, so the user reads it in the
    // chosen language even though the labels still use the old one.
    if (saveLanguage(product, code, homeFolder())) {
        effect.sendMessage(OFX::Message::eMessageMessage, kMessageId,
                           translate("Sprache lokal gespeichert. Bitte DaVinci Resolve neu "
                                     "starten, damit alle Beschriftungen aktualisiert werden.",
                                     code));
    } else {
        // Nothing was stored here, so the error is given in the language the process already uses.
        effect.sendMessage(
            OFX::Message::eMessageError, kMessageId,
            translate("Die Sprache konnte nicht lokal gespeichert werden.", currentLanguage(product)));
    }
    // This is true even after a failed save, so the caller knows the name was handled.
    return true;
}

}  // namespace qlui
