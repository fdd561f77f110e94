#pragma once

#include <string>
#include <vector>

#include "ofx/enums.hpp"
#include "ofx/image_effect.hpp"
#include "ofx/image_effect_descriptor.hpp"

namespace OFX {

// One effect that the bundle offers. load and unload may raise; the dispatcher turns what
// escapes any action into a status for the host.
class PluginFactory {
  public:
    virtual ~PluginFactory() = default;
    virtual void load() {}
    virtual void unload() {}
    virtual void describe(ImageEffectDescriptor& desc) = 0;
    virtual void describeInContext(ImageEffectDescriptor& desc, ContextEnum context) = 0;
    virtual ImageEffect* createInstance(OfxImageEffectHandle handle, ContextEnum context) = 0;
    virtual const std::string& getID() const = 0;
    virtual const std::string& getUID() const = 0;
    virtual unsigned int getMajorVersion() const = 0;
    virtual unsigned int getMinorVersion() const = 0;
    virtual OfxPluginEntryPoint* getMainEntry() const = 0;
};

using PluginFactoryArray = std::vector<PluginFactory*>;

// Routes one host action to a factory or to one of its instances; never raises.
OfxStatus mainEntry(PluginFactory& factory, const char* action, const void* handle,
                    OfxPropertySetHandle inArgs, OfxPropertySetHandle outArgs);

// A factory with its own main entry: the host's function pointer carries no data, so each
// factory type gets a static entry that finds the one factory of that type.
template <class Factory>
class PluginFactoryHelper : public PluginFactory {
  public:
    PluginFactoryHelper(const std::string& id, unsigned int major, unsigned int minor)
        : id_(id), uid_(id + std::to_string(major) + std::to_string(minor)), major_(major),
          minor_(minor) {
        instance() = this;
    }
    ~PluginFactoryHelper() override { instance() = nullptr; }

    const std::string& getID() const override { return id_; }
    const std::string& getUID() const override { return uid_; }
    unsigned int getMajorVersion() const override { return major_; }
    unsigned int getMinorVersion() const override { return minor_; }
    OfxPluginEntryPoint* getMainEntry() const override { return &entry; }

  private:
    static PluginFactory*& instance() {
        static PluginFactory* factory = nullptr;
        return factory;
    }
    static OfxStatus entry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                           OfxPropertySetHandle outArgs) {
        PluginFactory* factory = instance();
        if (factory == nullptr) return kOfxStatFailed;
        return mainEntry(*factory, action, handle, inArgs, outArgs);
    }

    std::string id_;
    std::string uid_;
    unsigned int major_;
    unsigned int minor_;
};

namespace Plugin {
// Defined by the plug-in: appends its factories. Called once, on the host's first question.
void getPluginIDs(PluginFactoryArray& ids);
}  // namespace Plugin

}  // namespace OFX

extern "C" {
// The only two symbols a bundle exports.
__attribute__((visibility("default"))) int OfxGetNumberOfPlugins(void);
__attribute__((visibility("default"))) OfxPlugin* OfxGetPlugin(int nth);
}
