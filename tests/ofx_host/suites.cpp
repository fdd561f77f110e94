// The suites the test host gives out. Every handle from the plug-in is looked up among the
// live host objects before it is used.
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "host.hpp"
#include "ofx/host_suites.h"
#include "ofx/image_effect_suite.h"
#include "ofx/param_suite.h"
#include "ofx/property_suite.h"
#include "suites.hpp"

namespace ofxhost {
namespace {

using Type = PropertyStore::Type;

// ---- properties

template <Type T, class V>
OfxStatus propSet(OfxPropertySetHandle h, const char* name, int index, V value) {
    PropertyStore* p = PropertyStore::from(h);
    if (p == nullptr) return kOfxStatErrBadHandle;
    // The address of the local copy is passed, so for strings set receives a const char* const* as
    // it expects; every call through the suite counts as set by the plug-in.
    return p->set(name, index, T, &value, true);
}

template <Type T, class V>
OfxStatus propSetN(OfxPropertySetHandle h, const char* name, int count, const V* values) {
    PropertyStore* p = PropertyStore::from(h);
    if (p == nullptr) return kOfxStatErrBadHandle;
    // A negative count, or a positive count with no array, is rejected; a count of 0 succeeds and
    // creates nothing.
    if (count < 0 || (count > 0 && values == nullptr)) return kOfxStatErrValue;
    // Indices are written in order 0..count-1, so a new property grows by one append at a time;
    // the first failure stops the loop with earlier entries already written. Existing values past
    // count are kept: setting 2 values on a property of 3 leaves the third.
    for (int i = 0; i < count; ++i) {
        const OfxStatus s = p->set(name, i, T, &values[i], true);
        if (s != kOfxStatOK) return s;
    }
    return kOfxStatOK;
}

template <Type T, class V>
OfxStatus propGet(OfxPropertySetHandle h, const char* name, int index, V* value) {
    PropertyStore* p = PropertyStore::from(h);
    if (p == nullptr) return kOfxStatErrBadHandle;
    // For strings V is char*, so get writes the pointer to the stored text into *value.
    return p->get(name, index, T, value);
}

template <Type T, class V>
OfxStatus propGetN(OfxPropertySetHandle h, const char* name, int count, V* values) {
    PropertyStore* p = PropertyStore::from(h);
    if (p == nullptr) return kOfxStatErrBadHandle;
    if (count < 0 || (count > 0 && values == nullptr)) return kOfxStatErrValue;
    for (int i = 0; i < count; ++i) {
        // A failing index ends the loop; the outputs before it have already been filled.
        const OfxStatus s = p->get(name, i, T, &values[i]);
        if (s != kOfxStatOK) return s;
    }
    return kOfxStatOK;
}

OfxStatus propReset(OfxPropertySetHandle h, const char* name) {
    PropertyStore* p = PropertyStore::from(h);
    return p != nullptr ? p->reset(name) : kOfxStatErrBadHandle;
}

OfxStatus propGetDimension(OfxPropertySetHandle h, const char* name, int* count) {
    PropertyStore* p = PropertyStore::from(h);
    if (p == nullptr) return kOfxStatErrBadHandle;
    // Here a null name is kErrValue, while set reports it as a bad index.
    if (name == nullptr || count == nullptr) return kOfxStatErrValue;
    // An unknown name is an error and not a dimension of 0.
    if (!p->has(name)) return kOfxStatErrUnknown;
    *count = p->dimension(name);
    return kOfxStatOK;
}

// The entries are positional and follow the field order of OfxPropertySuiteV1: in each of the four
// groups pointer, string, double, then int.
const OfxPropertySuiteV1 kPropertySuite{
    propSet<Type::Pointer, void*>,        propSet<Type::String, const char*>,
    propSet<Type::Double, double>,        propSet<Type::Int, int>,
    propSetN<Type::Pointer, void*>,       propSetN<Type::String, const char*>,
    propSetN<Type::Double, double>,       propSetN<Type::Int, int>,
    propGet<Type::Pointer, void*>,        propGet<Type::String, char*>,
    propGet<Type::Double, double>,        propGet<Type::Int, int>,
    propGetN<Type::Pointer, void*>,       propGetN<Type::String, char*>,
    propGetN<Type::Double, double>,       propGetN<Type::Int, int>,
    propReset,                            propGetDimension,
};

// ---- image effects

EffectObject* effectOf(OfxImageEffectHandle h) { return EffectObject::find(h); }

OfxStatus getPropertySet(OfxImageEffectHandle h, OfxPropertySetHandle* props) {
    EffectObject* e = effectOf(h);
    // A null output pointer is reported as a bad handle, like an unknown effect.
    if (e == nullptr || props == nullptr) return kOfxStatErrBadHandle;
    *props = e->props.handle();
    return kOfxStatOK;
}

OfxStatus getParamSet(OfxImageEffectHandle h, OfxParamSetHandle* set) {
    EffectObject* e = effectOf(h);
    if (e == nullptr || set == nullptr) return kOfxStatErrBadHandle;
    *set = e->params.handle();
    return kOfxStatOK;
}

OfxStatus clipDefine(OfxImageEffectHandle h, const char* name, OfxPropertySetHandle* props) {
    EffectObject* e = effectOf(h);
    // Clips can only be defined on a descriptor; on an instance the call fails as a bad handle.
    if (e == nullptr || e->instance || name == nullptr) return kOfxStatErrBadHandle;
    // A second definition under the same name is refused and leaves the first clip as it was.
    if (e->clip(name) != nullptr) return kOfxStatErrExists;
    auto clip = std::make_unique<ClipObject>();
    clip->name = name;
    clip->effect = e;
    clip->props.strings(kOfxPropType, {kOfxTypeClip});
    clip->props.strings(kOfxPropName, {name});
    // The host's defaults before the plug-in describes the clip: no supported components and not
    // optional.
    clip->props.strings(kOfxImageEffectPropSupportedComponents, {});
    clip->props.ints(kOfxImageClipPropOptional, {0});
    // The property handle stays valid after the move below, since the ClipObject lives on the heap
    // and only its owning pointer moves into the list.
    if (props != nullptr) *props = clip->props.handle();
    e->clips.push_back(std::move(clip));
    return kOfxStatOK;
}

OfxStatus clipGetHandle(OfxImageEffectHandle h, const char* name, OfxImageClipHandle* clip,
                        OfxPropertySetHandle* props) {
    EffectObject* e = effectOf(h);
    // The reverse of clipDefine: clip handles are only given out by an instance.
    if (e == nullptr || !e->instance || name == nullptr || clip == nullptr)
        return kOfxStatErrBadHandle;
    ClipObject* c = e->clip(name);
    if (c == nullptr) return kOfxStatErrUnknown;
    *clip = c->handle();
    if (props != nullptr) *props = c->props.handle();
    return kOfxStatOK;
}

OfxStatus clipGetPropertySet(OfxImageClipHandle h, OfxPropertySetHandle* props) {
    ClipObject* c = ClipObject::find(h);
    if (c == nullptr || props == nullptr) return kOfxStatErrBadHandle;
    *props = c->props.handle();
    return kOfxStatOK;
}

OfxStatus clipGetImage(OfxImageClipHandle h, OfxTime, const OfxRectD*,
                       OfxPropertySetHandle* image) {
    ClipObject* c = ClipObject::find(h);
    Host* host = Host::current();
    if (c == nullptr || image == nullptr || host == nullptr) return kOfxStatErrBadHandle;
    // Only the output clip yields images; time and region are ignored, and any input clip fails.
    if (c->name != kOfxImageEffectOutputClipName) return kOfxStatFailed;
    *image = host->addImage()->handle();
    return kOfxStatOK;
}

OfxStatus clipReleaseImage(OfxPropertySetHandle h) {
    Host* host = Host::current();
    return host != nullptr && host->releaseImage(h) ? kOfxStatOK : kOfxStatErrBadHandle;
}

OfxStatus clipGetRegionOfDefinition(OfxImageClipHandle h, OfxTime, OfxRectD* bounds) {
    ClipObject* c = ClipObject::find(h);
    Host* host = Host::current();
    if (c == nullptr || bounds == nullptr || host == nullptr) return kOfxStatErrBadHandle;
    // Every clip, at any time, reports the host's output bounds, widened from integers to doubles.
    const OfxRectI& b = host->outputLayout.bounds;
    *bounds = {double(b.x1), double(b.y1), double(b.x2), double(b.y2)};
    return kOfxStatOK;
}

// Rendering is never aborted.
int abortRender(OfxImageEffectHandle) { return 0; }

// Being Live lets imageMemoryLock and imageMemoryUnlock find a block from its handle.
struct ImageMemory : Live<ImageMemory> {
    std::vector<unsigned char> bytes;
};

std::mutex& memoryMutex() {
    // A function-local static, so the mutex exists before the first suite call that needs it.
    static std::mutex m;
    return m;
}

std::vector<std::unique_ptr<ImageMemory>>& imageMemories() {
    static std::vector<std::unique_ptr<ImageMemory>> all;
    return all;
}

// Any size is accepted, including 0; the block is zero-filled by resize.
OfxStatus imageMemoryAlloc(OfxImageEffectHandle, size_t bytes, OfxImageMemoryHandle* memory) {
    if (memory == nullptr) return kOfxStatErrBadHandle;
    auto block = std::make_unique<ImageMemory>();
    block->bytes.resize(bytes);
    *memory = reinterpret_cast<OfxImageMemoryHandle>(block.get());
    // Only the shared list is guarded; the allocation above runs outside the lock.
    std::lock_guard lock(memoryMutex());
    imageMemories().push_back(std::move(block));
    return kOfxStatOK;
}

OfxStatus imageMemoryFree(OfxImageMemoryHandle memory) {
    std::lock_guard lock(memoryMutex());
    auto& all = imageMemories();
    for (auto it = all.begin(); it != all.end(); ++it) {
        // Blocks are matched by address in a linear search; erasing the owner frees the bytes, and
        // an unknown handle is a bad handle.
        if (reinterpret_cast<OfxImageMemoryHandle>(it->get()) == memory) {
            all.erase(it);
            return kOfxStatOK;
        }
    }
    return kOfxStatErrBadHandle;
}

OfxStatus imageMemoryLock(OfxImageMemoryHandle memory, void** data) {
    ImageMemory* block = ImageMemory::find(memory);
    if (block == nullptr || data == nullptr) return kOfxStatErrBadHandle;
    *data = block->bytes.data();
    return kOfxStatOK;
}

OfxStatus imageMemoryUnlock(OfxImageMemoryHandle memory) {
    // Unlocking only checks that the block is still alive.
    return ImageMemory::find(memory) != nullptr ? kOfxStatOK : kOfxStatErrBadHandle;
}

// Positional as well, in the field order of OfxImageEffectSuiteV1.
const OfxImageEffectSuiteV1 kEffectSuite{
    getPropertySet,   getParamSet,      clipDefine,      clipGetHandle,
    clipGetPropertySet, clipGetImage,   clipReleaseImage, clipGetRegionOfDefinition,
    abortRender,      imageMemoryAlloc, imageMemoryFree, imageMemoryLock,
    imageMemoryUnlock,
};

// ---- parameters

OfxStatus paramDefine(OfxParamSetHandle h, const char* type, const char* name,
                      OfxPropertySetHandle* props) {
    ParamSetObject* set = ParamSetObject::find(h);
    if (set == nullptr || type == nullptr || name == nullptr) return kOfxStatErrBadHandle;
    // Parameters, like clips, are only defined on a descriptor's parameter set.
    if (set->effect == nullptr || set->effect->instance) return kOfxStatErrBadHandle;
    if (set->named(name) != nullptr) return kOfxStatErrExists;
    auto param = std::make_unique<ParamObject>();
    // An unknown type is refused before the parameter joins the set.
    if (!initialiseParamDescriptor(*param, type, name)) return kOfxStatErrUnknown;
    param->effect = set->effect;
    // As in clipDefine, the handle given out stays valid after the move into the set.
    if (props != nullptr) *props = param->props.handle();
    set->params.push_back(std::move(param));
    return kOfxStatOK;
}

OfxStatus paramGetHandle(OfxParamSetHandle h, const char* name, OfxParamHandle* param,
                         OfxPropertySetHandle* props) {
    ParamSetObject* set = ParamSetObject::find(h);
    if (set == nullptr || name == nullptr || param == nullptr) return kOfxStatErrBadHandle;
    ParamObject* p = set->named(name);
    if (p == nullptr) return kOfxStatErrUnknown;
    *param = p->handle();
    if (props != nullptr) *props = p->props.handle();
    return kOfxStatOK;
}

OfxStatus paramSetGetPropertySet(OfxParamSetHandle h, OfxPropertySetHandle* props) {
    ParamSetObject* set = ParamSetObject::find(h);
    if (set == nullptr || props == nullptr) return kOfxStatErrBadHandle;
    *props = set->props.handle();
    return kOfxStatOK;
}

OfxStatus paramGetPropertySet(OfxParamHandle h, OfxPropertySetHandle* props) {
    ParamObject* p = ParamObject::find(h);
    if (p == nullptr || props == nullptr) return kOfxStatErrBadHandle;
    *props = p->props.handle();
    return kOfxStatOK;
}

// Writes a value through the pointers the variadic getter received.
OfxStatus writeValue(const ParamObject& p, const std::vector<double>& v, std::va_list args) {
    // A string parameter hands out a pointer into its own text, which changes with the next set of
    // the value.
    if (p.type == kOfxParamTypeString) {
        char** out = va_arg(args, char**);
        if (out == nullptr) return kOfxStatErrValue;
        *out = const_cast<char*>(p.text.c_str());
        return kOfxStatOK;
    }
    // Any other non-numeric type, or stored values with fewer entries than the type has
    // components, is refused as a bad handle.
    if (!p.numeric() || v.size() < p.components()) return kOfxStatErrBadHandle;
    // Double and RGBA read one double* per component from the arguments, in order.
    if (p.type == kOfxParamTypeDouble || p.type == kOfxParamTypeRGBA) {
        for (std::size_t i = 0; i < p.components(); ++i) {
            double* out = va_arg(args, double*);
            if (out == nullptr) return kOfxStatErrValue;
            *out = v[i];
        }
        return kOfxStatOK;
    }
    // Every other numeric type takes a single int*, filled with the first component truncated
    // toward zero: 2.7 gives 2.
    int* out = va_arg(args, int*);
    if (out == nullptr) return kOfxStatErrValue;
    *out = static_cast<int>(v[0]);
    return kOfxStatOK;
}

OfxStatus paramGetValue(OfxParamHandle h, ...) {
    ParamObject* p = ParamObject::find(h);
    Host* host = Host::current();
    if (p == nullptr || host == nullptr) return kOfxStatErrBadHandle;
    std::va_list args;
    va_start(args, h);
    // Without an explicit time the value is read at the host's current time.
    const OfxStatus s = writeValue(*p, p->valueAt(host->currentTime), args);
    va_end(args);
    return s;
}

OfxStatus paramGetValueAtTime(OfxParamHandle h, OfxTime time, ...) {
    ParamObject* p = ParamObject::find(h);
    if (p == nullptr) return kOfxStatErrBadHandle;
    std::va_list args;
    va_start(args, time);
    // Unlike paramGetValue, no current host is needed, since the time comes with the call.
    const OfxStatus s = writeValue(*p, p->valueAt(time), args);
    va_end(args);
    return s;
}

// These fill the suite's slots whose signatures take one or two times, and always answer
// unsupported.
OfxStatus paramUnsupported1(OfxParamHandle, OfxTime, ...) { return kOfxStatErrUnsupported; }
OfxStatus paramUnsupported2(OfxParamHandle, OfxTime, OfxTime, ...) {
    return kOfxStatErrUnsupported;
}

// Reads the variadic value of a setter.
OfxStatus readValue(ParamObject& p, std::va_list args, std::vector<double>& v, std::string& text) {
    if (p.type == kOfxParamTypeString) {
        const char* in = va_arg(args, const char*);
        text = in != nullptr ? in : "";
        return kOfxStatOK;
    }
    if (!p.numeric()) return kOfxStatErrBadHandle;
    // v gets one zero per component, so an int type fills only v[0] and leaves the rest 0.
    v.assign(p.components(), 0.0);
    if (p.type == kOfxParamTypeDouble || p.type == kOfxParamTypeRGBA) {
        // Variadic floating-point arguments arrive promoted to double, so double is the right type
        // to read here.
        for (double& x : v) x = va_arg(args, double);
    } else {
        v[0] = va_arg(args, int);
    }
    return kOfxStatOK;
}

// A plug-in's own change is announced to it at once, as hosts do.
OfxStatus changedByPlugin(ParamObject& p) {
    Host* host = Host::current();
    // Changes made on a descriptor, or with no current host, are accepted without an announcement.
    if (host == nullptr || p.effect == nullptr || !p.effect->instance) return kOfxStatOK;
    host->announceChange(*p.effect, p.name, kOfxChangePluginEdited);
    return kOfxStatOK;
}

OfxStatus paramSetValue(OfxParamHandle h, ...) {
    ParamObject* p = ParamObject::find(h);
    Host* host = Host::current();
    if (p == nullptr || host == nullptr) return kOfxStatErrBadHandle;
    std::vector<double> v;
    std::string text;
    std::va_list args;
    va_start(args, h);
    const OfxStatus s = readValue(*p, args, v, text);
    va_end(args);
    if (s != kOfxStatOK) return s;
    // A string goes to text, an animated value gets a key at the current time, and a static one
    // replaces value; no new keys are made for a static parameter.
    if (p->type == kOfxParamTypeString) {
        p->text = text;
    } else if (!p->keys.empty()) {
        p->keys[host->currentTime] = v;  // an animated parameter gets a key where it is set
    } else {
        p->value = v;
    }
    return changedByPlugin(*p);
}

OfxStatus paramSetValueAtTime(OfxParamHandle h, OfxTime time, ...) {
    ParamObject* p = ParamObject::find(h);
    if (p == nullptr) return kOfxStatErrBadHandle;
    std::vector<double> v;
    std::string text;
    std::va_list args;
    va_start(args, time);
    const OfxStatus s = readValue(*p, args, v, text);
    va_end(args);
    if (s != kOfxStatOK) return s;
    if (p->type == kOfxParamTypeString) {
        p->text = text;
    } else {
        // A set at a time always writes a key, turning a static parameter into an animated one;
        // value is left as it was.
        p->keys[time] = v;
        // The set's animation state is brought up to date after keys change.
        p->updateAnimating();
    }
    return changedByPlugin(*p);
}

OfxStatus paramGetNumKeys(OfxParamHandle h, unsigned int* count) {
    ParamObject* p = ParamObject::find(h);
    if (p == nullptr || count == nullptr) return kOfxStatErrBadHandle;
    *count = static_cast<unsigned int>(p->keys.size());
    return kOfxStatOK;
}

OfxStatus paramGetKeyTime(OfxParamHandle h, unsigned int nth, OfxTime* time) {
    ParamObject* p = ParamObject::find(h);
    if (p == nullptr || time == nullptr) return kOfxStatErrBadHandle;
    // nth is zero-based; keys.size() itself is already out of range.
    if (nth >= p->keys.size()) return kOfxStatErrBadIndex;
    *time = std::next(p->keys.begin(), nth)->first;
    return kOfxStatOK;
}

OfxStatus paramGetKeyIndex(OfxParamHandle h, OfxTime time, int direction, int* index) {
    ParamObject* p = ParamObject::find(h);
    if (p == nullptr || index == nullptr) return kOfxStatErrBadHandle;
    int i = 0;
    int found = -1;
    for (const auto& key : p->keys) {
        // With keys at 1, 5 and 9 in that order and time 5: direction 0 finds index 1 for the
        // exact match, a negative direction keeps overwriting and ends at index 0, the last key
        // before, and a positive direction stops at index 2, the first key after.
        if ((direction == 0 && key.first == time) || (direction < 0 && key.first < time))
            found = i;
        if (direction > 0 && key.first > time) {
            found = i;
            break;
        }
        ++i;
    }
    // No matching key, including any call on a parameter without keys, fails instead of giving an
    // index.
    if (found < 0) return kOfxStatFailed;
    *index = found;
    return kOfxStatOK;
}

OfxStatus paramDeleteKey(OfxParamHandle h, OfxTime time) {
    ParamObject* p = ParamObject::find(h);
    if (p == nullptr) return kOfxStatErrBadHandle;
    // Only a key at exactly that time, compared as doubles, is deleted; any other time is a bad
    // index.
    if (p->keys.erase(time) == 0) return kOfxStatErrBadIndex;
    p->updateAnimating();
    return kOfxStatOK;
}

OfxStatus paramDeleteAllKeys(OfxParamHandle h) {
    ParamObject* p = ParamObject::find(h);
    if (p == nullptr) return kOfxStatErrBadHandle;
    p->keys.clear();
    // Called after every clear, so the parameter's animation state follows its now empty keys.
    p->updateAnimating();
    return kOfxStatOK;
}

OfxStatus paramCopy(OfxParamHandle, OfxParamHandle, OfxTime, const OfxRangeD*) {
    return kOfxStatErrUnsupported;
}

OfxStatus paramEditBegin(OfxParamSetHandle h, const char* name) {
    ParamSetObject* set = ParamSetObject::find(h);
    if (set == nullptr || set->effect == nullptr) return kOfxStatErrBadHandle;
    // Edit brackets are only logged for the tests, as "begin" plus the name and then "end";
    // nesting and pairing are not checked.
    set->effect->editLog.push_back(std::string("begin ") + (name != nullptr ? name : ""));
    return kOfxStatOK;
}

OfxStatus paramEditEnd(OfxParamSetHandle h) {
    ParamSetObject* set = ParamSetObject::find(h);
    if (set == nullptr || set->effect == nullptr) return kOfxStatErrBadHandle;
    set->effect->editLog.push_back("end");
    return kOfxStatOK;
}

const OfxParameterSuiteV1 kParamSuite{
    paramDefine,       paramGetHandle,      paramSetGetPropertySet, paramGetPropertySet,
    paramGetValue,     paramGetValueAtTime, paramUnsupported1,      paramUnsupported2,
    paramSetValue,     paramSetValueAtTime, paramGetNumKeys,        paramGetKeyTime,
    paramGetKeyIndex,  paramDeleteKey,      paramDeleteAllKeys,     paramCopy,
    paramEditBegin,    paramEditEnd,
};

// ---- memory, threads, messages

OfxStatus memoryAlloc(void*, size_t bytes, void** data) {
    if (data == nullptr) return kOfxStatErrBadHandle;
    *data = std::malloc(bytes == 0 ? 1 : bytes);
    return *data != nullptr ? kOfxStatOK : kOfxStatErrMemory;
}

OfxStatus memoryFree(void* data) {
    // Any pointer is passed on unchecked; free(nullptr) does nothing.
    std::free(data);
    return kOfxStatOK;
}

const OfxMemorySuiteV1 kMemorySuite{memoryAlloc, memoryFree};

// Per-thread values: the calling thread reads index 0 and not spawned.
thread_local unsigned int tThreadIndex = 0;
thread_local bool tSpawned = false;

OfxStatus multiThread(OfxThreadFunctionV1 func, unsigned int count, void* arg) {
    if (func == nullptr) return kOfxStatFailed;
    // A spawned thread may not start another multiThread.
    if (tSpawned) return kOfxStatErrExists;
    std::vector<std::thread> threads;
    // A count of 0 starts no threads and still succeeds; each thread gets its own index i from 0
    // to count-1 and the same count and arg.
    for (unsigned int i = 0; i < count; ++i) {
        threads.emplace_back([=] {
            tThreadIndex = i;
            tSpawned = true;
            func(i, count, arg);
        });
    }
    // All threads are joined before returning, so func and arg only need to last for the call.
    for (std::thread& t : threads) t.join();
    return kOfxStatOK;
}

OfxStatus multiThreadNumCPUs(unsigned int* count) {
    if (count == nullptr) return kOfxStatErrBadHandle;
    *count = std::max(1u, std::thread::hardware_concurrency());
    return kOfxStatOK;
}

OfxStatus multiThreadIndex(unsigned int* index) {
    if (index == nullptr) return kOfxStatErrBadHandle;
    *index = tThreadIndex;
    return kOfxStatOK;
}

int multiThreadIsSpawnedThread() { return tSpawned ? 1 : 0; }

struct HostMutex : Live<HostMutex> {
    // Recursive, so the thread that holds it may lock it again, as lockCount initial locks
    // require.
    std::recursive_mutex mutex;
};

// The mutexes the plug-in holds, owned here until it destroys them.
std::map<const void*, std::unique_ptr<HostMutex>>& mutexes() {
    static std::map<const void*, std::unique_ptr<HostMutex>> all;
    return all;
}

OfxStatus mutexCreate(OfxMutexHandle* mutex, int lockCount) {
    if (mutex == nullptr) return kOfxStatErrBadHandle;
    auto m = std::make_unique<HostMutex>();
    // The creating thread holds the mutex lockCount times; a count of 0 or below leaves it
    // unlocked.
    for (int i = 0; i < lockCount; ++i) m->mutex.lock();
    *mutex = reinterpret_cast<OfxMutexHandle>(m.get());
    // The mutex table shares its guard with the image memory list.
    std::lock_guard lock(memoryMutex());
    mutexes().emplace(m.get(), std::move(m));
    return kOfxStatOK;
}

OfxStatus mutexDestroy(const OfxMutexHandle mutex) {
    std::lock_guard lock(memoryMutex());
    // Erasing the entry destroys the mutex; an unknown handle is a bad handle.
    return mutexes().erase(mutex) != 0 ? kOfxStatOK : kOfxStatErrBadHandle;
}

OfxStatus mutexLock(const OfxMutexHandle mutex) {
    HostMutex* m = HostMutex::find(mutex);
    if (m == nullptr) return kOfxStatErrBadHandle;
    m->mutex.lock();
    return kOfxStatOK;
}

OfxStatus mutexUnLock(const OfxMutexHandle mutex) {
    HostMutex* m = HostMutex::find(mutex);
    if (m == nullptr) return kOfxStatErrBadHandle;
    m->mutex.unlock();
    return kOfxStatOK;
}

OfxStatus mutexTryLock(const OfxMutexHandle mutex) {
    HostMutex* m = HostMutex::find(mutex);
    if (m == nullptr) return kOfxStatErrBadHandle;
    // A thread that already holds this recursive mutex gets it again; another thread's hold gives
    // kOfxStatFailed without waiting.
    return m->mutex.try_lock() ? kOfxStatOK : kOfxStatFailed;
}

const OfxMultiThreadSuiteV1 kThreadSuite{
    multiThread, multiThreadNumCPUs, multiThreadIndex, multiThreadIsSpawnedThread, mutexCreate,
    mutexDestroy, mutexLock, mutexUnLock, mutexTryLock,
};

OfxStatus message(void*, const char* type, const char* id, const char* format, ...) {
    Host* host = Host::current();
    if (host == nullptr || format == nullptr) return kOfxStatErrBadHandle;
    std::va_list args;
    va_start(args, format);
    std::va_list copy;
    va_copy(copy, args);
    // A measuring pass with no buffer consumes a va_list, hence the copy; a negative result leaves
    // the text empty.
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    // size + 1 lets vsnprintf write its terminator into the string's own closing null.
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    // Null type and id are stored as empty, and the unformatted format is kept next to the text.
    host->messages.push_back({type != nullptr ? type : "", id != nullptr ? id : "", text, format});
    // A copy: the events the callback runs may send further messages and grow the list.
    if (host->onMessage) host->onMessage(HostMessage(host->messages.back()));
    return kOfxStatOK;
}

const OfxMessageSuiteV1 kMessageSuite{message};

}  // namespace

const void* fetchSuite(OfxPropertySetHandle, const char* name, int version) {
    // Only version 1 of the six suites below is offered; any other name or version gives null.
    if (name == nullptr || version != 1) return nullptr;
    if (std::strcmp(name, kOfxPropertySuite) == 0) return &kPropertySuite;
    if (std::strcmp(name, kOfxImageEffectSuite) == 0) return &kEffectSuite;
    if (std::strcmp(name, kOfxParameterSuite) == 0) return &kParamSuite;
    if (std::strcmp(name, kOfxMemorySuite) == 0) return &kMemorySuite;
    if (std::strcmp(name, kOfxMultiThreadSuite) == 0) return &kThreadSuite;
    if (std::strcmp(name, kOfxMessageSuite) == 0) return &kMessageSuite;
    return nullptr;
}

}  // namespace ofxhost
