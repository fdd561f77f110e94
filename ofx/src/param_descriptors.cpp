/*
 * Setters for parameter descriptors, each writing one or more properties on the parameter's host
 * property set during description. The base class keeps the name and the property set, and each
 * derived descriptor adds the properties for its kind of value. Every write goes through
 * PropertySet, so a host refusal throws.
 */
#include "ofx/param_descriptors.hpp"

#include <utility>

#include "ofx/param_suite.h"

namespace OFX {

ParamDescriptor::ParamDescriptor(std::string name, OfxPropertySetHandle props)
    : name_(std::move(name)), props_(props) {}

void ParamDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                const std::string& longLabel) {
    props_.setString(kOfxPropLabel, label);
    props_.setString(kOfxPropShortLabel, shortLabel);
    props_.setString(kOfxPropLongLabel, longLabel);
}

void ParamDescriptor::setHint(const std::string& hint) { props_.setString(kOfxParamPropHint, hint); }

// The parent is linked by name: the group's name string is stored, not a handle.
void ParamDescriptor::setParent(const GroupParamDescriptor& group) {
    props_.setString(kOfxParamPropParent, group.getName());
}

void ParamDescriptor::setEvaluateOnChange(bool evaluate) {
    // Booleans are stored as int properties, 1 or 0, here and in the other flag setters.
    props_.setInt(kOfxParamPropEvaluateOnChange, evaluate ? 1 : 0);
}

void ParamDescriptor::setCanUndo(bool canUndo) {
    props_.setInt(kOfxParamPropCanUndo, canUndo ? 1 : 0);
}

void ParamDescriptor::setIsPersistent(bool persistent) {
    props_.setInt(kOfxParamPropPersistant, persistent ? 1 : 0);
}

void ValueParamDescriptor::setAnimates(bool animates) {
    props_.setInt(kOfxParamPropAnimates, animates ? 1 : 0);
}

void DoubleParamDescriptor::setDefault(double value) {
    props_.setDouble(kOfxParamPropDefault, value);
}

void DoubleParamDescriptor::setRange(double minimum, double maximum) {
    props_.setDouble(kOfxParamPropMin, minimum);
    props_.setDouble(kOfxParamPropMax, maximum);
}

// Writes the separate display properties and leaves the bounds set by setRange untouched.
void DoubleParamDescriptor::setDisplayRange(double minimum, double maximum) {
    props_.setDouble(kOfxParamPropDisplayMin, minimum);
    props_.setDouble(kOfxParamPropDisplayMax, maximum);
}

void DoubleParamDescriptor::setIncrement(double increment) {
    props_.setDouble(kOfxParamPropIncrement, increment);
}

void DoubleParamDescriptor::setDigits(int digits) { props_.setInt(kOfxParamPropDigits, digits); }

void IntParamDescriptor::setDefault(int value) { props_.setInt(kOfxParamPropDefault, value); }

void IntParamDescriptor::setRange(int minimum, int maximum) {
    props_.setInt(kOfxParamPropMin, minimum);
    props_.setInt(kOfxParamPropMax, maximum);
}

void IntParamDescriptor::setDisplayRange(int minimum, int maximum) {
    props_.setInt(kOfxParamPropDisplayMin, minimum);
    props_.setInt(kOfxParamPropDisplayMax, maximum);
}

void BooleanParamDescriptor::setDefault(bool value) {
    props_.setInt(kOfxParamPropDefault, value ? 1 : 0);
}

// The default is an index into the option list built by appendOption, such as 0 for the first
// option appended.
void ChoiceParamDescriptor::setDefault(int index) { props_.setInt(kOfxParamPropDefault, index); }

void ChoiceParamDescriptor::appendOption(const std::string& option) {
    // Options are appended at the current dimension. With options A and B already set, next is 2
    // and the new option becomes index 2.
    const int next = props_.getDimension(kOfxParamPropChoiceOption);
    props_.setString(kOfxParamPropChoiceOption, option, next);
}

// Writes four components at indices 0 to 3, in the order red, green, blue, alpha.
void RGBAParamDescriptor::setDefault(double red, double green, double blue, double alpha) {
    props_.setDouble(kOfxParamPropDefault, red, 0);
    props_.setDouble(kOfxParamPropDefault, green, 1);
    props_.setDouble(kOfxParamPropDefault, blue, 2);
    props_.setDouble(kOfxParamPropDefault, alpha, 3);
}

void StringParamDescriptor::setDefault(const std::string& value) {
    props_.setString(kOfxParamPropDefault, value);
}

void StringParamDescriptor::setStringType(StringTypeEnum type) {
    // Any type other than multi-line or file path becomes single-line.
    const char* mode = type == eStringTypeMultiLine ? kOfxParamStringIsMultiLine
                       : type == eStringTypeFilePath ? kOfxParamStringIsFilePath
                                                     : kOfxParamStringIsSingleLine;
    props_.setString(kOfxParamPropStringMode, mode);
}

void StringParamDescriptor::setFilePathExists(bool mustExist) {
    props_.setInt(kOfxParamPropStringFilePathExists, mustExist ? 1 : 0);
}

void GroupParamDescriptor::setOpen(bool open) {
    props_.setInt(kOfxParamPropGroupOpen, open ? 1 : 0);
}

void PageParamDescriptor::addChild(const ParamDescriptor& param) {
    // Children are stored by name, in the order of the addChild calls, at the next free index.
    const int next = props_.getDimension(kOfxParamPropPageChild);
    props_.setString(kOfxParamPropPageChild, param.getName(), next);
}

}  // namespace OFX
