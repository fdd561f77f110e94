#include <exception>

#include "clear_window.hpp"
#include "plugin/quorlam3d_plugin.hpp"
#include "ql/log.hpp"

void Quorlam3DPlugin::render(const OFX::RenderArguments& args) {
    try {
        if (outputClip == nullptr) return;
        std::unique_ptr<OFX::Image> image = outputClip->fetchImage(args.time);
        if (!image) {
            ql::logWrite("ERROR", "render: kein Ausgabebild von fetchImage(t=%.3f)", args.time);
            return;
        }
        const OfxRectI bounds = image->getBounds();
        const long long width = static_cast<long long>(bounds.x2) - bounds.x1;
        const long long height = static_cast<long long>(bounds.y2) - bounds.y1;
        if (width < 1 || height <= 0) {
            ql::logWrite("WARN ", "render: leeres Bild (%lldx%lld)", width, height);
            return;
        }
        const OfxRectI window = clampedWindow(args.renderWindow, bounds);
        const std::shared_ptr<const ql3d::Scene3D> sceneSnapshot = scene.load();
        if (!sceneSnapshot) {
            clearWindow(*image, window);
            ql::logWrite("WARN ", "render t=%.3f: kein Paket (%s)", args.time, status().c_str());
            return;
        }
        // The renderer draws a loaded scene here; until it does, no scene is ever loaded.
        clearWindow(*image, window);
    } catch (const std::exception& e) {
        ql::logWrite("ERROR", "render: Ausnahme gefangen: %s", e.what());
    } catch (...) {
        ql::logWrite("ERROR", "render: unbekannte Ausnahme gefangen");
    }
}
