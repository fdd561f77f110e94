#include <deque>
#include <memory>

#include "ofx/plugin_factory.hpp"
#include "suites.hpp"

namespace OFX {
namespace {

void setHost(OfxHost* host) { detail::setHost(host); }

// The plug-in structs the host receives, made once from the plug-in's factories. A deque keeps
// every element where it is while the host holds pointers to them.
struct Registry {
    PluginFactoryArray factories;
    std::deque<OfxPlugin> plugins;

    Registry() {
        Plugin::getPluginIDs(factories);
        for (PluginFactory* factory : factories) {
            plugins.push_back(OfxPlugin{kOfxImageEffectPluginApi, kOfxImageEffectPluginApiVersion,
                                        factory->getID().c_str(), factory->getMajorVersion(),
                                        factory->getMinorVersion(), &setHost,
                                        factory->getMainEntry()});
        }
    }
};

Registry* registry() {
    static Registry all;
    return &all;
}

}  // namespace
}  // namespace OFX

extern "C" int OfxGetNumberOfPlugins(void) {
    try {
        return static_cast<int>(OFX::registry()->plugins.size());
    } catch (...) {
        return 0;
    }
}

extern "C" OfxPlugin* OfxGetPlugin(int nth) {
    try {
        auto& plugins = OFX::registry()->plugins;
        if (nth < 0 || static_cast<std::size_t>(nth) >= plugins.size()) return nullptr;
        return &plugins[static_cast<std::size_t>(nth)];
    } catch (...) {
        return nullptr;
    }
}
