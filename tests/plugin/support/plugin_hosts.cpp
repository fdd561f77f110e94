/*
 * Starts the plug-in inside a test host, either as the built bundle found through OFX_PLUGIN_PATH
 * or as objects linked into the test program, and reaches the plug-in instance behind a host
 * instance. Both ways of starting end in describeAll, which empties the log file first, so logText
 * afterwards returns only what that start wrote. sharedRoutePackage keeps its generated packages
 * in function-local statics, so each kind is generated once per program. logFile reads
 * XDG_STATE_HOME at every call, so the log path follows whatever the environment holds at that
 * moment.
 */
#include "plugin_hosts.hpp"

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "ofx/plugin_factory.hpp"
#include "qltest/temp_dir.hpp"

namespace qltest {

// Declared ahead of the unnamed namespace because clearLog there needs it before its definition
// further down.
std::string logFile();

namespace {

// Each start sees only its own lines. Truncating keeps a log the plug-in holds open valid:
// it appends at the new end.
void clearLog() { std::ofstream(logFile(), std::ios::trunc); }

// Runs load, describe and describe-in-context in this order and stops at the first status other
// than kOfxStatOK; the short-circuit means describeInContext is not called when describe fails.
bool describeAll(ofxhost::Host& host, std::string* message) {
    clearLog();
    if (host.load() != kOfxStatOK) {
        *message = "load failed";
        return false;
    }
    if (host.describe() != kOfxStatOK || host.describeInContext() != kOfxStatOK) {
        *message = "describe failed";
        return false;
    }
    return true;
}

}  // namespace

bool startBundle(ofxhost::Host& host, std::string* message, const std::string& bundleParent) {
    // The value is overwritten for the rest of the process, so every later search in this program
    // also looks below this parent.
    setenv("OFX_PLUGIN_PATH", bundleParent.c_str(), 1);
    const auto binaries = ofxhost::findPluginBinaries(ofxhost::pluginSearchPath());
    // Zero and several bundles are both refused, so a second bundle left below the parent makes
    // the start fail instead of picking one.
    if (binaries.size() != 1) {
        *message = "expected one bundle below " + bundleParent;
        return false;
    }
    return host.loadBinary(binaries.front(), message) && describeAll(host, message);
}

bool startLinked(ofxhost::Host& host, std::string* message) {
    return host.attach(&OfxGetNumberOfPlugins, &OfxGetPlugin, message) &&
           describeAll(host, message);
}

bool createLinked(ofxhost::Host& host, ofxhost::EffectObject*& effect, Quorlam3DPlugin*& plugin,
                  std::string* message) {
    if (!startLinked(host, message)) return false;
    effect = host.createInstance();
    plugin = effect != nullptr ? instanceOf(*effect) : nullptr;
    if (plugin == nullptr) *message = "no instance";
    return plugin != nullptr;
}

const RoutePackage& sharedRoutePackage(RouteKind kind) {
    // The folder lives in a static until program exit, so references handed out stay backed by
    // files for every test; seed 3 keeps the base map the same for each kind and each run.
    static const auto folder = std::make_unique<TempDir>("ql-plugin-route");
    static std::map<RouteKind, RoutePackage> made;
    auto found = made.find(kind);
    if (found == made.end()) {
        RouteOptions options;
        options.kind = kind;
        options.basemap.seed = 3;
        // std::map nodes do not move when other kinds are added, so a reference returned earlier
        // stays valid.
        found = made.emplace(kind, generateRoutePackage(folder->path() / routeKindName(kind),
                                                        options))
                    .first;
    }
    return found->second;
}

Quorlam3DPlugin* instanceOf(ofxhost::EffectObject& effect) {
    // The instance-data property holds the plug-in's OFX::ImageEffect; dynamic_cast yields null
    // when that object is not a Quorlam3DPlugin.
    auto* base = static_cast<OFX::ImageEffect*>(effect.props.pointerValue(kOfxPropInstanceData));
    return dynamic_cast<Quorlam3DPlugin*>(base);
}

std::string logFile() {
    // The plug-in names its log "quorlam3d.log"; the test environment sets XDG_STATE_HOME.
    const char* state = std::getenv("XDG_STATE_HOME");
    // With the variable unset the path starts at the root, "/Quorlam/quorlam3d.log".
    return std::string(state != nullptr ? state : "") + "/Quorlam/quorlam3d.log";
}

std::string logText() {
    // A missing or unreadable file gives empty text.
    std::ifstream file(logFile());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace qltest
