#pragma once

#include <map>
#include <memory>
#include <string>

#include "ofx/arguments.hpp"
#include "ofx/clip.hpp"
#include "ofx/image_effect_suite.h"
#include "ofx/params.hpp"

namespace OFX {

// One instance of an effect, made by the factory's createInstance and destroyed by the
// destroy-instance action. The virtual operations are the instance actions; the defaults
// reply "default" to the host.
class ImageEffect {
  public:
    explicit ImageEffect(OfxImageEffectHandle handle);
    virtual ~ImageEffect();
    ImageEffect(const ImageEffect&) = delete;
    ImageEffect& operator=(const ImageEffect&) = delete;

    virtual void purgeCaches() {}
    virtual void syncPrivateData() {}
    virtual void render(const RenderArguments& args);
    virtual void beginSequenceRender(const BeginSequenceRenderArguments&) {}
    virtual void endSequenceRender(const EndSequenceRenderArguments&) {}
    virtual bool isIdentity(const IsIdentityArguments& args, Clip*& identityClip,
                            double& identityTime);
    virtual bool getRegionOfDefinition(const RegionOfDefinitionArguments& args, OfxRectD& rod);
    virtual void getRegionsOfInterest(const RegionsOfInterestArguments&, RegionOfInterestSetter&) {}
    virtual void getFramesNeeded(const FramesNeededArguments&, FramesNeededSetter&) {}
    virtual void getClipPreferences(ClipPreferencesSetter&) {}
    virtual void beginEdit() {}
    virtual void endEdit() {}
    virtual void beginChanged(InstanceChangeReason) {}
    virtual void changedParam(const InstanceChangedArgs&, const std::string&) {}
    virtual void changedClip(const InstanceChangedArgs&, const std::string&) {}
    virtual void endChanged(InstanceChangeReason) {}
    // Custom parameters are never declared through this layer, so the host never asks; the
    // default keeps the first value.
    virtual std::string interpolateCustomParam(const InterpolateCustomArgs& args,
                                               const std::string& name);
    virtual bool getTimeDomain(OfxRangeD& range);

    OfxImageEffectHandle getHandle() const { return handle_; }
    ContextEnum getContext() const { return context_; }

    // Fetching raises SuiteError when the host has no such clip or parameter, or when the
    // parameter is of another type; fetching a name twice gives the same object.
    Clip* fetchClip(const std::string& name);
    DoubleParam* fetchDoubleParam(const std::string& name);
    IntParam* fetchIntParam(const std::string& name);
    BooleanParam* fetchBooleanParam(const std::string& name);
    ChoiceParam* fetchChoiceParam(const std::string& name);
    RGBAParam* fetchRGBAParam(const std::string& name);
    StringParam* fetchStringParam(const std::string& name);
    PushButtonParam* fetchPushButtonParam(const std::string& name);

    // Groups the parameter changes until endEditBlock into one undoable step of the host.
    void beginEditBlock(const std::string& label);
    void endEditBlock();

    // Shows the text to the user, exactly as given: it goes as a format that formats to itself
    // (every "%" doubled) and takes no arguments. Does nothing on a host without the message
    // suite.
    void sendMessage(Message::MessageTypeEnum type, const std::string& id,
                     const std::string& text);

    // True when the host asks to stop the current render.
    bool abort() const;

  private:
    template <class T>
    T* fetchParam(const std::string& name, const char* type);

    OfxImageEffectHandle handle_;
    PropertySet props_;
    OfxParamSetHandle paramSet_ = nullptr;
    ContextEnum context_ = eContextNone;
    std::map<std::string, std::unique_ptr<Param>> params_;
    std::map<std::string, std::unique_ptr<Clip>> clips_;
};

}  // namespace OFX
