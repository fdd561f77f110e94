// The default 1920 x 1080 frame of the example package as the plug-in renders it, in preview
// (motion blur on: 4 sub-frames) and final quality (its 8 sub-frames): through the test host
// (the plug-in's render action with its parameter reads, frame resolution, render and image
// copy) and through the renderer alone with the same sub-frames, medians in milliseconds; the
// difference is the shell's cost, as a share of the frame.
//
//   MESA_SHADER_CACHE_DIR=/tmp/mesa build/release/bench/plugin_frame_bench [frames]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_stats.hpp"
#include "host.hpp"
#include "ofx/plugin_factory.hpp"
#include "plugin/quorlam3d_plugin.hpp"
#include "ql3d/frame/motion_plan.hpp"
#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/renderer.hpp"
#include "ql3d/user_params.hpp"

namespace {

using Clock = std::chrono::steady_clock;

using qlbench::median;
using qlbench::msSince;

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
    host.outputLayout.bounds = {0, 0, kWidth, kHeight};
    host.outputLayout.depth = kOfxBitDepthByte;
    std::printf("1920x1080, 8-bit RGBA, default settings, medians of %d frames\n", frames);
    std::printf("%-8s %4s %12s %12s %12s\n", "quality", "sub", "host ms", "renderer ms",
                "shell");

    for (int quality = 0; quality < 2; ++quality) {
        descriptor->param("quality")->props.ints(kOfxParamPropDefault, {quality});
        ofxhost::EffectObject* effect = host.createInstance();
        auto* base = effect != nullptr ? static_cast<OFX::ImageEffect*>(
                                             effect->props.pointerValue(kOfxPropInstanceData))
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

        // Warm-up: shaders, targets and geometry uploads.
        host.render(*effect, 0.0, {0, 0, kWidth, kHeight});
        std::vector<double> hostMs;
        for (int i = 0; i < frames; ++i) {
            host.images.clear();
            const auto start = Clock::now();
            host.render(*effect, 0.0, {0, 0, kWidth, kHeight});
            hostMs.push_back(msSince(start));
        }

        // The plug-in's sub-frames: its parameters do not move here, so every sub-frame has the
        // values of the frame, and the head speed is 0 (the motion plan adds no sub-frames).
        Quorlam3DPlugin::ParamSource source(plugin, 0.0);
        ql3d::UserParams params = ql3d::params::readUserParams(source);
        params.labelTexts = plugin->text("labelTexts");
        const ql3d::FrameSettings frame =
            ql3d::resolveFrame(params, *scene, route.get(), kWidth, kHeight);
        std::int32_t n = 1;
        if (source.number("motionBlur") > 0.5) {
            const auto samples = static_cast<std::int32_t>(
                std::max(std::lround(source.number("motionSamples")), 2L));
            const std::int32_t wanted = std::min(samples, quality == 1 ? 32 : 4);
            n = std::max(ql3d::motionPlan(source.number("shutterAngle") / 360.0, wanted,
                                          source.number("motionBoost"), 0.0, host.frameRate,
                                          frame, quality == 1 ? 32 : 12)
                             .samples,
                         1);
        }
        const std::vector<ql3d::FrameSettings> settings(static_cast<std::size_t>(n), frame);
        std::vector<float> out(static_cast<std::size_t>(kWidth) * kHeight * 4);
        std::vector<double> aloneMs;
        for (int i = 0; i < frames; ++i) {
            ql3d::RenderTimings timings{};
            const auto start = Clock::now();
            if (!renderer->render(*scene, route.get(), settings, out.data(), 4 * kWidth,
                                  &timings, &message)) {
                std::fprintf(stderr, "render: %s\n", message.c_str());
                return 1;
            }
            aloneMs.push_back(msSince(start));
        }
        const double h = median(hostMs);
        const double a = median(aloneMs);
        std::printf("%-8s %4d %12.2f %12.2f %8.2f ms (%.1f %%)\n", quality ? "final" : "preview",
                    n, h, a, h - a, 100.0 * (h - a) / h);
        host.destroyInstance(*effect);
    }
    return 0;
}
