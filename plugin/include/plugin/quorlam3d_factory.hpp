#pragma once

#include "ofx/plugin_factory.hpp"

// The identifier under which hosts store the generator in their projects; it never changes.
inline constexpr const char* kPluginIdentifier = "de.quorlam.quorlam3d";
inline constexpr unsigned int kPluginVersionMajor = 0;
inline constexpr unsigned int kPluginVersionMinor = 1;

// The generator's face towards the host before any instance exists.
class Quorlam3DFactory : public OFX::PluginFactoryHelper<Quorlam3DFactory> {
  public:
    Quorlam3DFactory()
        : OFX::PluginFactoryHelper<Quorlam3DFactory>(kPluginIdentifier, kPluginVersionMajor,
                                                     kPluginVersionMinor) {}

    void load() override;
    void unload() override;
    void describe(OFX::ImageEffectDescriptor& desc) override;
    void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    OFX::ImageEffect* createInstance(OfxImageEffectHandle handle,
                                     OFX::ContextEnum context) override;
};
