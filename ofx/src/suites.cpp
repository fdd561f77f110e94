/*
 * Keeps, as process-wide statics, the host pointer, the suites fetched from it and a description
 * of the host read from its property set. setHost drops whatever was fetched for an earlier host.
 * fetchSuites then fills the suite pointers and rebuilds the description, but only when the
 * property, effect and parameter suites are all present. releaseSuites clears both but keeps the
 * host. The accessors for the required suites raise SuiteError with kOfxStatErrMissingHostFeature
 * when a pointer is null, and check turns host statuses into exceptions.
 */
#include "suites.hpp"

#include <new>
#include <optional>

#include "ofx/host_description.hpp"
#include "ofx/property_set.hpp"

namespace OFX {

SuiteError::SuiteError(OfxStatus status, const std::string& what)
    : std::runtime_error(what + ": OpenFX-Status " + std::to_string(status)), status_(status) {}

// kOfxStatOK returns quietly, kOfxStatErrMemory becomes std::bad_alloc, and every other status
// becomes a SuiteError that carries it.
void check(OfxStatus status, const char* what) {
    if (status == kOfxStatOK) return;
    if (status == kOfxStatErrMemory) throw std::bad_alloc();
    throw SuiteError(status, what);
}

namespace {

// A function-local static, built on first use; it stays empty until fetchSuites succeeds on a host
// that has a property set.
std::optional<ImageEffectHostDescription>& hostDescription() {
    static std::optional<ImageEffectHostDescription> description;
    return description;
}

template <class Suite>
const Suite* fetch(OfxHost* host, const char* name, int version) {
    // A null host, or a host without fetchSuite, yields null, so fetchSuites sees a missing suite
    // instead of calling through a null pointer.
    if (host == nullptr || host->fetchSuite == nullptr) return nullptr;
    return static_cast<const Suite*>(host->fetchSuite(host->host, name, version));
}

// Properties a host may lack keep the description's defaults.
template <class Read>
void readOptional(Read read) {
    try {
        read();
    } catch (const SuiteError&) {
    }
}

ImageEffectHostDescription describeHost(OfxPropertySetHandle handle) {
    const PropertySet props(handle);
    ImageEffectHostDescription d;
    readOptional([&] { d.hostName = props.getString(kOfxPropName); });
    readOptional([&] { d.hostLabel = props.getString(kOfxPropLabel); });
    readOptional([&] { d.versionLabel = props.getString(kOfxPropVersionLabel); });
    // Both parts share one read: if the minor read raises, the major value already read stays and
    // the minor keeps its default.
    readOptional([&] {
        d.APIVersionMajor = props.getInt(kOfxPropAPIVersion, 0);
        d.APIVersionMinor = props.getInt(kOfxPropAPIVersion, 1);
    });
    readOptional([&] { d.supportsTiles = props.getInt(kOfxImageEffectPropSupportsTiles) != 0; });
    readOptional([&] {
        d.supportsMultiResolution = props.getInt(kOfxImageEffectPropSupportsMultiResolution) != 0;
    });
    return d;
}

}  // namespace

namespace detail {

Suites& suites() {
    static Suites current;
    return current;
}

void setHost(OfxHost* host) {
    releaseSuites();
    suites().host = host;
}

bool fetchSuites() {
    Suites& s = suites();
    OfxHost* host = s.host;
    s.property = fetch<OfxPropertySuiteV1>(host, kOfxPropertySuite, 1);
    s.effect = fetch<OfxImageEffectSuiteV1>(host, kOfxImageEffectSuite, 1);
    s.param = fetch<OfxParameterSuiteV1>(host, kOfxParameterSuite, 1);
    s.memory = fetch<OfxMemorySuiteV1>(host, kOfxMemorySuite, 1);
    s.thread = fetch<OfxMultiThreadSuiteV1>(host, kOfxMultiThreadSuite, 1);
    s.message = fetch<OfxMessageSuiteV1>(host, kOfxMessageSuite, 1);
    if (s.property == nullptr || s.effect == nullptr || s.param == nullptr) return false;
    hostDescription().reset();
    // host cannot be null here: with a null host every fetch returned null, and the check above
    // has already returned false.
    if (host->host != nullptr) hostDescription() = describeHost(host->host);
    return true;
}

void releaseSuites() {
    OfxHost* host = suites().host;
    // Resetting to a fresh Suites nulls every suite pointer; the host is put back so a later
    // fetchSuites can use it again.
    suites() = Suites{};
    suites().host = host;
    hostDescription().reset();
}

const OfxPropertySuiteV1& propertySuite() {
    if (suites().property == nullptr)
        throw SuiteError(kOfxStatErrMissingHostFeature, kOfxPropertySuite);
    return *suites().property;
}

const OfxImageEffectSuiteV1& effectSuite() {
    if (suites().effect == nullptr)
        throw SuiteError(kOfxStatErrMissingHostFeature, kOfxImageEffectSuite);
    return *suites().effect;
}

const OfxParameterSuiteV1& paramSuite() {
    if (suites().param == nullptr)
        throw SuiteError(kOfxStatErrMissingHostFeature, kOfxParameterSuite);
    return *suites().param;
}

}  // namespace detail

// Null before a successful fetchSuites, after releaseSuites, or when the host had no property set.
const ImageEffectHostDescription* getImageEffectHostDescription() {
    const auto& description = hostDescription();
    return description ? &*description : nullptr;
}

}  // namespace OFX
