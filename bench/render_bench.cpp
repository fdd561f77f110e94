// Frame rendering on a generated town with its road route, through the system's GPU: for
// 1920 x 1080 and 3840 x 2160 in preview and final quality, milliseconds per frame split by
// pass, the triangle count, and a bare pass of the gpu layer that draws the same vertex and
// index buffers at the same size and sample count with a trivial shader and reads back. The
// ratio renderer / bare pass is the renderer's own cost. Then frames per second over 50 preview
// frames of a moving camera with the geometry cache warm.
//
//   MESA_SHADER_CACHE_DIR=/tmp/mesa build/release/bench/render_bench [frames] [large]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gpu/device.hpp"
#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/labels/label_render.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/renderer.hpp"
#include "ql3d/route/route_builder.hpp"
#include "ql3d/user_params.hpp"
#include "renderer_impl.hpp"
#include "qltest/synthetic_package.hpp"
#include "qltest/temp_dir.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The bare pass: positions through the frame's matrix, one colour, depth test, resolve, a copy
// into the float output, read-back.
constexpr const char* kBareSource = R"glsl(
layout(std140, binding = 1) uniform Frame { mat4 viewProj; } F;
#ifdef VERTEX_bareVS
layout(location = 0) in vec3 position;
void main() { gl_Position = F.viewProj * vec4(position, 1.0); }
#endif
#ifdef FRAGMENT_bareFS
layout(location = 0) out vec4 colour;
void main() { colour = vec4(0.5, 0.6, 0.7, 1.0); }
#endif
#ifdef VERTEX_copyVS
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT_copyFS
layout(binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 colour;
void main() { colour = texelFetch(source, ivec2(gl_FragCoord.xy), 0); }
#endif
)glsl";

struct Bare {
    std::shared_ptr<gpu::RenderPipelineState> draw, copy;
};

double barePass(gpu::Device& device, const ql3d::Scene3D& scene, const ql3d::FrameSettings& f,
                int samples, int frames, std::vector<float>& out) {
    double total = 0.0;
    device.perform([&] {
        std::string error;
        auto library = device.newLibraryWithSource(kBareSource, &error);
        if (!library) {
            std::fprintf(stderr, "bare: %s\n", error.c_str());
            return;
        }
        gpu::RenderPipelineDescriptor d;
        d.vertexFunction = library->newFunctionWithName("bareVS");
        d.fragmentFunction = library->newFunctionWithName("bareFS");
        d.rasterSampleCount = samples;
        d.colourAttachment0.pixelFormat = gpu::PixelFormat::RGBA16Float;
        d.depthAttachmentPixelFormat = gpu::PixelFormat::Depth32Float;
        d.vertexAttributes = {{0, gpu::VertexFormat::Float3, 0}};
        d.vertexStride = sizeof(ql3d::Vertex);
        auto draw = device.newRenderPipelineState(d, &error);
        gpu::RenderPipelineDescriptor c;
        c.vertexFunction = library->newFunctionWithName("copyVS");
        c.fragmentFunction = library->newFunctionWithName("copyFS");
        c.colourAttachment0.pixelFormat = gpu::PixelFormat::RGBA32Float;
        auto copy = device.newRenderPipelineState(c, &error);
        const auto tex = [&](gpu::PixelFormat format, int n) {
            gpu::TextureDescriptor t = gpu::TextureDescriptor::texture2D(format, f.width, f.height);
            t.sampleCount = n;
            t.usage = gpu::TextureUsageRenderTarget | gpu::TextureUsageShaderRead;
            return device.newTexture(t);
        };
        auto colour = samples > 1 ? tex(gpu::PixelFormat::RGBA16Float, samples) : nullptr;
        auto depth = tex(gpu::PixelFormat::Depth32Float, samples);
        auto resolve = tex(gpu::PixelFormat::RGBA16Float, 1);
        auto output = tex(gpu::PixelFormat::RGBA32Float, 1);
        auto vertices = device.newBuffer(scene.vertices.data(), scene.vertices.size() * sizeof(ql3d::Vertex));
        auto indices = device.newBuffer(scene.indices.data(), scene.indices.size() * 4);
        gpu::DepthStencilDescriptor dd;
        dd.depthCompareFunction = gpu::CompareFunction::GreaterEqual;
        dd.depthWriteEnabled = true;
        auto depthState = device.newDepthStencilState(dd);
        if (!draw || !copy || !depth || !resolve || !output || !vertices || !indices) {
            std::fprintf(stderr, "bare: setup failed %s\n", error.c_str());
            return;
        }
        auto queue = device.newCommandQueue();
        std::array<float, 16> m{};
        for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(f.viewProj.m[i]);
        for (int i = 0; i < frames + 1; ++i) {
            const auto start = Clock::now();
            auto cb = queue->commandBuffer();
            gpu::RenderPassDescriptor pass;
            pass.colourAttachment0.texture = colour ? colour : resolve;
            pass.colourAttachment0.resolveTexture = colour ? resolve : nullptr;
            pass.colourAttachment0.storeAction =
                colour ? gpu::StoreAction::MultisampleResolve : gpu::StoreAction::Store;
            pass.colourAttachment0.loadAction = gpu::LoadAction::Clear;
            pass.depthAttachment.texture = depth;
            pass.depthAttachment.loadAction = gpu::LoadAction::Clear;
            pass.depthAttachment.clearDepth = 0.0;
            auto enc = cb->renderCommandEncoder(pass);
            enc->setRenderPipelineState(draw);
            enc->setDepthStencilState(depthState);
            enc->setVertexBuffer(vertices, 0, 0);
            enc->setVertexBytes(m.data(), sizeof m, 1);
            enc->drawIndexedPrimitives(gpu::PrimitiveType::Triangle, scene.indices.size(), indices, 0);
            enc->endEncoding();
            gpu::RenderPassDescriptor out2;
            out2.colourAttachment0.texture = output;
            auto enc2 = cb->renderCommandEncoder(out2);
            enc2->setRenderPipelineState(copy);
            enc2->setFragmentTexture(resolve, 0);
            enc2->drawPrimitives(gpu::PrimitiveType::Triangle, 0, 3);
            enc2->endEncoding();
            cb->commit();
            cb->waitUntilCompleted();
            output->getBytes(out.data(), static_cast<std::size_t>(f.width) * 16, 0, 0, f.width, f.height);
            if (i > 0) total += msSince(start);  // the first frame warms up
        }
    });
    return total / frames;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool large = argc > 2 && std::strcmp(argv[2], "large") == 0;
    ql3d::setLabelFontDirectory(QL_LABEL_FONT_DIR);
    qltest::TempDir dir("ql-render-bench");
    std::string err;
    std::shared_ptr<const ql3d::Scene3D> scene;
    std::shared_ptr<const ql3d::RouteData> route;
    if (large) {
        qltest::PackageOptions options;
        options.size = qltest::PackageSize::Large;
        const qltest::PlacePackage written = qltest::generatePlacePackage(dir / "city", options);
        auto package = std::make_shared<ql3d::Package3D>();
        if (package->load(written.folder.string(), &err)) scene = ql3d::Scene3D::build(package, &err);
    } else {
        const qltest::RoutePackage trip = qltest::generateRoutePackage(dir / "trip");
        auto package = std::make_shared<ql3d::Package3D>();
        if (package->load(trip.basemap.folder.string(), &err)) scene = ql3d::Scene3D::build(package, &err);
        if (scene) route = ql3d::loadImportedRoute(*scene, trip.routeFile.string(), &err);
    }
    if (!scene) {
        std::fprintf(stderr, "Szene nicht gebaut: %s\n", err.c_str());
        return 1;
    }
    ql3d::Renderer* renderer = ql3d::Renderer::shared(&err);
    if (!renderer) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return 1;
    }
    std::printf("device %s, shader compile %.1f ms, scene %llu triangles%s\n",
                renderer->deviceName().c_str(), renderer->shaderCompileMs(),
                static_cast<unsigned long long>(scene->indices.size() / 3),
                large ? " (large package, no route)" : "");
    std::printf("%-10s %-8s %8s %8s %8s %8s %8s %8s %8s %9s %8s %6s\n", "size", "quality",
                "total", "shadow", "main", "labels", "accum", "final", "readback", "triangles",
                "bare", "ratio");
    auto& impl = renderer->impl();
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        for (int quality = 0; quality < 2; ++quality) {
            ql3d::UserParams p;
            p.quality = quality;
            p.routeProgress = 0.6;
            p.labelTexts = "";
            const ql3d::FrameSettings f = ql3d::resolveFrame(p, *scene, route.get(), w, h);
            std::vector<float> out(static_cast<std::size_t>(w) * h * 4);
            ql3d::RenderTimings t;
            renderer->render(*scene, route.get(), {f}, out.data(), static_cast<unsigned>(w * 4), &t, &err);
            double total = 0, shadow = 0, main = 0, labels = 0, accum = 0, fin = 0, readback = 0;
            for (int i = 0; i < frames; ++i) {
                const auto start = Clock::now();
                if (!renderer->render(*scene, route.get(), {f}, out.data(), static_cast<unsigned>(w * 4), &t, &err)) {
                    std::fprintf(stderr, "render: %s\n", err.c_str());
                    return 1;
                }
                total += msSince(start);
                shadow += impl.passTimes.shadow;
                main += impl.passTimes.main;
                labels += impl.passTimes.labels;
                accum += impl.passTimes.accumulation;
                fin += impl.passTimes.final;
                readback += t.readbackMs;
            }
            const double bare = barePass(*impl.device, *scene, f, t.samples, frames, out);
            const double n = frames;
            std::printf("%4dx%-5d %-8s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %9llu %8.1f %6.2f\n",
                        w, h, quality ? "final" : "preview", total / n, shadow / n, main / n,
                        labels / n, accum / n, fin / n, readback / n,
                        static_cast<unsigned long long>(t.triangles), bare,
                        bare > 0.0 ? total / n / bare : 0.0);
        }
    }

    // A moving camera, cache warm.
    std::vector<float> out(1920u * 1080u * 4u);
    const auto start = Clock::now();
    for (int i = 0; i < 50; ++i) {
        ql3d::UserParams p;
        p.routeProgress = 0.3 + 0.4 * i / 49.0;
        p.camHeading = -20.0 + i;
        const ql3d::FrameSettings f = ql3d::resolveFrame(p, *scene, route.get(), 1920, 1080);
        if (!renderer->render(*scene, route.get(), {f}, out.data(), 1920u * 4u, nullptr, &err)) {
            std::fprintf(stderr, "render: %s\n", err.c_str());
            return 1;
        }
    }
    std::printf("moving camera, 1920x1080 preview: %.2f frames per second\n", 50.0 / (msSince(start) / 1000.0));
    return 0;
}
