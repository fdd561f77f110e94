/*
 * Turns command-line settings into parameter values. name=value becomes a default on the context
 * descriptor, so every instance made afterwards starts with it. name@frame=value is collected as a
 * ParamKey, and setKeys writes it into an instance's key frames once that instance exists.
 * applySettings must therefore run before createInstance, and setKeys after it. Numbers are
 * comma-separated lists whose length must match the parameter's component count.
 */
#include "param_settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ofxhost {

namespace {

// The numbers of "1.5" or "0.1,0.2,0.3,1"; false when the text is not such a list.
bool parseNumbers(const std::string& text, std::vector<double>& out) {
    out.clear();
    std::size_t start = 0;
    // The loop runs while start <= size, so an empty text or a trailing comma yields an empty part
    // and fails; "1,2" parses the parts "1" and "2", then stops at start 4.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string part = text.substr(start, comma - start);
        char* end = nullptr;
        const double v = std::strtod(part.c_str(), &end);
        // The whole part must be consumed and finite, so "1x", "inf" and "nan" fail.
        if (part.empty() || end != part.c_str() + part.size() || !std::isfinite(v)) return false;
        out.push_back(v);
        start = comma + 1;
    }
    return true;
}

}  // namespace

bool setDefault(Host& host, const std::string& name, const std::string& value,
                std::string* message) {
    ParamObject* p = host.contextDescriptor()->param(name);
    if (p == nullptr) {
        *message = "no parameter " + name;
        return false;
    }
    // Strings take the value verbatim, with no parsing.
    if (p->type == kOfxParamTypeString) {
        p->props.strings(kOfxParamPropDefault, {value});
        return true;
    }
    std::vector<double> numbers;
    // The count must match the components: one for scalars and four for RGBA.
    if (!p->numeric() || !parseNumbers(value, numbers) || numbers.size() != p->components()) {
        *message = "not a value of " + name + ": " + value;
        return false;
    }
    if (p->type == kOfxParamTypeDouble || p->type == kOfxParamTypeRGBA) {
        p->props.doubles(kOfxParamPropDefault, numbers);
    } else {
        // Integers, booleans and choices round to the nearest int, so 2.6 becomes 3.
        p->props.ints(kOfxParamPropDefault, {static_cast<int>(std::lround(numbers.front()))});
    }
    return true;
}

bool applySettings(Host& host, const std::vector<std::string>& settings,
                   std::vector<ParamKey>* keys, std::string* message) {
    for (const std::string& setting : settings) {
        const std::size_t eq = setting.find('=');
        if (eq == std::string::npos || eq == 0) {
            *message = "expected name=value or name@frame=value: " + setting;
            return false;
        }
        const std::string left = setting.substr(0, eq);
        const std::string value = setting.substr(eq + 1);
        // Splitting at the first '=' lets a value hold '='; only the name side is searched for
        // '@'.
        const std::size_t at = left.find('@');
        if (at == std::string::npos) {
            if (!setDefault(host, left, value, message)) return false;
            continue;
        }
        ParamKey key{left.substr(0, at), 0.0, {}};
        std::vector<double> frame;
        // The frame must be exactly one number. The value's length is checked later, by setKeys,
        // against the parameter.
        if (!parseNumbers(left.substr(at + 1), frame) || frame.size() != 1 ||
            !parseNumbers(value, key.value)) {
            *message = "expected name@frame=value: " + setting;
            return false;
        }
        key.frame = frame.front();
        keys->push_back(std::move(key));
    }
    return true;
}

bool setKeys(EffectObject& effect, const std::vector<ParamKey>& keys, std::string* message) {
    for (const ParamKey& key : keys) {
        ParamObject* p = effect.param(key.name);
        if (p == nullptr || !p->numeric() || key.value.size() != p->components()) {
            *message = "cannot key " + key.name;
            return false;
        }
        // A second key on the same frame replaces the first.
        p->keys[key.frame] = key.value;
        p->updateAnimating();
    }
    return true;
}

}  // namespace ofxhost
