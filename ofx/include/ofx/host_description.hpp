#pragma once

#include <string>

namespace OFX {

// What the host says about itself when the plug-in is loaded.
struct ImageEffectHostDescription {
    std::string hostName;
    std::string hostLabel;
    std::string versionLabel;
    int APIVersionMajor = 1;
    int APIVersionMinor = 0;
    bool supportsTiles = false;
    bool supportsMultiResolution = false;
};

// The description read at load, or null before load and for a host without a property set.
const ImageEffectHostDescription* getImageEffectHostDescription();

}  // namespace OFX
