#pragma once

#include <string>
#include <vector>

#include "host.hpp"

namespace ofxhost {

// A key frame asked for as name@frame=value.
struct ParamKey {
    std::string name;
    double frame = 0.0;
    std::vector<double> value;
};

// name=value (a number, r,g,b,a or a text) on the descriptor's default, so the node starts
// with it; false with the reason.
bool setDefault(Host& host, const std::string& name, const std::string& value,
                std::string* message);

// Settings as the command line gives them: name=value goes on the defaults, name@frame=value
// into *keys for the instance. False with the reason at the first that fails.
bool applySettings(Host& host, const std::vector<std::string>& settings,
                   std::vector<ParamKey>* keys, std::string* message);

// Puts the keys on the instance's parameters; false with the reason.
bool setKeys(EffectObject& effect, const std::vector<ParamKey>& keys, std::string* message);

}  // namespace ofxhost
