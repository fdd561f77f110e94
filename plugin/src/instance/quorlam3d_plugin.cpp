/*
 * Builds a plugin instance. It fetches the output clip and, for every row of the parameter table,
 * the host parameter of the matching kind, storing each under its name; the pointer is null when
 * the fetch threw. After that it loads the package and sets visibility for time 0. The readers and
 * writers below find parameters through hostParam, so a missing or mistyped parameter is skipped
 * or reads as empty instead of throwing. status joins the import, package and route texts under
 * stateMutex, and publishInfo writes that joined text into the "info" field.
 */
#include "plugin/quorlam3d_plugin.hpp"

#include <exception>
#include <utility>

#include "plugin/ui_text.hpp"
#include "ql/log.hpp"
#include "ql3d/params/table.hpp"
#include "whole_number.hpp"

namespace {

using ql3d::params::Kind;

// The host parameter of a table row by its kind; null for a kind that is not fetched.
OFX::Param* fetchByKind(OFX::ImageEffect& effect, const ql3d::params::Spec& spec) {
    // Each table kind maps to one typed fetch: String, FilePath and Status all share the string
    // parameter.
    switch (spec.kind) {
        case Kind::Double: return effect.fetchDoubleParam(spec.name);
        case Kind::Int: return effect.fetchIntParam(spec.name);
        case Kind::Bool: return effect.fetchBooleanParam(spec.name);
        case Kind::Choice: return effect.fetchChoiceParam(spec.name);
        case Kind::RGBA: return effect.fetchRGBAParam(spec.name);
        case Kind::String:
        case Kind::FilePath:
        case Kind::Status: return effect.fetchStringParam(spec.name);
        case Kind::PushButton: return effect.fetchPushButtonParam(spec.name);
    }
    // Reached only for a kind value outside those listed.
    return nullptr;
}

}  // namespace

Quorlam3DPlugin::Quorlam3DPlugin(OfxImageEffectHandle handle)
    : OFX::ImageEffect(handle), packageStatus(uiText("Kein Paket geladen.")) {
    try {
        // On a throw outputClip is not set here, and render returns early while it is null.
        outputClip = fetchClip(kOfxImageEffectOutputClipName);
    } catch (...) {
        ql::logWrite("ERROR", "Ausgabeclip fehlt");
    }
    for (const ql3d::params::Spec& spec : ql3d::params::specs()) {
        OFX::Param* param = nullptr;
        try {
            param = fetchByKind(*this, spec);
        } catch (...) {
            ql::logWrite("ERROR",
                         "Parameter '%s' fehlt. Sehr wahrscheinlich ein Node aus einer älteren "
                         "Version — bitte ein frisches Node anlegen.",
                         spec.name);
        }
        // Every row gets an entry, even one whose fetch failed. Its null param then makes number
        // return the row's default.
        params[spec.name] = Handle{&spec, param};
    }
    // The package load and the visibility update run only after the map is filled, so any lookup
    // they make through params finds every parameter that fetched.
    reloadPackage();
    updateVisibility(0.0);
}

Quorlam3DPlugin::~Quorlam3DPlugin() = default;

OFX::Param* Quorlam3DPlugin::hostParam(const char* name) const {
    // An unknown name gives null, which every caller below treats as nothing to read or write.
    auto found = params.find(name);
    return found != params.end() ? found->second.param : nullptr;
}

std::string Quorlam3DPlugin::text(const char* name) {
    try {
        // Only a text parameter can answer with a text; any other kind reads as empty.
        if (auto* param = dynamic_cast<OFX::StringParam*>(hostParam(name))) {
            std::string value;
            param->getValue(value);
            return value;
        }
    } catch (...) {
    }
    return {};
}

std::string Quorlam3DPlugin::status() {
    std::lock_guard lock(stateMutex);
    std::string result;
    // Import text first, then the package text, then the route text, each on its own line. For
    // example, import "A", package "P" and an empty route give "A\nP".
    if (!importStatus.empty()) result += importStatus + "\n";
    result += packageStatus;
    if (!routeStatus.empty()) result += "\n" + routeStatus;
    return result;
}

void Quorlam3DPlugin::setImportStatus(std::string text) {
    std::lock_guard lock(stateMutex);
    importStatus = std::move(text);
}

void Quorlam3DPlugin::publishInfo() {
    try {
        // status() takes stateMutex itself, so no lock is held here.
        if (auto* info = dynamic_cast<OFX::StringParam*>(hostParam("info")))
            info->setValue(status());
    } catch (...) {
    }
}

// With keepAnimated, a parameter the host reports as animating is left alone, so its key frames
// are not overwritten by a constant.
void Quorlam3DPlugin::setNumber(const char* name, double value, bool keepAnimated) {
    OFX::Param* param = hostParam(name);
    if (param == nullptr) return;
    // The table row supplies the kind and the range to clamp to; a name without a row is ignored.
    const ql3d::params::Spec* spec = ql3d::params::find(name);
    if (spec == nullptr) return;
    try {
        if (keepAnimated) {
            auto* animated = dynamic_cast<OFX::ValueParam*>(param);
            if (animated != nullptr && animated->getIsAnimating()) return;
        }
        switch (spec->kind) {
            case Kind::Double:
                if (auto* p = dynamic_cast<OFX::DoubleParam*>(param)) {
                    // Clamped to the row's range: with minimum 0 and maximum 100, a value of 150
                    // is stored as 100.
                    if (value < spec->minimum) value = spec->minimum;
                    if (value > spec->maximum) value = spec->maximum;
                    p->setValue(value);
                }
                break;
            case Kind::Int:
            case Kind::Choice:
                // A NaN names no whole number: the parameter keeps its value.
                if (auto* p = dynamic_cast<OFX::IntParam*>(param); p && !std::isnan(value))
                    p->setValue(roundToInt(value));
                break;
            case Kind::Bool:
                // Only values above 0.5 set true, so 0.5 itself stores false.
                if (auto* p = dynamic_cast<OFX::BooleanParam*>(param)) p->setValue(value > 0.5);
                break;
            default: break;
        }
    } catch (...) {
        // A host refusal is logged instead of thrown, so callers carry on.
        ql::logWrite("WARN ", "Regler %s nicht setzbar", name);
    }
}

void Quorlam3DPlugin::setText(const char* name, const std::string& value) {
    // A name that is missing or is not a text parameter is skipped without a log entry.
    auto* param = dynamic_cast<OFX::StringParam*>(hostParam(name));
    if (param == nullptr) return;
    try {
        param->setValue(value);
    } catch (...) {
        ql::logWrite("WARN ", "Textfeld %s nicht setzbar", name);
    }
}
