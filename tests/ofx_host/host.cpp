/*
 * Implements the test host declared in host.hpp, which drives one OpenFX plug-in through its main
 * entry the way an application would. A plug-in arrives through loadBinary or attach, which hand
 * it the OfxHost record built in the constructor. Calls then go through action in host order:
 * load, describe, describeInContext, createInstance, then render, edits and destroyInstance.
 * Descriptors and instances are EffectObjects owned by the host, and instances are built by
 * copying the context descriptor's properties, parameters and clips. Images handed to renders live
 * in a vector guarded by imagesMutex, and the destructor destroys live instances, unloads and
 * closes the library in that order.
 */
#include "host.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "ofx/image_effect_suite.h"
#include "suites.hpp"

namespace ofxhost {

namespace {

// A function-local static, so the pointer exists before any Host is built; Host::current reads it.
Host*& currentHost() {
    static Host* host = nullptr;
    return host;
}

// setHost is optional in a plug-in record, so a null entry is skipped rather than called.
void setHostOnPlugin(OfxHost* host, OfxPlugin* plugin) {
    if (plugin != nullptr && plugin->setHost != nullptr) plugin->setHost(host);
}

}  // namespace

// Fills a parameter descriptor with the properties every parameter has, then the defaults of its
// type; the label properties start as the name. A type outside the nine listed returns false and
// leaves the parameter untouched.
bool initialiseParamDescriptor(ParamObject& param, const std::string& type,
                               const std::string& name) {
    static const char* const kTypes[] = {
        kOfxParamTypeInteger, kOfxParamTypeDouble, kOfxParamTypeBoolean,
        kOfxParamTypeChoice,  kOfxParamTypeRGBA,   kOfxParamTypeString,
        kOfxParamTypeGroup,   kOfxParamTypePage,   kOfxParamTypePushButton};
    bool known = false;
    // A plain scan instead of a set, since the list is nine entries and type is compared as a
    // string.
    for (const char* t : kTypes) known = known || type == t;
    if (!known) return false;
    param.type = type;
    param.name = name;
    PropertyStore& p = param.props;
    p.strings(kOfxPropType, {kOfxTypeParameter});
    p.strings(kOfxParamPropType, {type});
    p.strings(kOfxPropName, {name});
    p.strings(kOfxPropLabel, {name});
    p.strings(kOfxPropShortLabel, {name});
    p.strings(kOfxPropLongLabel, {name});
    p.strings(kOfxParamPropHint, {""});
    p.strings(kOfxParamPropParent, {""});
    p.ints(kOfxParamPropSecret, {0});
    p.ints(kOfxParamPropEnabled, {1});
    p.ints(kOfxParamPropEvaluateOnChange, {1});
    p.ints(kOfxParamPropCanUndo, {1});
    p.ints(kOfxParamPropPersistant, {1});
    p.ints(kOfxParamPropAnimates, {1});
    p.ints(kOfxParamPropIsAnimating, {0});
    if (type == kOfxParamTypeDouble) {
        p.doubles(kOfxParamPropDefault, {0.0});
        for (const char* range : {kOfxParamPropMin, kOfxParamPropDisplayMin})
            p.doubles(range, {-1e300});
        for (const char* range : {kOfxParamPropMax, kOfxParamPropDisplayMax})
            p.doubles(range, {1e300});
        p.doubles(kOfxParamPropIncrement, {1.0});
        p.ints(kOfxParamPropDigits, {2});
    } else if (type == kOfxParamTypeInteger) {
        p.ints(kOfxParamPropDefault, {0});
        for (const char* range : {kOfxParamPropMin, kOfxParamPropDisplayMin})
            p.ints(range, {-2147483647 - 1});
        for (const char* range : {kOfxParamPropMax, kOfxParamPropDisplayMax})
            p.ints(range, {2147483647});
    } else if (type == kOfxParamTypeBoolean) {
        p.ints(kOfxParamPropDefault, {0});
    } else if (type == kOfxParamTypeChoice) {
        p.ints(kOfxParamPropDefault, {0});
        p.strings(kOfxParamPropChoiceOption, {});
    } else if (type == kOfxParamTypeRGBA) {
        p.doubles(kOfxParamPropDefault, {0.0, 0.0, 0.0, 0.0});
    } else if (type == kOfxParamTypeString) {
        p.strings(kOfxParamPropDefault, {""});
        p.strings(kOfxParamPropStringMode, {kOfxParamStringIsSingleLine});
        p.ints(kOfxParamPropStringFilePathExists, {1});
    } else if (type == kOfxParamTypeGroup) {
        p.ints(kOfxParamPropGroupOpen, {1});
    } else if (type == kOfxParamTypePage) {
        p.strings(kOfxParamPropPageChild, {});
    }
    return true;
}

Host::Host() {
    // Only the first host built claims the process-wide slot; a second one stays out of it, and
    // the destructor clears the slot only for its owner.
    if (currentHost() == nullptr) currentHost() = this;
    hostProps_.strings(kOfxPropType, {kOfxTypeImageEffectHost});
    hostProps_.strings(kOfxPropName, {"de.quorlam.testhost"});
    hostProps_.strings(kOfxPropLabel, {"Quorlam Testhost"});
    hostProps_.strings(kOfxPropVersionLabel, {"1.0"});
    // Two values, major then minor, as the API version property is an array.
    hostProps_.ints(kOfxPropAPIVersion, {1, 4});
    hostProps_.ints(kOfxImageEffectPropSupportsTiles, {0});
    hostProps_.ints(kOfxImageEffectPropSupportsMultiResolution, {1});
    hostProps_.strings(kOfxImageEffectPropSupportedPixelDepths,
                       {kOfxBitDepthByte, kOfxBitDepthShort, kOfxBitDepthFloat});
    // The OfxHost record points at this host's own property set and suite lookup; plug-ins reach
    // both through setHost.
    ofxHost_.host = hostProps_.handle();
    ofxHost_.fetchSuite = &fetchSuite;
}

// Order matters: instances are destroyed while the plug-in is still loaded, the unload follows
// only after a successful load, and the library is closed last, after every call into its code.
Host::~Host() {
    // Instances go first, then the plug-in is unloaded as hosts do before closing it.
    for (const auto& effect : instances_)
        if (effect->props.pointerValue(kOfxPropInstanceData) != nullptr) destroyInstance(*effect);
    instances_.clear();
    if (loaded_) unload();
    contextDescribed_.reset();
    described_.reset();
    // The object stays mapped when it asked for nodelete; closing is still the host's part.
    if (library_ != nullptr) dlclose(library_);
    if (currentHost() == this) currentHost() = nullptr;
}

Host* Host::current() { return currentHost(); }

bool Host::loadBinary(const std::string& path, std::string* message) {
    // RTLD_NOW resolves every symbol at open time, so an unresolved symbol fails here with the
    // dlerror text instead of later inside an action.
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        if (message != nullptr) *message = dlerror();
        return false;
    }
    auto count = reinterpret_cast<int (*)()>(dlsym(library_, "OfxGetNumberOfPlugins"));
    auto get = reinterpret_cast<OfxPlugin* (*)(int)>(dlsym(library_, "OfxGetPlugin"));
    // library_ stays open on this path and is closed by the destructor.
    if (count == nullptr || get == nullptr) {
        if (message != nullptr) *message = "entry points missing";
        return false;
    }
    return attach(count, get, message);
}

bool Host::attach(int (*count)(), OfxPlugin* (*get)(int), std::string* message) {
    // Only the first plug-in is used; a count of zero or a null record fails the same way.
    if (count() < 1 || (plugin_ = get(0)) == nullptr) {
        if (message != nullptr) *message = "no plug-in";
        return false;
    }
    if (plugin_->pluginApi == nullptr ||
        std::string(plugin_->pluginApi) != kOfxImageEffectPluginApi) {
        if (message != nullptr) *message = "not an image effect";
        // Clearing plugin_ makes every later action return kOfxStatFailed instead of calling an
        // unsuitable entry.
        plugin_ = nullptr;
        return false;
    }
    // Must come before setHost, since the plug-in reads the host handle there.
    if (withoutHostProperties) ofxHost_.host = nullptr;
    setHostOnPlugin(&ofxHost_, plugin_);
    return true;
}

OfxStatus Host::action(const char* action, const void* handle, PropertyStore* in,
                       PropertyStore* out) {
    // Without an attached plug-in every action fails instead of crashing; otherwise the property
    // stores are passed as handles, or null when absent.
    if (plugin_ == nullptr) return kOfxStatFailed;
    return plugin_->mainEntry(action, handle, in != nullptr ? in->handle() : nullptr,
                              out != nullptr ? out->handle() : nullptr);
}

OfxStatus Host::load() {
    const OfxStatus status = action(kOfxActionLoad, nullptr);
    // loaded_ records only success, so the destructor sends unload only to a plug-in that accepted
    // load.
    loaded_ = status == kOfxStatOK;
    return status;
}

OfxStatus Host::unload() {
    // Cleared first, so an unload is never sent twice even when it fails.
    loaded_ = false;
    return action(kOfxActionUnload, nullptr);
}

std::unique_ptr<EffectObject> Host::newDescriptor() const {
    auto d = std::make_unique<EffectObject>();
    // Back-pointer that lets parameters defined on this descriptor find their effect.
    d->params.effect = d.get();
    PropertyStore& p = d->props;
    p.strings(kOfxPropType, {kOfxTypeImageEffect});
    p.strings(kOfxPropLabel, {""});
    p.strings(kOfxPropShortLabel, {""});
    p.strings(kOfxPropLongLabel, {""});
    p.strings(kOfxPropPluginDescription, {""});
    p.strings(kOfxImageEffectPluginPropGrouping, {""});
    p.strings(kOfxImageEffectPropSupportedContexts, {});
    p.strings(kOfxImageEffectPropSupportedPixelDepths, {});
    p.ints(kOfxImageEffectPluginPropSingleInstance, {0});
    p.ints(kOfxImageEffectPluginPropHostFrameThreading, {1});
    p.ints(kOfxImageEffectPropSupportsMultiResolution, {1});
    p.ints(kOfxImageEffectPropSupportsTiles, {1});
    p.ints(kOfxImageEffectPropTemporalClipAccess, {0});
    p.ints(kOfxImageEffectPluginPropFieldRenderTwiceAlways, {1});
    p.ints(kOfxImageEffectPropSupportsMultipleClipPARs, {0});
    p.strings(kOfxImageEffectPluginRenderThreadSafety, {kOfxImageEffectRenderInstanceSafe});
    return d;
}

OfxStatus Host::describe() {
    // Each call replaces the previous descriptor, freeing it.
    described_ = newDescriptor();
    return action(kOfxActionDescribe, described_->handle());
}

OfxStatus Host::describeInContext(const char* context) {
    contextDescribed_ = newDescriptor();
    // Starts from the general descriptor so labels and flags set in describe carry over into the
    // context.
    if (described_) contextDescribed_->props.copyFrom(described_->props);
    PropertyStore in;
    in.strings(kOfxImageEffectPropContext, {context});
    // The context is given twice: in the action's arguments and as a property of the descriptor
    // itself.
    contextDescribed_->props.strings(kOfxImageEffectPropContext, {context});
    return action(kOfxImageEffectActionDescribeInContext, contextDescribed_->handle(), &in);
}

EffectObject* Host::createInstance(OfxStatus* status) {
    // Without describeInContext there is nothing to copy, so the instance fails without calling
    // the plug-in.
    if (!contextDescribed_) {
        if (status != nullptr) *status = kOfxStatFailed;
        return nullptr;
    }
    auto e = std::make_unique<EffectObject>();
    e->instance = true;
    e->params.effect = e.get();
    e->props.copyFrom(contextDescribed_->props);
    e->props.strings(kOfxPropType, {kOfxTypeImageEffectInstance});
    e->props.pointer(kOfxPropInstanceData, nullptr);
    e->props.ints(kOfxPropIsInteractive, {0});
    for (const auto& d : contextDescribed_->params.params) {
        auto p = std::make_unique<ParamObject>();
        p->type = d->type;
        p->name = d->name;
        p->effect = e.get();
        p->props.copyFrom(d->props);
        p->props.strings(kOfxPropType, {kOfxTypeParameterInstance});
        // Values come from each descriptor's default: a string's default becomes its text, and a
        // numeric parameter gets one value per component. A double default of 1.0 gives value
        // {1.0}; an RGBA default of four zeros gives four values.
        if (p->type == kOfxParamTypeString) {
            p->text = d->props.string(kOfxParamPropDefault);
        } else if (p->numeric()) {
            for (std::size_t i = 0; i < p->components(); ++i) {
                // Double and RGBA defaults are read as numbers, the other numeric types as
                // integers converted to double.
                p->value.push_back(p->type == kOfxParamTypeDouble || p->type == kOfxParamTypeRGBA
                                       ? d->props.number(kOfxParamPropDefault, int(i))
                                       : d->props.integer(kOfxParamPropDefault, int(i)));
            }
        }
        e->params.params.push_back(std::move(p));
    }
    for (const auto& d : contextDescribed_->clips) {
        auto c = std::make_unique<ClipObject>();
        c->name = d->name;
        c->effect = e.get();
        c->props.copyFrom(d->props);
        c->props.strings(kOfxImageEffectPropPixelDepth, {outputLayout.depth});
        c->props.strings(kOfxImageEffectPropComponents, {outputLayout.components});
        // Only the output clip counts as connected; input clips start unconnected.
        c->props.ints(kOfxImageClipPropConnected, {d->name == kOfxImageEffectOutputClipName});
        c->props.doubles(kOfxImageEffectPropFrameRate, {frameRate});
        c->props.doubles(kOfxImagePropPixelAspectRatio, {1.0});
        c->props.strings(kOfxImageEffectPropPreMultiplication, {kOfxImagePreMultiplied});
        e->clips.push_back(std::move(c));
    }
    EffectObject* made = e.get();
    // Stored before the action so the object is owned by the host while the plug-in runs its
    // create code.
    instances_.push_back(std::move(e));
    const OfxStatus s = action(kOfxActionCreateInstance, made->handle());
    if (status != nullptr) *status = s;
    // A refused instance is removed and freed at once, and the caller gets null with the plug-in's
    // status.
    if (s != kOfxStatOK) {
        removeInstance(*made);
        return nullptr;
    }
    return made;
}

OfxStatus Host::destroyInstance(EffectObject& effect) {
    // Sends only the action; the object stays in instances_ until removeInstance, so its handle
    // can be passed again.
    return action(kOfxActionDestroyInstance, effect.handle());
}

void Host::removeInstance(EffectObject& effect) {
    // Frees the object; pointers returned by createInstance for it are no longer usable.
    std::erase_if(instances_, [&](const auto& e) { return e.get() == &effect; });
}

OfxStatus Host::render(EffectObject& effect, double time, const OfxRectI& window) {
    PropertyStore in;
    in.doubles(kOfxPropTime, {time});
    in.strings(kOfxImageEffectPropFieldToRender, {kOfxImageFieldNone});
    // The window goes out as x1, y1, x2, y2; the window {0, 0, 1, 1} covers one pixel.
    in.ints(kOfxImageEffectPropRenderWindow, {window.x1, window.y1, window.x2, window.y2});
    in.doubles(kOfxImageEffectPropRenderScale, {1.0, 1.0});
    in.ints(kOfxImageEffectPropSequentialRenderStatus, {0});
    in.ints(kOfxImageEffectPropInteractiveRenderStatus, {0});
    return action(kOfxImageEffectActionRender, effect.handle(), &in);
}

OfxStatus Host::announceChange(EffectObject& effect, const std::string& name,
                               const char* reason) {
    PropertyStore in;
    in.strings(kOfxPropChangeReason, {reason});
    OfxStatus s = action(kOfxActionBeginInstanceChanged, effect.handle(), &in);
    // A failed begin stops the announcement, so neither instanceChanged nor end is sent;
    // kOfxStatReplyDefault counts as success.
    if (s != kOfxStatOK && s != kOfxStatReplyDefault) return s;
    in.strings(kOfxPropType, {kOfxTypeParameter});
    in.strings(kOfxPropName, {name});
    in.doubles(kOfxPropTime, {currentTime});
    in.doubles(kOfxImageEffectPropRenderScale, {1.0, 1.0});
    // The store keeps the reason from the begin step, so both this and the end action see it.
    s = action(kOfxActionInstanceChanged, effect.handle(), &in);
    const OfxStatus end = action(kOfxActionEndInstanceChanged, effect.handle(), &in);
    // End is always sent once the change was announced, but a failure of the change itself wins: a
    // failed change with a successful end returns the change's status.
    return s != kOfxStatOK && s != kOfxStatReplyDefault ? s : end;
}

OfxStatus Host::userEdit(EffectObject& effect, const std::string& name,
                         std::vector<double> value) {
    ParamObject* p = effect.param(name);
    // A value with the wrong number of components is refused: a double takes {3.0}, but {3.0, 4.0}
    // returns kOfxStatErrBadHandle.
    if (p == nullptr || !p->numeric() || value.size() != p->components())
        return kOfxStatErrBadHandle;
    // An animated parameter gets a key at currentTime instead of its static value.
    if (!p->keys.empty()) p->keys[currentTime] = value;
    else p->value = std::move(value);
    return announceChange(effect, name, kOfxChangeUserEdited);
}

OfxStatus Host::userEditText(EffectObject& effect, const std::string& name,
                             const std::string& text) {
    ParamObject* p = effect.param(name);
    if (p == nullptr || p->type != kOfxParamTypeString) return kOfxStatErrBadHandle;
    p->text = text;
    return announceChange(effect, name, kOfxChangeUserEdited);
}

HostImage* Host::addImage() {
    std::lock_guard lock(imagesMutex);
    images.push_back(std::make_unique<HostImage>(outputLayout));
    return images.back().get();
}

HostImage* Host::imageOf(OfxPropertySetHandle handle) const {
    std::lock_guard lock(imagesMutex);
    for (const auto& image : images)
        if (image->handle() == handle) return image.get();
    return nullptr;
}

bool Host::releaseImage(OfxPropertySetHandle handle) {
    std::lock_guard lock(imagesMutex);
    for (const auto& image : images) {
        if (image->handle() != handle) continue;
        // A second release of the same image returns false and changes nothing.
        if (image->released) return false;
        image->released = true;
        return true;
    }
    return false;
}

void Host::dropReleasedImages() {
    std::lock_guard lock(imagesMutex);
    // Images not yet released stay, so a plug-in that still holds one keeps it.
    std::erase_if(images, [](const auto& image) { return image->released; });
}

std::size_t Host::imageCount() const {
    std::lock_guard lock(imagesMutex);
    return images.size();
}

std::vector<std::string> findPluginBinaries(const std::string& searchPath) {
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    std::size_t start = 0;
    // Using <= visits the segment after a trailing ':'; "a::b" yields "a", an empty one that is
    // skipped, and "b".
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(':', start);
        if (end == std::string::npos) end = searchPath.size();
        const fs::path folder = searchPath.substr(start, end - start);
        start = end + 1;
        std::error_code error;
        // Error codes keep a missing or unreadable folder from throwing; it is just skipped.
        if (folder.empty() || !fs::is_directory(folder, error)) continue;
        fs::recursive_directory_iterator it(
            folder, fs::directory_options::skip_permission_denied, error);
        // The first iteration error ends the walk of this folder only; the next folder is still
        // searched.
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            const fs::path& bundle = it->path();
            const std::string name = bundle.filename().string();
            const std::string suffix = ".ofx.bundle";
            // The name must be longer than the suffix, so a bare ".ofx.bundle" is skipped.
            if (name.size() <= suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            // The walk does not descend into a bundle, so bundles nested inside one are not found.
            it.disable_recursion_pending();
            const fs::path binary = bundle / "Contents" / "Linux-x86-64" /
                                    name.substr(0, name.size() - std::string(".bundle").size());
            if (fs::is_regular_file(binary, error)) found.push_back(binary.string());
        }
    }
    return found;
}

std::string pluginSearchPath() {
    const char* path = std::getenv("OFX_PLUGIN_PATH");
    // An environment variable that is set but empty is returned as an empty path, which
    // findPluginBinaries turns into no results.
    return path != nullptr ? path : "/usr/OFX/Plugins";
}

}  // namespace ofxhost
