/*
 * Collects what an effect declares about itself during the describe actions: labels, grouping,
 * description, supported contexts and bit depths, and its threading, tiling and resolution flags.
 * The define methods create clip and parameter descriptors, keep them in maps keyed by name and
 * hand out raw pointers. The maps own these objects through unique_ptr, so the pointers stay
 * usable for as long as the descriptor exists.
 */
#pragma once

#include <map>
#include <memory>
#include <string>

#include "ofx/clip.hpp"
#include "ofx/image_effect_suite.h"
#include "ofx/param_descriptors.hpp"

namespace OFX {

// The effect as declared in the describe and describe-in-context actions.
class ImageEffectDescriptor {
  public:
    explicit ImageEffectDescriptor(OfxImageEffectHandle handle);
    // Copying is deleted because the maps own the clip and parameter descriptors through
    // unique_ptr.
    ImageEffectDescriptor(const ImageEffectDescriptor&) = delete;
    ImageEffectDescriptor& operator=(const ImageEffectDescriptor&) = delete;

    // Three labels of different lengths, for the host to use where space is short or ample.
    void setLabels(const std::string& label, const std::string& shortLabel,
                   const std::string& longLabel);
    void setPluginGrouping(const std::string& grouping);
    void setPluginDescription(const std::string& description);
    void addSupportedContext(ContextEnum context);
    void addSupportedBitDepth(BitDepthEnum depth);
    void setSingleInstance(bool on);
    void setHostFrameThreading(bool on);
    void setSupportsMultiResolution(bool on);
    void setSupportsTiles(bool on);
    void setTemporalClipAccess(bool on);
    void setRenderTwiceAlways(bool on);
    void setSupportsMultipleClipPARs(bool on);
    void setRenderThreadSafety(RenderSafetyEnum safety);

    // The returned pointer is owned by the descriptor and must not be deleted.
    ClipDescriptor* defineClip(const std::string& name);
    DoubleParamDescriptor* defineDoubleParam(const std::string& name);
    IntParamDescriptor* defineIntParam(const std::string& name);
    BooleanParamDescriptor* defineBooleanParam(const std::string& name);
    ChoiceParamDescriptor* defineChoiceParam(const std::string& name);
    RGBAParamDescriptor* defineRGBAParam(const std::string& name);
    StringParamDescriptor* defineStringParam(const std::string& name);
    PushButtonParamDescriptor* definePushButtonParam(const std::string& name);
    GroupParamDescriptor* defineGroupParam(const std::string& name);
    PageParamDescriptor* definePageParam(const std::string& name);

  private:
    // Shared by the typed define methods; type is the parameter type string for the host and T the
    // descriptor class built for it.
    template <class T>
    T* defineParam(const std::string& name, const char* type);

    // The handle the host gave for this describe call.
    OfxImageEffectHandle handle_;
    PropertySet props_;
    // Starts null.
    OfxParamSetHandle paramSet_ = nullptr;
    // Keyed by parameter name, owning each descriptor.
    std::map<std::string, std::unique_ptr<ParamDescriptor>> params_;
    std::map<std::string, std::unique_ptr<ClipDescriptor>> clips_;
};

}  // namespace OFX
