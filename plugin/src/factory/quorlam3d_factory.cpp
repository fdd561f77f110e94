/*
 * Describes the generator to the host and creates its instances. load opens the log, records the
 * host description when fetchSuites produced one, and points label fonts into the bundle's
 * resources; unload closes the log. describe sets the effect-wide properties. describeInContext
 * declares the clips and lays out every known row of the parameter table on one page under two
 * groups. Both run their bodies through logExceptions, so a throw only cuts the declaration short.
 * getPluginIDs hands the host one static factory.
 */
#include "plugin/quorlam3d_factory.hpp"

#include <exception>
#include <memory>

#include "ofx/host_description.hpp"
#include "plugin/declare_param.hpp"
#include "plugin/quorlam3d_plugin.hpp"
#include "plugin/resources_dir.hpp"
#include "plugin/ui_text.hpp"
#include "ql/log.hpp"
#include "ql3d/labels/label_render.hpp"
#include "ql3d/params/table.hpp"
#include "qlui/language_control.hpp"
#include "qlui/preferences.hpp"

namespace {

// What describe and describeInContext raise is logged under the action's name; the action then
// returns with what was declared so far.
template <class Body>
void logExceptions(const char* action, Body body) {
    // Nothing escapes towards the host: std::exception messages and unknown throws are both logged
    // under the action name.
    try {
        body();
    } catch (const std::exception& e) {
        ql::logWrite("ERROR", "%s: Ausnahme gefangen: %s", action, e.what());
    } catch (...) {
        ql::logWrite("ERROR", "%s: unbekannte Ausnahme gefangen", action);
    }
}

void setLabels(OFX::ParamDescriptor& param, const std::string& label) {
    // The same text serves as the short, medium and long label.
    param.setLabels(label, label, label);
}

}  // namespace

void Quorlam3DFactory::load() {
    ql::logSetFileName("quorlam3d.log");
    ql::logOpen("3D 0.1.1 (Vorschau)");
    // Null when fetchSuites read no description; the host line is then left out of the log.
    if (const OFX::ImageEffectHostDescription* host = OFX::getImageEffectHostDescription()) {
        ql::logWrite("INFO ", "Host: %s Version %s OFX-API %d.%d tiles=%d multiRes=%d",
                     host->hostName.c_str(), host->versionLabel.c_str(), host->APIVersionMajor,
                     host->APIVersionMinor, host->supportsTiles ? 1 : 0,
                     host->supportsMultiResolution ? 1 : 0);
    }
    const std::string resources = resourcesDir();
    ql::logWrite("INFO ", "Ressourcen: %s", resources.c_str());
    ql3d::setLabelFontDirectory(resources + "/fonts");
}

void Quorlam3DFactory::unload() {
    ql::logWrite("INFO ", "Quorlam 3D entladen");
    ql::logClose();
}

void Quorlam3DFactory::describe(OFX::ImageEffectDescriptor& desc) {
    logExceptions("describe", [&] {
        const std::string label = uiText("Quorlam 3D");
        desc.setLabels(label, label, label);
        desc.setPluginGrouping("Quorlam");
        desc.setPluginDescription(
            uiText("Kinoreife 3D-Stadtkarten: Gelände, Gebäude, Straßen, Wasser und Route."));
        // Only the generator context is offered; the three bit depths follow.
        desc.addSupportedContext(OFX::eContextGenerator);
        desc.addSupportedBitDepth(OFX::eBitDepthUByte);
        desc.addSupportedBitDepth(OFX::eBitDepthUShort);
        desc.addSupportedBitDepth(OFX::eBitDepthFloat);
        desc.setSingleInstance(false);
        desc.setHostFrameThreading(false);
        desc.setSupportsMultiResolution(true);
        desc.setSupportsTiles(false);
        desc.setTemporalClipAccess(false);
        desc.setRenderTwiceAlways(false);
        desc.setSupportsMultipleClipPARs(false);
        // Host frame threading is off and render safety is eRenderInstanceSafe, so the host
        // renders one instance on only one thread at a time.
        desc.setRenderThreadSafety(OFX::eRenderInstanceSafe);
    });
}

void Quorlam3DFactory::describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    logExceptions("describeInContext", [&] {
        // The source clip is optional, so the generator renders with no input connected; both
        // clips accept RGBA or alpha.
        OFX::ClipDescriptor* source = desc.defineClip(kOfxImageEffectSimpleSourceClipName);
        source->addSupportedComponent(OFX::ePixelComponentRGBA);
        source->addSupportedComponent(OFX::ePixelComponentAlpha);
        source->setOptional(true);
        OFX::ClipDescriptor* output = desc.defineClip(kOfxImageEffectOutputClipName);
        output->addSupportedComponent(OFX::ePixelComponentRGBA);
        output->addSupportedComponent(OFX::ePixelComponentAlpha);

        OFX::PageParamDescriptor* page = desc.definePageParam("Quorlam 3D");
        OFX::GroupParamDescriptor* quick = desc.defineGroupParam("quickGroup");
        setLabels(*quick, uiText("Schnellstart"));
        quick->setOpen(true);
        page->addChild(*quick);
        // The language control is defined into the quick-start group before any table row is
        // declared.
        qlui::defineLanguageControl(desc, page, quick, 1);
        OFX::GroupParamDescriptor* all = desc.defineGroupParam("allGroup");
        setLabels(*all, uiText("Alle Regler"));
        all->setOpen(false);
        page->addChild(*all);

        for (const ql3d::params::Spec& spec : ql3d::params::specs()) {
            OFX::ParamDescriptor* param = declareParam(desc, spec);
            // Rows whose kind declareParam does not know are skipped: they get no labels and no
            // page entry.
            if (param == nullptr) continue;
            setLabels(*param, uiText(spec.label));
            // A null or empty hint leaves the parameter's hint unset.
            if (spec.hint != nullptr && spec.hint[0] != '\0') param->setHint(uiText(spec.hint));
            // Rows of kQuickGroup go under the open quick-start group; all others go under the
            // closed group of all controls.
            param->setParent(spec.group == ql3d::params::kQuickGroup ? *quick : *all);
            page->addChild(*param);
        }
    });
}

OFX::ImageEffect* Quorlam3DFactory::createInstance(OfxImageEffectHandle handle,
                                                   OFX::ContextEnum) {
    // The instance is held in a unique_ptr until construction finishes and is released only on
    // success; any throw is logged and null is returned instead.
    try {
        ql::logWrite("INFO ", "Instanz angelegt");
        qlui::persistInitialLanguage(1);
        auto plugin = std::make_unique<Quorlam3DPlugin>(handle);
        return plugin.release();
    } catch (const std::exception& e) {
        ql::logWrite("ERROR", "createInstance: Ausnahme gefangen: %s", e.what());
    } catch (...) {
        ql::logWrite("ERROR", "createInstance: unbekannte Ausnahme gefangen");
    }
    return nullptr;
}

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
    // One static factory for the process; each call appends its address.
    static Quorlam3DFactory factory;
    ids.push_back(&factory);
}
