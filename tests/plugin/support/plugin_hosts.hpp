#pragma once

#include <string>

#include "host.hpp"
#include "plugin/quorlam3d_plugin.hpp"
#include "qltest/synthetic_package.hpp"

namespace qltest {

// Finds the one bundle below bundleParent through OFX_PLUGIN_PATH as hosts do, loads it and
// runs load, describe and describe-in-context (generator). False with a message when any step
// fails.
bool startBundle(ofxhost::Host& host, std::string* message,
                 const std::string& bundleParent = QL_BUNDLE_PARENT);

// The same with the plug-in's objects linked into the test program, so tests can reach the
// instance's own functions.
bool startLinked(ofxhost::Host& host, std::string* message);

// The plug-in's instance behind a host instance (linked plug-in only), or null.
Quorlam3DPlugin* instanceOf(ofxhost::EffectObject& effect);

// The linked plug-in started in the host and a new instance of it; false when any step fails.
bool createLinked(ofxhost::Host& host, ofxhost::EffectObject*& effect, Quorlam3DPlugin*& plugin,
                  std::string* message);

// A route package of the kind with its base map, generated once per test program into a
// temporary folder that is removed at exit.
const RoutePackage& sharedRoutePackage(RouteKind kind);

// The text of the log file written so far.
std::string logText();

}  // namespace qltest
