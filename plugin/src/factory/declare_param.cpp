/*
 * Turns one row of the parameter table into the matching host parameter descriptor, with one
 * helper per kind. Each helper sets its default, ranges, step and animation flag from the row. The
 * numeric fields of the row are doubles: integer and choice kinds pass them through truncateToInt,
 * and the boolean kind reads a default above 0.5 as true. declareParam's switch picks the helper,
 * and a kind outside the switch gives null, which the caller skips.
 */
#include "plugin/declare_param.hpp"

#include "plugin/ui_text.hpp"
#include "ql3d/params/table.hpp"
#include "whole_number.hpp"

namespace {

using ql3d::params::Kind;
using ql3d::params::Spec;

OFX::ParamDescriptor* declareDouble(OFX::ImageEffectDescriptor& desc, const Spec& spec) {
    OFX::DoubleParamDescriptor* p = desc.defineDoubleParam(spec.name);
    p->setDefault(spec.defaultValue);
    p->setRange(spec.minimum, spec.maximum);
    p->setDisplayRange(spec.displayMin, spec.displayMax);
    // Wide sliders step in whole units, narrow ones in hundredths.
    const bool wide = spec.displayMax - spec.displayMin > 20.0;
    p->setIncrement(wide ? 1.0 : 0.01);
    p->setDigits(wide ? 1 : 3);
    p->setAnimates(spec.animates);
    return p;
}

OFX::ParamDescriptor* declareInt(OFX::ImageEffectDescriptor& desc, const Spec& spec) {
    OFX::IntParamDescriptor* p = desc.defineIntParam(spec.name);
    // The default and both ranges go through truncateToInt, the same conversion the choice default
    // uses.
    p->setDefault(truncateToInt(spec.defaultValue));
    p->setRange(truncateToInt(spec.minimum), truncateToInt(spec.maximum));
    p->setDisplayRange(truncateToInt(spec.displayMin), truncateToInt(spec.displayMax));
    p->setAnimates(spec.animates);
    return p;
}

OFX::ParamDescriptor* declareBool(OFX::ImageEffectDescriptor& desc, const Spec& spec) {
    OFX::BooleanParamDescriptor* p = desc.defineBooleanParam(spec.name);
    p->setDefault(spec.defaultValue > 0.5);
    p->setAnimates(spec.animates);
    return p;
}

OFX::ParamDescriptor* declareChoice(OFX::ImageEffectDescriptor& desc, const Spec& spec) {
    OFX::ChoiceParamDescriptor* p = desc.defineChoiceParam(spec.name);
    // Each option text is translated with uiText before it is appended; the choice default is an
    // index into this list in table order.
    for (const std::string& option : ql3d::params::choiceOptions(spec))
        p->appendOption(uiText(option));
    p->setDefault(truncateToInt(spec.defaultValue));
    p->setAnimates(spec.animates);
    return p;
}

// Only a default is set here: unlike the other value kinds, no animation flag is taken from the
// row.
OFX::ParamDescriptor* declareRGBA(OFX::ImageEffectDescriptor& desc, const Spec& spec) {
    OFX::RGBAParamDescriptor* p = desc.defineRGBAParam(spec.name);
    const ql3d::Colour& c = spec.defaultColour;
    p->setDefault(c.r, c.g, c.b, c.a);
    return p;
}

OFX::ParamDescriptor* declareString(OFX::ImageEffectDescriptor& desc, const Spec& spec,
                                    OFX::StringTypeEnum type) {
    OFX::StringParamDescriptor* p = desc.defineStringParam(spec.name);
    // A null defaultText becomes the empty string.
    p->setDefault(spec.defaultText != nullptr ? spec.defaultText : "");
    p->setStringType(type);
    if (type == OFX::eStringTypeFilePath) p->setFilePathExists(true);
    // Text parameters never animate, whatever the row's animates field says.
    p->setAnimates(false);
    return p;
}

}  // namespace

OFX::ParamDescriptor* declareParam(OFX::ImageEffectDescriptor& desc, const Spec& spec) {
    switch (spec.kind) {
        case Kind::Double: return declareDouble(desc, spec);
        case Kind::Int: return declareInt(desc, spec);
        case Kind::Bool: return declareBool(desc, spec);
        case Kind::Choice: return declareChoice(desc, spec);
        case Kind::RGBA: return declareRGBA(desc, spec);
        case Kind::String: return declareString(desc, spec, OFX::eStringTypeSingleLine);
        case Kind::FilePath: return declareString(desc, spec, OFX::eStringTypeFilePath);
        // Buttons take nothing from the row beyond the name.
        case Kind::PushButton: return desc.definePushButtonParam(spec.name);
        case Kind::Status: {
            // Written by the plug-in only: no re-render, no undo, not saved with the project.
            OFX::ParamDescriptor* p = declareString(desc, spec, OFX::eStringTypeMultiLine);
            p->setEvaluateOnChange(false);
            p->setCanUndo(false);
            p->setIsPersistent(false);
            return p;
        }
    }
    // Reached only for a Kind value the switch does not list.
    return nullptr;
}
