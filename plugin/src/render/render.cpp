/*
 * Renders one frame for the host. It fetches the output image, takes the scene and route once, and
 * reads the user parameters through FrameParams, which reads each time only once. It resolves the
 * frame settings for every motion-blur sub-frame, plus the label frames around the centre, then
 * renders under renderMutex into the shared pixels buffer. Finally it copies into the host image
 * with the blit that matches its depth and components. Every failure path clears the window and
 * logs, and exceptions end at the outer catch.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "blit.hpp"
#include "clear_window.hpp"
#include "plugin/quorlam3d_plugin.hpp"
#include "ql/log.hpp"
#include "ql3d/frame/motion_plan.hpp"
#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/frame/route_head.hpp"
#include "ql3d/params/key_segment.hpp"
#include "ql3d/params/table.hpp"
#include "ql3d/renderer.hpp"
#include "ql3d/user_params.hpp"
#include "subframe_times.hpp"
#include "whole_number.hpp"

namespace {

// The renderer's largest image side.
constexpr long long kMaxSide = 16384;

double frameRateOf(const OFX::Clip& clip) {
    try {
        const double rate = clip.getFrameRate();
        // A rate outside 0..1000, or a throw, falls back to 24.
        if (rate > 0.0 && rate < 1000.0) return rate;
    } catch (...) {
    }
    return 24.0;
}

const char* depthName(OFX::BitDepthEnum depth) {
    switch (depth) {
        case OFX::eBitDepthUByte: return "8bit";
        case OFX::eBitDepthUShort: return "16bit";
        case OFX::eBitDepthFloat: return "float";
        default: return "?";
    }
}

// These codes appear only in the log line.
int componentCode(OFX::PixelComponentEnum components) {
    switch (components) {
        case OFX::ePixelComponentRGBA: return 1;
        case OFX::ePixelComponentRGB: return 2;
        case OFX::ePixelComponentAlpha: return 3;
        default: return 4;
    }
}

// The member of the blit family for the image's layout; false when none fits.
bool copyInto(const std::vector<float>& pixels, long long width, long long height,
              const OFX::Image& image, const OfxRectI& window, const OfxRectI& bounds) {
    const float* b = pixels.data();
    const OFX::PixelComponentEnum comps = image.getPixelComponents();
    const bool rgba = comps == OFX::ePixelComponentRGBA;
    // RGB and any other layout return false, which the caller logs as not supported.
    if (!rgba && comps != OFX::ePixelComponentAlpha) return false;
    switch (image.getPixelDepth()) {
        case OFX::eBitDepthFloat:
            // MAX 1 copies floats unchanged; 65535 and 255 scale 0..1 into the integer range.
            rgba ? blit<float, 4, 1>(b, width, height, image, window, bounds)
                 : blit<float, 1, 1>(b, width, height, image, window, bounds);
            return true;
        case OFX::eBitDepthUShort:
            rgba ? blit<unsigned short, 4, 65535>(b, width, height, image, window, bounds)
                 : blit<unsigned short, 1, 65535>(b, width, height, image, window, bounds);
            return true;
        case OFX::eBitDepthUByte:
            rgba ? blit<unsigned char, 4, 255>(b, width, height, image, window, bounds)
                 : blit<unsigned char, 1, 255>(b, width, height, image, window, bounds);
            return true;
        default: return false;
    }
}

// The host's values of one render: each time read once, blending the two whole frames around
// it. The frames around the centre and the head's speed in each read the same times again.
class FrameParams {
  public:
    FrameParams(Quorlam3DPlugin& plugin, const ql3d::RouteData* route, std::string labelTexts,
                double fps)
        : plugin_(plugin), route_(route), labelTexts_(std::move(labelTexts)), fps_(fps) {}

    // Keyed by the exact double time, so every sub-frame and neighbour asking for the same time
    // shares one read.
    const ql3d::UserParams& at(double t) {
        // NaN orders with nothing: such a time is read each time.
        if (!std::isfinite(t)) return odd_ = read(t);
        const auto known = read_.find(t);
        if (known != read_.end()) return known->second;
        // std::map nodes do not move on later inserts, so the returned reference stays valid while
        // this FrameParams lives.
        return read_.emplace(t, read(t)).first->second;
    }

    // The parameters of the frame `offset` whole frames from t, with the label texts and the
    // head's speed over the frames on either side.
    ql3d::UserParams subframe(double t, int offset = 0) {
        // Copied from the cache because labelTexts and routeHeadSpeed are set per call.
        ql3d::UserParams params = at(t + offset);
        params.labelTexts = labelTexts_;
        if (route_ != nullptr) {
            const double ahead = ql3d::routeHeadDistance(at(t + (offset + 1)), route_);
            const double behind = ql3d::routeHeadDistance(at(t + (offset - 1)), route_);
            // Central difference over one frame on each side: with ahead 110, behind 90 and 25
            // fps, the speed is 20 × 0.5 × 25 = 250 per second.
            params.routeHeadSpeed = std::fabs(ahead - behind) * 0.5 * fps_;
        }
        return params;
    }

  private:
    ql3d::UserParams read(double t) {
        // The parameters at the whole frame and at the next one are blended by the fractional part
        // of t.
        const auto [frame, fraction] = ql3d::params::splitFrameTime(t);
        Quorlam3DPlugin::ParamSource a(&plugin_, frame);
        Quorlam3DPlugin::ParamSource b(&plugin_, frame + 1.0);
        ql3d::params::SubframeSource blended(&a, &b, fraction);
        return ql3d::params::readUserParams(blended);
    }

    Quorlam3DPlugin& plugin_;
    const ql3d::RouteData* route_;
    std::string labelTexts_;
    double fps_;
    std::map<double, ql3d::UserParams> read_;
    ql3d::UserParams odd_;
};

}  // namespace

void Quorlam3DPlugin::getClipPreferences(OFX::ClipPreferencesSetter& preferences) {
    preferences.setOutputPremultiplication(OFX::eImagePreMultiplied);
}

void Quorlam3DPlugin::render(const OFX::RenderArguments& args) {
    const auto start = std::chrono::steady_clock::now();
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
        // Taken once and used for the whole render, so a package reloaded meanwhile does not
        // switch the scene partway through.
        const std::shared_ptr<const ql3d::Scene3D> sceneSnapshot = scene.load();
        const std::shared_ptr<const ql3d::RouteData> routeSnapshot = route.load();
        if (!sceneSnapshot) {
            clearWindow(*image, window);
            ql::logWrite("WARN ", "render t=%.3f: kein Paket (%s)", args.time, status().c_str());
            return;
        }
        std::string message;
        ql3d::Renderer* renderer = ql3d::Renderer::shared(&message);
        if (renderer == nullptr) {
            clearWindow(*image, window);
            ql::logWrite("ERROR", "render: Metal nicht verfuegbar: %s", message.c_str());
            return;
        }

        ParamSource now(this, args.time);
        // Only a rounded quality of 1 counts as final.
        const int quality = roundToInt(now.number("quality"));
        const bool final = quality == 1;
        const double motionBlur = now.number("motionBlur");
        // At least 2, so an enabled blur always asks for more than one sample.
        const int samples = std::max(roundToInt(now.number("motionSamples")), 2);
        const double shutter = std::clamp(now.number("shutterAngle"), 0.0, 360.0) / 360.0;
        const std::string labelTexts = text("labelTexts");
        const double fps = frameRateOf(*outputClip);
        // With blur on and motionSamples 10, a preview takes min(10, 4) = 4 samples and a final
        // render takes 10. With blur off it takes 1.
        const std::int32_t n = motionBlur > 0.5 ? std::min(samples, final ? 32 : 4) : 1;

        // Both sides are at most the renderer's limit, so the int conversions are exact.
        const bool fits = width <= kMaxSide && height <= kMaxSide;
        // Clamped even when the image does not fit, so the frames still resolve; the renderer is
        // then not called.
        const auto w = static_cast<std::int32_t>(std::min(width, kMaxSide));
        const auto h = static_cast<std::int32_t>(std::min(height, kMaxSide));
        FrameParams frameParams(*this, routeSnapshot.get(), labelTexts, fps);
        double scaledShutter = 0.0;
        std::int32_t m = 1;
        // Only with two or more samples does a motion plan set the shutter and the count.
        // Otherwise a single sub-frame is rendered with shutter 0.
        if (n >= 2) {
            const ql3d::UserParams centreParams = frameParams.subframe(args.time);
            const double boost = now.number("motionBoost");
            const ql3d::FrameSettings centre =
                ql3d::resolveFrame(centreParams, *sceneSnapshot, routeSnapshot.get(), w, h);
            const ql3d::MotionPlan plan = ql3d::motionPlan(
                shutter, n, boost, centreParams.routeHeadSpeed, fps, centre, final ? 32 : 12);
            scaledShutter = plan.shutter;
            // At least 1, so subframeTimes is never asked for zero times.
            m = std::max(plan.samples, 1);
        }
        std::vector<ql3d::FrameSettings> frames;
        frames.reserve(static_cast<std::size_t>(m));
        const std::vector<double> times = subframeTimes(args.time, scaledShutter, m);
        for (double t : times)
            frames.push_back(ql3d::resolveFrame(frameParams.subframe(t), *sceneSnapshot,
                                                routeSnapshot.get(), w, h));
        // The labels come from the centre sub-frame. Its cards see a change of place coming in
        // the frames around it and make it while faint; every frame still renders on its own.
        ql3d::FrameSettings& centre = frames[frames.size() / 2];
        if (!centre.labels.empty()) {
            const double t = times[frames.size() / 2];
            // Frames from -kLabelsAround to +kLabelsAround are pushed in order, so the centre's
            // own labels sit at index kLabelsAround.
            for (int k = -ql3d::kLabelsAround; k <= ql3d::kLabelsAround; ++k) {
                if (k == 0) {
                    centre.labelsAround.push_back(centre.labels);
                    centre.labelSizesAround.push_back(centre.labelSize);
                    continue;
                }
                ql3d::FrameSettings f = ql3d::resolveFrame(
                    frameParams.subframe(t, k), *sceneSnapshot, routeSnapshot.get(), w, h);
                centre.labelsAround.push_back(std::move(f.labels));
                centre.labelSizesAround.push_back(f.labelSize);
            }
        }

        // Serialises use of the pixels buffer and the renderer call.
        std::lock_guard lock(renderMutex);
        ql3d::RenderTimings timings{};
        bool rendered = false;
        // A host image beyond the renderer's limit must not allocate gigabytes first.
        if (!fits) {
            message = "Ungueltige Bildgroesse";
        } else {
            // Four floats per pixel, and the row stride passed below is 4 × width floats.
            pixels.resize(static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height));
            rendered = renderer->render(*sceneSnapshot, routeSnapshot.get(), frames, pixels.data(),
                                        static_cast<unsigned>(4 * width), &timings, &message);
        }
        if (!rendered) {
            clearWindow(*image, window);
            ql::logWrite("ERROR", "render t=%.3f: %s", args.time, message.c_str());
            return;
        }
        const bool copied = copyInto(pixels, width, height, *image, window, bounds);
        const double elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // One line per successful render, with the image layout, the sample counts and the
        // renderer's timings.
        ql::logWrite(
            "INFO ",
            "render t=%.3f bounds=%dx%d win=(%d,%d..%d,%d) scale=%.4f/%.4f par=%.4f depth=%s "
            "comps=%d qualitaet=%s unterbilder=%d msaa=%d schatten=%d dreiecke=%zu kamera=%.0fm "
            "routenkopf=%.0fm texte=%d gpu=%.2fms ruecklesen=%.2fms hochladen=%.0fms %s "
            "gesamt=%.2fms",
            args.time, static_cast<int>(width), static_cast<int>(height), window.x1, window.y1,
            window.x2, window.y2, args.renderScale.x, args.renderScale.y,
            image->getPixelAspectRatio(), depthName(image->getPixelDepth()),
            componentCode(image->getPixelComponents()), final ? "Final" : "Vorschau",
            timings.subframes, timings.samples, timings.shadowSize,
            static_cast<std::size_t>(sceneSnapshot->triangleCount), frames.front().distance,
            frames.front().headDistance, timings.labels, timings.gpuMs, timings.readbackMs,
            timings.uploadMs, copied ? "ok" : "NICHT-UNTERSTUETZT", elapsed);
        if (!copied)
            ql::logWrite("ERROR", "render: Bittiefe/Kanaele nicht bedient, Bild bleibt leer");
    } catch (const std::exception& e) {
        ql::logWrite("ERROR", "render: Ausnahme gefangen: %s", e.what());
    } catch (...) {
        ql::logWrite("ERROR", "render: unbekannte Ausnahme gefangen");
    }
}
