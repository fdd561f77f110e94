#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ql3d/render_timings.hpp"

namespace gpu {
class Device;
}

namespace ql3d {

struct FrameSettings;
struct RouteData;
struct Scene3D;

// The process-wide GPU renderer: draws immutable scenes and routes with the settings of one or
// more sub-frames into premultiplied float RGBA. GPU work runs on the device's own thread; a
// render holds the renderer's lock from start to end, so renders run one after another.
class Renderer {
  public:
    using DeviceMaker = std::function<std::shared_ptr<gpu::Device>()>;

    // The shared renderer on the system's GPU, made on first use; null with the reason in
    // message. A failed start is remembered and never retried in the life of the process.
    static Renderer* shared(std::string* message = nullptr);

    // A renderer on the device that makeDevice returns, started at once; null with the reason
    // in message. shared() uses the system's device; tests hand in their own.
    static std::unique_ptr<Renderer> create(const DeviceMaker& makeDevice, std::string* message);

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Renders the sub-frames (time order; the centre one at index n / 2) into out: height rows of
    // rowFloats floats, each row width pixels of red, green, blue, alpha, top row first.
    bool render(const Scene3D& scene, const RouteData* route,
                const std::vector<FrameSettings>& frames, float* out, unsigned rowFloats,
                RenderTimings* timings, std::string* message);

    std::string deviceName() const;
    double shaderCompileMs() const;

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace ql3d
