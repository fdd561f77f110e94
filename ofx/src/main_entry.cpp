/*
 * Implements the entry point the host calls for every action, turning string-named actions into
 * calls on a PluginFactory and on live ImageEffect instances. Load and unload fetch and release
 * the host suites around the factory's own hooks, and the describe actions wrap the handle in an
 * ImageEffectDescriptor. Create and destroy register or remove the instance in the process-wide
 * live set and store its pointer in the effect's instance-data property. Every other action looks
 * that pointer up and holds a Use on it for the whole call. It unpacks the in-arguments, calls the
 * matching ImageEffect method and writes results to the out-arguments, with exceptions turned into
 * status codes at the outer boundary.
 */
#include <cstring>
#include <memory>
#include <new>

#include "ofx/plugin_factory.hpp"
#include "live_instances.hpp"
#include "suites.hpp"

namespace OFX {

namespace {

using detail::effectSuite;

// Each call asks the host for the property set again; nothing is cached.
PropertySet effectProps(OfxImageEffectHandle handle) {
    OfxPropertySetHandle props = nullptr;
    check(effectSuite().getPropertySet(handle, &props), "getPropertySet");
    return PropertySet(props);
}

// An action names its instance through a pointer stored in the effect's properties; only a
// pointer of a live instance made on that handle is followed, so a stale or foreign handle is
// refused.
ImageEffect* storedInstance(OfxImageEffectHandle handle) {
    return static_cast<ImageEffect*>(effectProps(handle).getPointer(kOfxPropInstanceData));
}

// Render scale is a two-element double property, with x at index 0 and y at index 1.
OfxPointD renderScale(const PropertySet& in) {
    return {in.getDouble(kOfxImageEffectPropRenderScale, 0),
            in.getDouble(kOfxImageEffectPropRenderScale, 1)};
}

// The render window is read as four ints at indices 0 to 3, in the order x1, y1, x2, y2.
OfxRectI renderWindow(const PropertySet& in) {
    return {in.getInt(kOfxImageEffectPropRenderWindow, 0),
            in.getInt(kOfxImageEffectPropRenderWindow, 1),
            in.getInt(kOfxImageEffectPropRenderWindow, 2),
            in.getInt(kOfxImageEffectPropRenderWindow, 3)};
}

// Any reason string other than plugin-edited or time, including an empty one, is treated as a user
// edit.
InstanceChangeReason changeReason(const PropertySet& in) {
    const std::string reason = in.getString(kOfxPropChangeReason);
    if (reason == kOfxChangePluginEdited) return eChangePluginEdit;
    if (reason == kOfxChangeTime) return eChangeTime;
    return eChangeUserEdit;
}

// Actions are compared by content because the host passes C strings.
bool is(const char* action, const char* name) { return std::strcmp(action, name) == 0; }

OfxStatus createInstance(PluginFactory& factory, OfxImageEffectHandle handle) {
    PropertySet props = effectProps(handle);
    const ContextEnum context =
        contextFromName(props.getString(kOfxImageEffectPropContext).c_str());
    // The unique_ptr owns the factory's result at once, so if setPointer below throws, the
    // instance is deleted instead of leaking.
    std::unique_ptr<ImageEffect> effect(factory.createInstance(handle, context));
    if (!effect) return kOfxStatFailed;
    // The pointer is written before add. Until add completes, use() does not find the address in
    // the live set and refuses any action on it.
    props.setPointer(kOfxPropInstanceData, effect.get());
    detail::liveInstances().add(std::move(effect));
    return kOfxStatOK;
}

// Returns once no render or other action of another thread works on the instance any more.
OfxStatus destroyInstance(OfxImageEffectHandle handle) {
    // A null pointer means no instance was created on this handle, or it was already destroyed;
    // both cases fail.
    ImageEffect* effect = storedInstance(handle);
    if (effect == nullptr) return kOfxStatFailed;
    // destroy blocks until uses on other threads end. It returns false when the address is not
    // live or was made on another handle.
    if (!detail::liveInstances().destroy(effect, handle)) return kOfxStatFailed;
    // Clearing the property afterwards makes a repeated destroy on the same handle fail at the
    // null check above.
    effectProps(handle).setPointer(kOfxPropInstanceData, nullptr);
    return kOfxStatOK;
}

OfxStatus instanceAction(ImageEffect& effect, const char* action,
                         OfxPropertySetHandle inArgs, OfxPropertySetHandle outArgs) {
    // in is only read; out wraps outArgs, which several actions leave untouched.
    const PropertySet in(inArgs);
    PropertySet out(outArgs);
    // Render reports OK whenever the effect returns normally; a failure inside render reaches the
    // host only as an exception converted by mainEntry.
    if (is(action, kOfxImageEffectActionRender)) {
        RenderArguments args;
        args.time = in.getDouble(kOfxPropTime);
        args.renderScale = renderScale(in);
        args.renderWindow = renderWindow(in);
        args.sequentialRenderStatus = in.getInt(kOfxImageEffectPropSequentialRenderStatus) != 0;
        args.interactiveRenderStatus = in.getInt(kOfxImageEffectPropInteractiveRenderStatus) != 0;
        effect.render(args);
        return kOfxStatOK;
    }
    if (is(action, kOfxActionInstanceChanged)) {
        InstanceChangedArgs args;
        args.reason = changeReason(in);
        args.time = in.getDouble(kOfxPropTime);
        args.renderScale = renderScale(in);
        const std::string type = in.getString(kOfxPropType);
        const std::string name = in.getString(kOfxPropName);
        // Only parameter and clip changes are forwarded. Any other object type gets reply-default
        // without the effect being called.
        if (type == kOfxTypeParameter) {
            effect.changedParam(args, name);
        } else if (type == kOfxTypeClip) {
            effect.changedClip(args, name);
        } else {
            return kOfxStatReplyDefault;
        }
        return kOfxStatOK;
    }
    if (is(action, kOfxActionBeginInstanceChanged)) {
        effect.beginChanged(changeReason(in));
        return kOfxStatOK;
    }
    if (is(action, kOfxActionEndInstanceChanged)) {
        effect.endChanged(changeReason(in));
        return kOfxStatOK;
    }
    if (is(action, kOfxImageEffectActionGetClipPreferences)) {
        // The setter records whether the effect set anything. If it did not, reply-default lets
        // the host keep its own preferences.
        ClipPreferencesSetter setter(outArgs);
        effect.getClipPreferences(setter);
        return setter.changed() ? kOfxStatOK : kOfxStatReplyDefault;
    }
    if (is(action, kOfxImageEffectActionGetRegionOfDefinition)) {
        RegionOfDefinitionArguments args{in.getDouble(kOfxPropTime), renderScale(in)};
        OfxRectD rod{};
        // When the effect returns false, the host keeps its default region. Otherwise the
        // rectangle is written as four doubles x1, y1, x2, y2 at indices 0 to 3.
        if (!effect.getRegionOfDefinition(args, rod)) return kOfxStatReplyDefault;
        const double values[4] = {rod.x1, rod.y1, rod.x2, rod.y2};
        for (int i = 0; i < 4; ++i)
            out.setDouble(kOfxImageEffectPropRegionOfDefinition, values[i], i);
        return kOfxStatOK;
    }
    if (is(action, kOfxImageEffectActionGetRegionsOfInterest)) {
        RegionsOfInterestArguments args;
        args.time = in.getDouble(kOfxPropTime);
        args.renderScale = renderScale(in);
        args.regionOfInterest = {in.getDouble(kOfxImageEffectPropRegionOfInterest, 0),
                                 in.getDouble(kOfxImageEffectPropRegionOfInterest, 1),
                                 in.getDouble(kOfxImageEffectPropRegionOfInterest, 2),
                                 in.getDouble(kOfxImageEffectPropRegionOfInterest, 3)};
        // As with clip preferences, an untouched setter yields reply-default.
        RegionOfInterestSetter setter(outArgs);
        effect.getRegionsOfInterest(args, setter);
        return setter.changed() ? kOfxStatOK : kOfxStatReplyDefault;
    }
    if (is(action, kOfxImageEffectActionGetFramesNeeded)) {
        FramesNeededSetter setter(outArgs);
        effect.getFramesNeeded(FramesNeededArguments{in.getDouble(kOfxPropTime)}, setter);
        return setter.changed() ? kOfxStatOK : kOfxStatReplyDefault;
    }
    if (is(action, kOfxImageEffectActionIsIdentity)) {
        IsIdentityArguments args{in.getDouble(kOfxPropTime), renderScale(in), renderWindow(in)};
        Clip* clip = nullptr;
        // time is preset to the action's time, so an effect that names a clip but leaves time
        // alone passes that clip through at the same frame.
        double time = args.time;
        // Identity needs both a true result and a clip; a true result with a null clip still
        // returns reply-default.
        if (!effect.isIdentity(args, clip, time) || clip == nullptr) return kOfxStatReplyDefault;
        out.setString(kOfxPropName, clip->name());
        out.setDouble(kOfxPropTime, time);
        return kOfxStatOK;
    }
    if (is(action, kOfxImageEffectActionGetTimeDomain)) {
        OfxRangeD range{};
        if (!effect.getTimeDomain(range)) return kOfxStatReplyDefault;
        // The frame range is written as min at index 0 and max at index 1.
        out.setDouble(kOfxImageEffectPropFrameRange, range.min, 0);
        out.setDouble(kOfxImageEffectPropFrameRange, range.max, 1);
        return kOfxStatOK;
    }
    if (is(action, kOfxImageEffectActionBeginSequenceRender)) {
        BeginSequenceRenderArguments args;
        args.frameRange = {in.getDouble(kOfxImageEffectPropFrameRange, 0),
                           in.getDouble(kOfxImageEffectPropFrameRange, 1)};
        args.frameStep = in.getDouble(kOfxImageEffectPropFrameStep);
        args.isInteractive = in.getInt(kOfxPropIsInteractive) != 0;
        args.renderScale = renderScale(in);
        effect.beginSequenceRender(args);
        return kOfxStatOK;
    }
    if (is(action, kOfxImageEffectActionEndSequenceRender)) {
        EndSequenceRenderArguments args{in.getInt(kOfxPropIsInteractive) != 0, renderScale(in)};
        effect.endSequenceRender(args);
        return kOfxStatOK;
    }
    if (is(action, kOfxActionBeginInstanceEdit)) {
        effect.beginEdit();
        return kOfxStatOK;
    }
    if (is(action, kOfxActionEndInstanceEdit)) {
        effect.endEdit();
        return kOfxStatOK;
    }
    if (is(action, kOfxActionPurgeCaches)) {
        effect.purgeCaches();
        return kOfxStatOK;
    }
    if (is(action, kOfxActionSyncPrivateData)) {
        effect.syncPrivateData();
        return kOfxStatOK;
    }
    // Any action not matched above gets reply-default, so the host applies its own behaviour.
    return kOfxStatReplyDefault;
}

OfxStatus dispatch(PluginFactory& factory, const char* action, const void* handle,
                   OfxPropertySetHandle inArgs, OfxPropertySetHandle outArgs) {
    if (is(action, kOfxActionLoad)) {
        // The suites must be fetched before the factory's load hook, since every wrapper call goes
        // through them; a missing suite reports a missing host feature.
        if (!detail::fetchSuites()) return kOfxStatErrMissingHostFeature;
        factory.load();
        return kOfxStatOK;
    }
    if (is(action, kOfxActionUnload)) {
        // The factory's unload hook runs first, while the suites are still available, and only
        // then are they released.
        factory.unload();
        detail::releaseSuites();
        return kOfxStatOK;
    }
    // Everything below needs a handle of the host.
    auto* effectHandle = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
    // Every action past load and unload needs a host handle, so a null handle fails here.
    if (effectHandle == nullptr) return kOfxStatFailed;
    if (is(action, kOfxActionDescribe)) {
        // This descriptor, together with the clip and parameter descriptors it owns, is destroyed
        // when this call returns.
        ImageEffectDescriptor desc(effectHandle);
        factory.describe(desc);
        return kOfxStatOK;
    }
    if (is(action, kOfxImageEffectActionDescribeInContext)) {
        const ContextEnum context = contextFromName(
            PropertySet(inArgs).getString(kOfxImageEffectPropContext).c_str());
        ImageEffectDescriptor desc(effectHandle);
        factory.describeInContext(desc, context);
        return kOfxStatOK;
    }
    if (is(action, kOfxActionCreateInstance)) return createInstance(factory, effectHandle);
    if (is(action, kOfxActionDestroyInstance)) return destroyInstance(effectHandle);

    // The use keeps a destroy on another thread waiting until this action has ended.
    const detail::LiveInstances::Use use =
        detail::liveInstances().use(storedInstance(effectHandle), effectHandle);
    // An empty Use means the stored pointer is null, unknown, already destroyed or made on another
    // handle; the action fails without touching it.
    if (!use) return kOfxStatFailed;
    return instanceAction(*use.get(), action, inArgs, outArgs);
}

}  // namespace

OfxStatus mainEntry(PluginFactory& factory, const char* action, const void* handle,
                    OfxPropertySetHandle inArgs, OfxPropertySetHandle outArgs) {
    // A null action is refused before any comparison, since is() passes it to strcmp.
    if (action == nullptr) return kOfxStatFailed;
    // No exception may cross into the host.
    try {
        return dispatch(factory, action, handle, inArgs, outArgs);
    } catch (const std::bad_alloc&) {
        // Allocation failures map to the memory status. Every other exception, including
        // SuiteError from check, becomes a generic failure.
        return kOfxStatErrMemory;
    } catch (...) {
        return kOfxStatFailed;
    }
}

}  // namespace OFX
