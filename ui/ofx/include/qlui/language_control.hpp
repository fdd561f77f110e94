#pragma once

#include <string>

#include "ofx/image_effect.hpp"
#include "ofx/image_effect_descriptor.hpp"
#include "qlui/preferences.hpp"

namespace qlui {

// Declares the interface language choice "uiLanguage": option 0 "automatic", then the 14
// language names; its default is the language in use. Not animated, not saved with the
// project, no undo, no re-render. The group, when given, becomes its parent.
void defineLanguageControl(OFX::ImageEffectDescriptor& descriptor,
                           OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* group,
                           Product product);

// Stores a language the user chose and tells them, in the chosen language, that the host must
// start again. True when the name is "uiLanguage" (handled, whatever the outcome).
bool handleLanguageChange(OFX::ImageEffect& effect, const OFX::InstanceChangedArgs& args,
                          const std::string& name, Product product);

}  // namespace qlui
