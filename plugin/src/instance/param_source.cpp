/*
 * Reads one instance's parameter values at a single time for the shared parameter table, falling
 * back to the table's default whenever the host parameter is missing, has another type or throws.
 * Numeric reads pick the host parameter type from the row's kind. Double camera parameters that
 * the table marks as eased may have the host's interpolation replaced by the curve chosen in
 * "camEasing"; that choice is read once per ParamSource and held in easing, which counts as unread
 * while it is -1. keyTimes is scratch space reused by every eased read. Colours are read as four
 * doubles and narrowed to floats.
 */
#include <algorithm>
#include <atomic>
#include <limits>

#include "plugin/quorlam3d_plugin.hpp"
#include "ql/log.hpp"
#include "ql3d/params/key_segment.hpp"
#include "ql3d/params/table.hpp"
#include "whole_number.hpp"

namespace {

using ql3d::params::Kind;

// One warning per process about hosts without key-frame times, whatever the instances and
// threads.
void warnNoKeyTimesOnce() {
    // exchange returns the old value, so only the first caller in the process, even among racing
    // threads, sees false and writes the warning.
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true))
        ql::logWrite("WARN ", "Kamera: Kurve: Host liefert keine Keyframe-Zeiten, Resolve-Verlauf bleibt");
}

// Double to float without overflow: beyond the float range lies infinity; NaN stays NaN.
float narrow(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    // A float cast of a double beyond the float range is undefined, so such values are mapped
    // first: 1e39 gives +infinity. NaN fails both comparisons and reaches the cast unchanged.
    if (value > kMax) return std::numeric_limits<float>::infinity();
    if (value < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace

double Quorlam3DPlugin::ParamSource::number(const ql3d::params::Spec& spec) {
    try {
        // A handle whose param is null marks a parameter whose fetch threw when the instance was
        // constructed.
        auto found = plugin->params.find(spec.name);
        if (found == plugin->params.end() || found->second.param == nullptr)
            return spec.defaultValue;
        OFX::Param* param = found->second.param;
        double value = spec.defaultValue;
        try {
            switch (spec.kind) {
                case Kind::Int:
                case Kind::Choice:
                    // Int and Choice both answer only when the host parameter casts to IntParam;
                    // any other type reads as the default.
                    if (auto* p = dynamic_cast<OFX::IntParam*>(param))
                        return p->getValueAtTime(time);
                    return spec.defaultValue;
                case Kind::Bool:
                    if (auto* p = dynamic_cast<OFX::BooleanParam*>(param))
                        return p->getValueAtTime(time) ? 1.0 : 0.0;
                    return spec.defaultValue;
                case Kind::Double:
                    if (auto* p = dynamic_cast<OFX::DoubleParam*>(param)) {
                        value = p->getValueAtTime(time);
                        // Only names the table marks as eased camera parameters take the eased
                        // path; every other double is the host value as it stands.
                        if (!ql3d::params::easedCameraParam(spec.name)) return value;
                        return eased(*p, value);
                    }
                    return spec.defaultValue;
                default: return spec.defaultValue;
            }
        } catch (...) {
            // Any throw from the host read gives the default, so callers never see an exception.
            return spec.defaultValue;
        }
    } catch (...) {
        return spec.defaultValue;
    }
}

// A name with no table row reads 0.0, since there is no default to fall back to.
double Quorlam3DPlugin::ParamSource::number(const char* name) {
    const ql3d::params::Spec* spec = ql3d::params::find(name);
    return spec != nullptr ? number(*spec) : 0.0;
}

// The host's value between two key frames, replaced by the "camEasing" curve through them.
double Quorlam3DPlugin::ParamSource::eased(OFX::DoubleParam& param, double value) {
    // Read lazily through number itself. A table without "camEasing" leaves easing at 0, which
    // turns easing off.
    if (easing == -1) {
        const ql3d::params::Spec* easingSpec = ql3d::params::find("camEasing");
        easing = easingSpec != nullptr ? roundToInt(number(*easingSpec)) : 0;
    }
    // A value below 1 keeps the host's own interpolation.
    if (easing < 1) return value;
    try {
        const unsigned int count = param.getNumKeys();
        // With fewer than two keys there is no segment to ease across.
        if (count < 2) return value;
        keyTimes.clear();
        for (unsigned int i = 0; i < count; ++i) keyTimes.push_back(param.getKeyTime(i));
        // Sorted ascending before keySegment searches them, whatever order the host lists its keys
        // in.
        std::sort(keyTimes.begin(), keyTimes.end());
        ql3d::params::KeySegment segment;
        // When keySegment finds no segment for this time, the host value stands.
        if (!ql3d::params::keySegment(keyTimes, time, easing, segment)) return value;
        const double start = param.getValueAtTime(segment.t0);
        const double end = param.getValueAtTime(segment.t1);
        // The values at the segment's ends are blended by the eased fraction: start 10, end 20 and
        // eased 0.25 give 12.5.
        return start + (end - start) * segment.eased;
    } catch (...) {
        // A throw here is taken as a host without key-frame times. The warning is written once,
        // and the host value is kept.
        warnNoKeyTimesOnce();
        return value;
    }
}

ql3d::Colour Quorlam3DPlugin::ParamSource::colour(const ql3d::params::Spec& spec) {
    try {
        auto found = plugin->params.find(spec.name);
        // A row of any kind other than RGBA reads as its default colour.
        if (found == plugin->params.end() || spec.kind != Kind::RGBA) return spec.defaultColour;
        auto* param = dynamic_cast<OFX::RGBAParam*>(found->second.param);
        if (param == nullptr) return spec.defaultColour;
        double r = 0.0, g = 0.0, b = 0.0, a = 0.0;
        param->getValueAtTime(time, r, g, b, a);
        return {narrow(r), narrow(g), narrow(b), narrow(a)};
    } catch (...) {
        return spec.defaultColour;
    }
}
