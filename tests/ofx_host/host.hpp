#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host_objects.hpp"
#include "ofx/core.h"

namespace ofxhost {

struct HostMessage {
    std::string type;
    std::string id;
    std::string text;    // as shown: the format formatted with the arguments given
    std::string format;  // as received
};

// A small OpenFX host for tests and the command line: it loads one plug-in (from a bundle or
// from entry points linked into the program), runs the actions a host runs, and keeps what
// the plug-in declared, set, said and drew for inspection. One host at a time per process.
class Host {
  public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // dlopens the plug-in object with RTLD_NOW and takes its first plug-in.
    bool loadBinary(const std::string& path, std::string* message);
    // The same with entry points linked into this program.
    bool attach(int (*count)(), OfxPlugin* (*get)(int), std::string* message);
    OfxPlugin* plugin() const { return plugin_; }

    // Leaves out the host's own property set, as a host without a description would.
    bool withoutHostProperties = false;
    ImageLayout outputLayout;
    double currentTime = 0.0;
    double frameRate = 25.0;  // the output clip's
    std::vector<HostMessage> messages;
    // Called on every message once it is recorded, as a host's message box would run events.
    std::function<void(const HostMessage&)> onMessage;
    // The images given to the plug-in; renders on several threads add to it under imagesMutex.
    std::vector<std::unique_ptr<HostImage>> images;
    mutable std::mutex imagesMutex;

    OfxStatus load();
    OfxStatus unload();
    OfxStatus describe();
    OfxStatus describeInContext(const char* context = "OfxImageEffectContextGenerator");
    EffectObject* descriptor() const { return described_.get(); }
    EffectObject* contextDescriptor() const { return contextDescribed_.get(); }

    // A new instance from the context descriptor; null (status in *status) when the plug-in
    // refused it. The host keeps the object until removeInstance, so a destroyed instance's
    // handle can still be passed on purpose.
    EffectObject* createInstance(OfxStatus* status = nullptr);
    OfxStatus destroyInstance(EffectObject& effect);
    void removeInstance(EffectObject& effect);

    OfxStatus render(EffectObject& effect, double time, const OfxRectI& window);
    OfxStatus action(const char* action, const void* handle, PropertyStore* in = nullptr,
                     PropertyStore* out = nullptr);

    // A change by the user, announced as the host does after an edit.
    OfxStatus userEdit(EffectObject& effect, const std::string& name, std::vector<double> value);
    OfxStatus userEditText(EffectObject& effect, const std::string& name, const std::string& text);
    // Announces a change of a parameter with the given reason.
    OfxStatus announceChange(EffectObject& effect, const std::string& name, const char* reason);

    static Host* current();
    HostImage* addImage();
    HostImage* imageOf(OfxPropertySetHandle handle) const;
    // Marks the image released; false when it is unknown or was released before.
    bool releaseImage(OfxPropertySetHandle handle);
    // Frees the images the plug-in has released, as a host does after each frame.
    void dropReleasedImages();
    std::size_t imageCount() const;
    OfxHost* ofxHost() { return &ofxHost_; }

  private:
    std::unique_ptr<EffectObject> newDescriptor() const;

    void* library_ = nullptr;
    bool loaded_ = false;
    OfxPlugin* plugin_ = nullptr;
    PropertyStore hostProps_;
    OfxHost ofxHost_{};
    std::unique_ptr<EffectObject> described_;
    std::unique_ptr<EffectObject> contextDescribed_;
    std::vector<std::unique_ptr<EffectObject>> instances_;
};

// The plug-in objects of every *.ofx.bundle below the folders of a search path (folders
// separated by ':'), in path order: <bundle>/Contents/Linux-x86-64/<name>.ofx.
std::vector<std::string> findPluginBinaries(const std::string& searchPath);

// OFX_PLUGIN_PATH, or /usr/OFX/Plugins when it is unset.
std::string pluginSearchPath();

}  // namespace ofxhost
