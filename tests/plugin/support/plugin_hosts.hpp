#pragma once

#include <string>

#include "host.hpp"
#include "plugin/quorlam3d_plugin.hpp"

namespace qltest {

// Finds the built bundle through OFX_PLUGIN_PATH as hosts do, loads it and runs load, describe
// and describe-in-context (generator). False with a message when any step fails.
bool startBundle(ofxhost::Host& host, std::string* message);

// The same with the plug-in's objects linked into the test program, so tests can reach the
// instance's own functions.
bool startLinked(ofxhost::Host& host, std::string* message);

// The plug-in's instance behind a host instance (linked plug-in only), or null.
Quorlam3DPlugin* instanceOf(ofxhost::EffectObject& effect);

// The text of the log file written so far.
std::string logText();

}  // namespace qltest
