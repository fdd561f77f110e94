// A 1920 x 1080 preview frame of the example package through the test host (the plug-in's render
// action with its parameter reads, frame resolution, render and image copy) and through the
// renderer alone with the same frame settings, in milliseconds; the difference is the shell's
// cost, as a share of the frame.
//
//   MESA_SHADER_CACHE_DIR=/tmp/mesa build/release/bench/plugin_frame_bench [frames]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host.hpp"
#include "ofx/plugin_factory.hpp"
#include "plugin/quorlam3d_plugin.hpp"
#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/renderer.hpp"
#include "ql3d/user_params.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 5;
    ofxhost::Host host;
    std::string message;
    if (!host.attach(&OfxGetNumberOfPlugins, &OfxGetPlugin, &message) ||
        host.load() != kOfxStatOK || host.describe() != kOfxStatOK ||
        host.describeInContext() != kOfxStatOK) {
        std::fprintf(stderr, "plug-in: %s\n", message.c_str());
        return 1;
    }
    // The example package as an own package: the linked plug-in has no bundle resources.
    auto* descriptor = host.contextDescriptor();
    descriptor->param("mapSource")->props.ints(kOfxParamPropDefault, {1});
    descriptor->param("mapFile")->props.strings(kOfxParamPropDefault,
                                                {QL_EXAMPLE_HAMBURG_DIR "/origin.qld"});
    descriptor->param("routeStations")->props.strings(kOfxParamPropDefault,
                                                      {"Rathaus, Hauptkirche St. Petri"});
    descriptor->param("motionBlur")->props.ints(kOfxParamPropDefault, {0});
    host.outputLayout.bounds = {0, 0, kWidth, kHeight};
    host.outputLayout.depth = kOfxBitDepthByte;
    ofxhost::EffectObject* effect = host.createInstance();
    auto* base = effect != nullptr
                     ? static_cast<OFX::ImageEffect*>(effect->props.pointerValue(kOfxPropInstanceData))
                     : nullptr;
    auto* plugin = dynamic_cast<Quorlam3DPlugin*>(base);
    const auto scene = plugin != nullptr ? plugin->scene.load() : nullptr;
    if (!scene) {
        std::fprintf(stderr, "no scene: %s\n", plugin ? plugin->status().c_str() : "no instance");
        return 1;
    }
    const auto route = plugin->route.load();
    ql3d::Renderer* renderer = ql3d::Renderer::shared(&message);
    if (renderer == nullptr) {
        std::fprintf(stderr, "renderer: %s\n", message.c_str());
        return 1;
    }

    // Warm-up: shaders and geometry uploads.
    host.render(*effect, 0.0, {0, 0, kWidth, kHeight});
    double hostMs = 0.0;
    for (int i = 0; i < frames; ++i) {
        host.images.clear();
        const auto start = Clock::now();
        host.render(*effect, 0.0, {0, 0, kWidth, kHeight});
        hostMs += msSince(start);
    }

    Quorlam3DPlugin::ParamSource source(plugin, 0.0);
    ql3d::UserParams params = ql3d::params::readUserParams(source);
    params.labelTexts = plugin->text("labelTexts");
    const std::vector<ql3d::FrameSettings> settings{
        ql3d::resolveFrame(params, *scene, route.get(), kWidth, kHeight)};
    std::vector<float> out(static_cast<std::size_t>(kWidth) * kHeight * 4);
    double aloneMs = 0.0;
    for (int i = 0; i < frames; ++i) {
        ql3d::RenderTimings timings{};
        const auto start = Clock::now();
        if (!renderer->render(*scene, route.get(), settings, out.data(), 4 * kWidth, &timings,
                              &message)) {
            std::fprintf(stderr, "render: %s\n", message.c_str());
            return 1;
        }
        aloneMs += msSince(start);
    }
    hostMs /= frames;
    aloneMs /= frames;
    std::printf("1920x1080 preview, 8-bit RGBA, %d frames\n", frames);
    std::printf("through the test host  %8.2f ms\n", hostMs);
    std::printf("renderer alone         %8.2f ms\n", aloneMs);
    std::printf("shell                  %8.2f ms (%.1f %% of the frame)\n", hostMs - aloneMs,
                100.0 * (hostMs - aloneMs) / hostMs);
    host.destroyInstance(*effect);
    return 0;
}
