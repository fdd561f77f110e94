/*
 * Implements the instance side of an effect. The constructor fetches the instance's property set
 * and parameter set from the host and reads its context. After that, clips and parameters are
 * looked up by name on first use and cached in maps that own them. The virtual action handlers
 * here are defaults that do nothing or report no result, for subclasses to override. Suite
 * failures become exceptions through check and SuiteError, while sendMessage simply returns when
 * the host offers no message suite.
 */
#include "ofx/image_effect.hpp"

#include <cstring>

#include "suites.hpp"

namespace OFX {

using detail::effectSuite;
using detail::paramSuite;

ImageEffect::ImageEffect(OfxImageEffectHandle handle) : handle_(handle) {
    OfxPropertySetHandle props = nullptr;
    // The property set must be fetched first, because the context is read from it on the last line
    // of the constructor.
    check(effectSuite().getPropertySet(handle, &props), "getPropertySet");
    props_ = PropertySet(props);
    check(effectSuite().getParamSet(handle, &paramSet_), "getParamSet");
    // A context name the enum table does not know becomes eContextNone.
    context_ = contextFromName(props_.getString(kOfxImageEffectPropContext).c_str());
}

ImageEffect::~ImageEffect() = default;

void ImageEffect::render(const RenderArguments&) {}

// Returning false means the effect is not an identity, and both output arguments are left
// untouched.
bool ImageEffect::isIdentity(const IsIdentityArguments&, Clip*&, double&) { return false; }

bool ImageEffect::getRegionOfDefinition(const RegionOfDefinitionArguments&, OfxRectD&) {
    return false;
}

// The default does not interpolate; it always returns the first of the two values.
std::string ImageEffect::interpolateCustomParam(const InterpolateCustomArgs& args,
                                                const std::string&) {
    return args.value1;
}

bool ImageEffect::getTimeDomain(OfxRangeD&) { return false; }

Clip* ImageEffect::fetchClip(const std::string& name) {
    // operator[] inserts an empty slot for a new name, which is why the failure path below erases
    // it.
    auto& slot = clips_[name];
    if (!slot) {
        OfxImageClipHandle clip = nullptr;
        OfxPropertySetHandle props = nullptr;
        const OfxStatus status = effectSuite().clipGetHandle(handle_, name.c_str(), &clip, &props);
        if (status != kOfxStatOK || clip == nullptr) {
            clips_.erase(name);
            // If the host reports OK but returns a null handle, the failure is reported as a bad
            // handle.
            check(status == kOfxStatOK ? kOfxStatErrBadHandle : status, name.c_str());
        }
        slot = std::make_unique<Clip>(name, clip, props);
    }
    return slot.get();
}

template <class T>
T* ImageEffect::fetchParam(const std::string& name, const char* type) {
    auto found = params_.find(name);
    if (found != params_.end()) {
        // A name already cached as a different class raises ErrValue. For example, a cached
        // IntParam asked for as ChoiceParam fails the cast, while a cached ChoiceParam asked for
        // as IntParam succeeds because ChoiceParam derives from IntParam.
        if (auto* same = dynamic_cast<T*>(found->second.get())) return same;
        throw SuiteError(kOfxStatErrValue, name);
    }
    OfxParamHandle param = nullptr;
    OfxPropertySetHandle props = nullptr;
    check(paramSuite().paramGetHandle(paramSet_, name.c_str(), &param, &props), name.c_str());
    // The host's type string must equal the one that matches the requested class before any object
    // is built.
    if (PropertySet(props).getString(kOfxParamPropType) != type)
        throw SuiteError(kOfxStatErrValue, name);
    // The parameter is cached for the life of the effect, and later fetches return this same
    // pointer.
    auto made = std::make_unique<T>(name, param, props);
    T* result = made.get();
    params_.emplace(name, std::move(made));
    return result;
}

DoubleParam* ImageEffect::fetchDoubleParam(const std::string& name) {
    return fetchParam<DoubleParam>(name, kOfxParamTypeDouble);
}
IntParam* ImageEffect::fetchIntParam(const std::string& name) {
    return fetchParam<IntParam>(name, kOfxParamTypeInteger);
}
BooleanParam* ImageEffect::fetchBooleanParam(const std::string& name) {
    return fetchParam<BooleanParam>(name, kOfxParamTypeBoolean);
}
ChoiceParam* ImageEffect::fetchChoiceParam(const std::string& name) {
    return fetchParam<ChoiceParam>(name, kOfxParamTypeChoice);
}
RGBAParam* ImageEffect::fetchRGBAParam(const std::string& name) {
    return fetchParam<RGBAParam>(name, kOfxParamTypeRGBA);
}
StringParam* ImageEffect::fetchStringParam(const std::string& name) {
    return fetchParam<StringParam>(name, kOfxParamTypeString);
}
PushButtonParam* ImageEffect::fetchPushButtonParam(const std::string& name) {
    return fetchParam<PushButtonParam>(name, kOfxParamTypePushButton);
}

// Each beginEditBlock corresponds to one paramEditBegin call, to be closed later by endEditBlock.
void ImageEffect::beginEditBlock(const std::string& label) {
    check(paramSuite().paramEditBegin(paramSet_, label.c_str()), "paramEditBegin");
}

void ImageEffect::endEditBlock() { check(paramSuite().paramEditEnd(paramSet_), "paramEditEnd"); }

void ImageEffect::sendMessage(Message::MessageTypeEnum type, const std::string& id,
                              const std::string& text) {
    const OfxMessageSuiteV1* suite = detail::suites().message;
    // Without a message suite, the message is dropped and no error is raised.
    if (suite == nullptr) return;
    // Any type not listed here is sent as a plain message.
    const char* kind = type == Message::eMessageFatal     ? kOfxMessageFatal
                       : type == Message::eMessageError   ? kOfxMessageError
                       : type == Message::eMessageWarning ? kOfxMessageWarning
                       : type == Message::eMessageLog     ? kOfxMessageLog
                                                          : kOfxMessageMessage;
    // Some hosts pass the arguments on to a formatter of their own and lose them, so the text
    // goes as the format itself, with every "%" doubled: it formats to itself and consumes no
    // argument.
    std::string format;
    format.reserve(text.size());
    // For example, "50% done" becomes "50%% done", which formats back to the original text.
    for (const char c : text) {
        format += c;
        if (c == '%') format += '%';
    }
    suite->message(handle_, kind, id.c_str(), format.c_str());
}

// Any nonzero value from the host means abort.
bool ImageEffect::abort() const { return effectSuite().abort(handle_) != 0; }

}  // namespace OFX
