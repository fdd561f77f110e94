#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "card_images.hpp"
#include "gpu/device.hpp"
#include "ql3d/frame/frame_settings.hpp"
#include "ql3d/labels/label_image.hpp"
#include "ql3d/mat4.hpp"
#include "ql3d/renderer.hpp"
#include "ql3d/uniform_blocks.hpp"
#include "ql3d/vertex.hpp"

namespace ql3d {

struct Terrain;

// Surface programs by draw kind: area, terrain, base plane, road band, building, water, tree.
inline constexpr std::size_t kSurfaceKinds = 7;

// The scene pipelines of one MSAA sample count.
struct Pipelines {
    // [kind][0] without, [kind][1] with the sun-shadow lookup; the base plane has only [2][0],
    // as it never reads the shadow.
    std::array<std::array<std::shared_ptr<gpu::RenderPipelineState>, 2>, kSurfaceKinds> surface;
    std::shared_ptr<gpu::RenderPipelineState> lambert;  // the benchmark's floor, see lambertFloor
    std::shared_ptr<gpu::RenderPipelineState> sky;
    std::shared_ptr<gpu::RenderPipelineState> route;
    std::shared_ptr<gpu::RenderPipelineState> sprite;
    std::shared_ptr<gpu::RenderPipelineState> contact;
    std::shared_ptr<gpu::RenderPipelineState> symbol;
};

// Uploaded geometry of one scene or route.
struct GpuGeometry {
    std::shared_ptr<gpu::Buffer> vertices;
    std::shared_ptr<gpu::Buffer> indices;
    std::size_t indexCount = 0;
    std::uint64_t lastUse = 0;
};

Float4x4 toFloat4x4(const Mat4& m);

// At most this many geometries stay uploaded.
inline constexpr std::size_t kGeometryCacheSize = 4;

// Everything that outlives a single render. All GPU calls run inside device->perform.
struct Renderer::Impl {
    std::shared_ptr<gpu::Device> device;
    std::unique_ptr<gpu::CommandQueue> queue;
    std::shared_ptr<gpu::Library> library;
    std::shared_ptr<gpu::RenderPipelineState> shadowPipeline;
    std::shared_ptr<gpu::RenderPipelineState> accumulatePipeline;
    std::shared_ptr<gpu::RenderPipelineState> finalPipeline;
    std::shared_ptr<gpu::RenderPipelineState> downsamplePipeline;
    std::shared_ptr<gpu::RenderPipelineState> blurPipeline;
    std::shared_ptr<gpu::RenderPipelineState> labelPipeline;
    std::shared_ptr<gpu::SamplerState> linearSampler;
    std::map<std::int32_t, Pipelines> pipelines;
    std::shared_ptr<gpu::DepthStencilState> depthMain;
    std::shared_ptr<gpu::DepthStencilState> depthTest;
    std::shared_ptr<gpu::DepthStencilState> depthBehind;  // each sample once, by the stencil
    std::shared_ptr<gpu::DepthStencilState> depthAlways;
    std::shared_ptr<gpu::DepthStencilState> depthShadow;
    std::shared_ptr<gpu::SamplerState> shadowSampler;
    std::map<std::uint64_t, GpuGeometry> geometry;
    std::int32_t targetWidth = 0;
    std::int32_t targetHeight = 0;
    std::int32_t targetSamples = 0;
    std::int32_t shadowSize = 0;
    std::shared_ptr<gpu::Texture> msaaColour;
    std::shared_ptr<gpu::Texture> depth;
    std::shared_ptr<gpu::Texture> resolve;
    std::shared_ptr<gpu::Texture> accumulation;
    std::shared_ptr<gpu::Texture> output;
    std::shared_ptr<gpu::Texture> shadowMap;
    std::shared_ptr<gpu::Texture> uiQuarterA;
    std::shared_ptr<gpu::Texture> uiQuarterB;
    std::shared_ptr<gpu::Texture> uiLayer;
    std::string deviceName;
    double compileMs = 0.0;
    std::uint64_t useClock = 0;
    std::mutex mutex;
    std::shared_ptr<gpu::Buffer> symbolVertices;
    std::shared_ptr<gpu::Buffer> symbolIndices;
    CardImages cardImages;  // its maker replaceable in tests
    // A measuring aid for the benchmark, never set by the plug-in: every surface layer is drawn
    // with Lambert light and fog only, on the same geometry, passes and targets.
    bool lambertFloor = false;

    // GPU milliseconds of the last render's passes, summed over sub-frames (for the benchmark).
    struct PassTimes {
        double shadow = 0.0;
        double main = 0.0;
        double accumulation = 0.0;
        double labels = 0.0;
        double final = 0.0;
    };
    PassTimes passTimes;

    // GPU start-up on the device makeDevice gives; true on success.
    bool init(const DeviceMaker& makeDevice, std::string* message);
    // The scene pipelines for a sample count, made on first use; null on failure.
    Pipelines* pipelinesFor(std::int32_t samples, std::string* message);
    bool ensureTargets(std::int32_t width, std::int32_t height, std::int32_t samples,
                       std::int32_t shadowSize, bool accumulate, std::string* message);
    bool ensureUiTargets(std::string* message);
    // The cached geometry of an id, marked as used; null when it is not uploaded.
    GpuGeometry* cachedGeometry(std::uint64_t geometryId);
    // The cached geometry of an id, uploaded when missing; null when it cannot be made.
    GpuGeometry* upload(std::uint64_t geometryId, const std::vector<Vertex>& vertices,
                        const std::vector<std::uint32_t>& indices, double* uploadMs) {
        return uploadBytes(geometryId, std::as_bytes(std::span(vertices)), indices, uploadMs);
    }
    // The route's line as the route program reads it (see useRouteVertexLayout), with the
    // slope of the terrain it lies on (none without), uploaded when missing; null when it
    // cannot be made. A route is built on its package's terrain and keeps its id with it.
    GpuGeometry* uploadRoute(const RouteData& route, const Terrain* terrain, double* uploadMs);
    // upload for vertices of any layout, given as their bytes.
    GpuGeometry* uploadBytes(std::uint64_t geometryId, std::span<const std::byte> vertices,
                             const std::vector<std::uint32_t>& indices, double* uploadMs);
    std::shared_ptr<gpu::Texture> texture(gpu::PixelFormat format, std::int32_t width,
                                          std::int32_t height, std::int32_t samples,
                                          gpu::StorageMode storage, unsigned usage);
    // The frame block of one sub-frame; the sun camera's matrix and texel size go to the two
    // out-parameters. shadowMapSize: edge of the shadow map in texels.
    FrameU frameUniforms(const FrameSettings& frame, const Scene3D& scene, Mat4* shadowMatrix,
                         double* texel, std::int32_t shadowMapSize) const;
    // The body of Renderer::render, on the device's thread under the lock.
    bool renderLocked(const Scene3D& scene, const RouteData* route,
                      const std::vector<FrameSettings>& frames, float* out, unsigned rowFloats,
                      RenderTimings* timings, std::string* message);
    // message = what + ": " + the error's description, or "unbekannt" without one; false.
    static bool fail(std::string* message, const std::string& what, const std::string& error);

  private:
    void releaseTargets();
};

}  // namespace ql3d
