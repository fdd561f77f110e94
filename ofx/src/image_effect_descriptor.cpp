/*
 * Wraps the host's effect descriptor handle so a plugin's describe code can set effect-level
 * properties and define clips and parameters. The constructor fetches the effect's property set
 * and parameter set once. Every setter then writes through the PropertySet wrapper, while the
 * define calls go to the effect or parameter suite. Clip and parameter descriptors are made once
 * per name and owned by this object's maps, so defining the same name again returns the same
 * pointer. Host failures surface as exceptions through check.
 */
#include "ofx/image_effect_descriptor.hpp"

#include "suites.hpp"

namespace OFX {

using detail::effectSuite;
using detail::paramSuite;

ImageEffectDescriptor::ImageEffectDescriptor(OfxImageEffectHandle handle) : handle_(handle) {
    OfxPropertySetHandle props = nullptr;
    // Both handles are fetched here and every later setter and define call relies on them, so a
    // failing host call throws before the object exists.
    check(effectSuite().getPropertySet(handle, &props), "getPropertySet");
    props_ = PropertySet(props);
    check(effectSuite().getParamSet(handle, &paramSet_), "getParamSet");
}

void ImageEffectDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                      const std::string& longLabel) {
    props_.setString(kOfxPropLabel, label);
    props_.setString(kOfxPropShortLabel, shortLabel);
    props_.setString(kOfxPropLongLabel, longLabel);
}

void ImageEffectDescriptor::setPluginGrouping(const std::string& grouping) {
    props_.setString(kOfxImageEffectPluginPropGrouping, grouping);
}

void ImageEffectDescriptor::setPluginDescription(const std::string& description) {
    props_.setString(kOfxPropPluginDescription, description);
}

void ImageEffectDescriptor::addSupportedContext(ContextEnum context) {
    // Appends to the multi-valued property: its current dimension is the next free index. With two
    // contexts already set, next is 2 and the new name goes into slot 2.
    const int next = props_.getDimension(kOfxImageEffectPropSupportedContexts);
    props_.setString(kOfxImageEffectPropSupportedContexts, contextName(context), next);
}

void ImageEffectDescriptor::addSupportedBitDepth(BitDepthEnum depth) {
    // Appends the same way as addSupportedContext, at the index given by the current dimension.
    const int next = props_.getDimension(kOfxImageEffectPropSupportedPixelDepths);
    props_.setString(kOfxImageEffectPropSupportedPixelDepths, bitDepthName(depth), next);
}

void ImageEffectDescriptor::setSingleInstance(bool on) {
    // setIntOptional ignores a host that reports the property as unknown, so this flag and the
    // ones below do not fail on hosts that lack them.
    props_.setIntOptional(kOfxImageEffectPluginPropSingleInstance, on ? 1 : 0);
}

void ImageEffectDescriptor::setHostFrameThreading(bool on) {
    props_.setIntOptional(kOfxImageEffectPluginPropHostFrameThreading, on ? 1 : 0);
}

void ImageEffectDescriptor::setSupportsMultiResolution(bool on) {
    props_.setIntOptional(kOfxImageEffectPropSupportsMultiResolution, on ? 1 : 0);
}

void ImageEffectDescriptor::setSupportsTiles(bool on) {
    props_.setIntOptional(kOfxImageEffectPropSupportsTiles, on ? 1 : 0);
}

void ImageEffectDescriptor::setTemporalClipAccess(bool on) {
    props_.setIntOptional(kOfxImageEffectPropTemporalClipAccess, on ? 1 : 0);
}

void ImageEffectDescriptor::setRenderTwiceAlways(bool on) {
    props_.setIntOptional(kOfxImageEffectPluginPropFieldRenderTwiceAlways, on ? 1 : 0);
}

void ImageEffectDescriptor::setSupportsMultipleClipPARs(bool on) {
    props_.setIntOptional(kOfxImageEffectPropSupportsMultipleClipPARs, on ? 1 : 0);
}

void ImageEffectDescriptor::setRenderThreadSafety(RenderSafetyEnum safety) {
    // Any value other than the two named safety levels maps to the unsafe string.
    const char* value = safety == eRenderFullySafe      ? kOfxImageEffectRenderFullySafe
                        : safety == eRenderInstanceSafe ? kOfxImageEffectRenderInstanceSafe
                                                        : kOfxImageEffectRenderUnsafe;
    props_.setString(kOfxImageEffectPluginRenderThreadSafety, value);
}

ClipDescriptor* ImageEffectDescriptor::defineClip(const std::string& name) {
    // operator[] inserts an empty slot on first use. The host defines the clip only while the slot
    // is empty, so a second call with the same name returns the existing descriptor without
    // another clipDefine.
    auto& slot = clips_[name];
    if (!slot) {
        OfxPropertySetHandle props = nullptr;
        // If clipDefine throws, the slot stays empty in the map and a later call for that name
        // tries again.
        check(effectSuite().clipDefine(handle_, name.c_str(), &props), "clipDefine");
        slot = std::make_unique<ClipDescriptor>(name, props);
    }
    return slot.get();
}

template <class T>
T* ImageEffectDescriptor::defineParam(const std::string& name, const char* type) {
    auto found = params_.find(name);
    if (found != params_.end()) {
        // Redefining a name with the same descriptor type returns the existing one. Redefining it
        // with another type throws kOfxStatErrExists and defines no second host parameter.
        if (auto* same = dynamic_cast<T*>(found->second.get())) return same;
        throw SuiteError(kOfxStatErrExists, name);
    }
    OfxPropertySetHandle props = nullptr;
    // The host is called before anything is stored, so a failing paramDefine leaves params_
    // unchanged.
    check(paramSuite().paramDefine(paramSet_, type, name.c_str(), &props), name.c_str());
    auto param = std::make_unique<T>(name, props);
    // The raw pointer is taken before the move. params_ then owns the descriptor, and the caller
    // gets a non-owning pointer.
    T* result = param.get();
    params_.emplace(name, std::move(param));
    return result;
}

DoubleParamDescriptor* ImageEffectDescriptor::defineDoubleParam(const std::string& name) {
    // Each define wrapper pairs a descriptor class with the host's type string. A name already
    // used by another type throws through defineParam.
    return defineParam<DoubleParamDescriptor>(name, kOfxParamTypeDouble);
}
IntParamDescriptor* ImageEffectDescriptor::defineIntParam(const std::string& name) {
    return defineParam<IntParamDescriptor>(name, kOfxParamTypeInteger);
}
BooleanParamDescriptor* ImageEffectDescriptor::defineBooleanParam(const std::string& name) {
    return defineParam<BooleanParamDescriptor>(name, kOfxParamTypeBoolean);
}
ChoiceParamDescriptor* ImageEffectDescriptor::defineChoiceParam(const std::string& name) {
    return defineParam<ChoiceParamDescriptor>(name, kOfxParamTypeChoice);
}
RGBAParamDescriptor* ImageEffectDescriptor::defineRGBAParam(const std::string& name) {
    return defineParam<RGBAParamDescriptor>(name, kOfxParamTypeRGBA);
}
StringParamDescriptor* ImageEffectDescriptor::defineStringParam(const std::string& name) {
    return defineParam<StringParamDescriptor>(name, kOfxParamTypeString);
}
PushButtonParamDescriptor* ImageEffectDescriptor::definePushButtonParam(const std::string& name) {
    return defineParam<PushButtonParamDescriptor>(name, kOfxParamTypePushButton);
}
GroupParamDescriptor* ImageEffectDescriptor::defineGroupParam(const std::string& name) {
    return defineParam<GroupParamDescriptor>(name, kOfxParamTypeGroup);
}
PageParamDescriptor* ImageEffectDescriptor::definePageParam(const std::string& name) {
    return defineParam<PageParamDescriptor>(name, kOfxParamTypePage);
}

}  // namespace OFX
