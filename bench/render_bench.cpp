// Frame rendering through the system's GPU, measured on the frames users render: the default
// preview frame (motion blur on: 4 sub-frames) and the default final frame (8 sub-frames), at
// 1280 x 720, 1920 x 1080 and 3840 x 2160, on the generated town with its road route and on
// the Hamburg example with its route; preview frames also with shadows off. Medians over the
// runs, in milliseconds: the whole render (wall and CPU time) and each pass (GPU time, summed
// over sub-frames).
//
// The floor is the same renderer with the same culled geometry, passes, targets and sample
// count, its surface shading replaced by Lambert light and fog (the renderer's lambertFloor,
// a measuring aid the plug-in never sets). Frame and floor are rendered alternately, so both
// see the same machine load. The ratio frame / floor, per pass and in total, is what the
// renderer's shading costs beyond a plain lit scene; it does not depend on how large the scene
// is the way a bare draw of raw positions does.
//
//   MESA_SHADER_CACHE_DIR=/tmp/mesa build/release/bench/render_bench [runs] [words...]
//
// words choose what to measure; a group none of whose words is given is measured whole:
//   scenes town, hamburg, large (the large generated package, without route; only when named);
//   sizes 720, 1080, 2160; frames preview, final, noshadow (preview with shadows off, row
//   "prev-ns"); nofloor leaves the floor out.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "bench_stats.hpp"
#include "layer_triangles.hpp"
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

using qlbench::median;
using qlbench::msSince;

struct Subject {
    std::string name;
    std::shared_ptr<const ql3d::Scene3D> scene;
    std::shared_ptr<const ql3d::RouteData> route;
};

// One render's times: wall time of the whole render, then the GPU passes and the read-back.
// cpu: the process's CPU time during the render (all driver threads); less disturbed than the
// wall time when other programs share the machine.
struct Times {
    double total = 0, cpu = 0, shadow = 0, main = 0, accum = 0, labels = 0, final = 0,
           readback = 0;
};

constexpr double Times::*kFields[] = {&Times::total,  &Times::cpu,    &Times::main,
                                      &Times::shadow, &Times::accum,  &Times::labels,
                                      &Times::final,  &Times::readback};

// User and system CPU time of the process so far, milliseconds.
double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

Times medianOf(const std::vector<Times>& runs) {
    Times t;
    for (double Times::*field : kFields) {
        std::vector<double> v;
        for (const Times& r : runs) v.push_back(r.*field);
        t.*field = median(v);
    }
    return t;
}

// The sub-frames of a default frame as the plug-in renders it: motion blur on with its default
// 8 samples, 4 of them in preview, spread over a 180° shutter while the route head moves on.
std::vector<ql3d::FrameSettings> defaultFrames(const Subject& s, int width, int height,
                                               bool final, bool shadows) {
    const int n = final ? 8 : 4;
    std::vector<ql3d::FrameSettings> frames;
    for (int i = 0; i < n; ++i) {
        ql3d::UserParams p;
        p.quality = final ? 1 : 0;
        p.shadows = shadows;
        p.routeProgress = 0.6 + 0.002 * ((i + 0.5) / n - 0.5);
        frames.push_back(ql3d::resolveFrame(p, *s.scene, s.route.get(), width, height));
    }
    return frames;
}

bool renderOnce(ql3d::Renderer& renderer, const Subject& s,
                const std::vector<ql3d::FrameSettings>& frames, std::vector<float>& out,
                Times* times) {
    auto& impl = renderer.impl();
    ql3d::RenderTimings t;
    std::string err;
    const double cpuStart = cpuMs();
    const auto start = Clock::now();
    if (!renderer.render(*s.scene, s.route.get(), frames, out.data(),
                         static_cast<unsigned>(frames.front().width * 4), &t, &err)) {
        std::fprintf(stderr, "render: %s\n", err.c_str());
        return false;
    }
    times->total = msSince(start);
    times->cpu = cpuMs() - cpuStart;
    times->shadow = impl.passTimes.shadow;
    times->main = impl.passTimes.main;
    times->accum = impl.passTimes.accumulation;
    times->labels = impl.passTimes.labels;
    times->final = impl.passTimes.final;
    times->readback = t.readbackMs;
    return true;
}

std::shared_ptr<const ql3d::Scene3D> loadScene(const std::string& folder, std::string* err) {
    auto package = std::make_shared<ql3d::Package3D>();
    if (!package->load(folder, err)) return nullptr;
    return ql3d::Scene3D::build(package, err);
}

double ratio(double a, double b) { return b > 0.0 ? a / b : 0.0; }

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::set<std::string> words;
    for (int i = 2; i < argc; ++i) words.insert(argv[i]);
    const auto has = [&](const char* w) { return words.count(w) > 0; };
    const auto chosen = [&](std::initializer_list<const char*> group, const char* w) {
        for (const char* g : group)
            if (has(g)) return has(w);
        return true;  // nothing of the group named: all of it
    };
    const bool floor = !has("nofloor");

    ql3d::setLabelFontDirectory(QL_LABEL_FONT_DIR);
    qltest::TempDir dir("ql-render-bench");
    std::string err;
    std::vector<Subject> subjects;
    if (chosen({"town", "hamburg", "large"}, "town")) {
        const qltest::RoutePackage trip = qltest::generateRoutePackage(dir / "trip");
        Subject s{"town", loadScene(trip.basemap.folder.string(), &err), nullptr};
        if (s.scene) s.route = ql3d::loadImportedRoute(*s.scene, trip.routeFile.string(), &err);
        if (!s.scene || !s.route) {
            std::fprintf(stderr, "Stadt nicht gebaut: %s\n", err.c_str());
            return 1;
        }
        subjects.push_back(s);
    }
    if (chosen({"town", "hamburg", "large"}, "hamburg")) {
        Subject s{"hamburg", loadScene(QL_EXAMPLE_HAMBURG_DIR, &err), nullptr};
        if (s.scene) s.route = ql3d::buildRoute(*s.scene, "Rathaus, Hauptkirche St. Petri", &err);
        if (!s.scene || !s.route) {
            std::fprintf(stderr, "Hamburg nicht gebaut: %s\n", err.c_str());
            return 1;
        }
        subjects.push_back(s);
    }
    if (has("large")) {
        qltest::PackageOptions options;
        options.size = qltest::PackageSize::Large;
        const qltest::PlacePackage written = qltest::generatePlacePackage(dir / "city", options);
        Subject s{"large", loadScene(written.folder.string(), &err), nullptr};
        if (!s.scene) {
            std::fprintf(stderr, "Grosses Paket nicht gebaut: %s\n", err.c_str());
            return 1;
        }
        subjects.push_back(s);
    }

    ql3d::Renderer* renderer = ql3d::Renderer::shared(&err);
    if (!renderer) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return 1;
    }
    auto& impl = renderer->impl();
    std::printf("device %s, shader compile %.1f ms, %d runs, medians in ms\n",
                renderer->deviceName().c_str(), renderer->shaderCompileMs(), runs);
    for (const Subject& s : subjects) {
        std::printf("%-8s %llu triangles%s\n", s.name.c_str(),
                    static_cast<unsigned long long>(s.scene->indices.size() / 3),
                    s.route ? ", with route" : ", no route");
        qlbench::printLayerTriangles(s.name.c_str(), *s.scene);
    }
    std::printf("\n%-8s %-9s %-8s %3s | %8s %8s %8s %7s %6s %6s %6s %6s | %8s %8s %8s | %6s %6s "
                "%6s %6s %6s %6s %6s\n",
                "scene", "size", "frame", "sub", "total", "cpu", "main", "shadow", "accum",
                "labels", "final", "read", "floor", "fl.cpu", "fl.main", "ratio", "cpu", "main",
                "shadow", "accum", "labels", "final");

    const std::pair<int, int> sizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};
    const char* sizeWords[] = {"720", "1080", "2160"};
    for (const Subject& s : subjects) {
        for (std::size_t si = 0; si < 3; ++si) {
            if (!chosen({"720", "1080", "2160"}, sizeWords[si])) continue;
            const auto [w, h] = sizes[si];
            std::vector<float> out(static_cast<std::size_t>(w) * h * 4);
            struct Row {
                const char* name;
                const char* word;
                bool final;
                bool shadows;
            };
            const Row rows[] = {{"preview", "preview", false, true},
                                {"final", "final", true, true},
                                {"prev-ns", "noshadow", false, false}};
            for (const Row& row : rows) {
                if (!chosen({"preview", "final", "noshadow"}, row.word)) continue;
                const auto frames = defaultFrames(s, w, h, row.final, row.shadows);
                std::vector<Times> frameRuns, floorRuns;
                Times t;
                // Warm-up: targets, pipelines and the driver's shader variants, both ways.
                impl.lambertFloor = false;
                if (!renderOnce(*renderer, s, frames, out, &t)) return 1;
                impl.lambertFloor = floor;
                if (floor && !renderOnce(*renderer, s, frames, out, &t)) return 1;
                for (int i = 0; i < runs; ++i) {
                    impl.lambertFloor = false;
                    if (!renderOnce(*renderer, s, frames, out, &t)) return 1;
                    frameRuns.push_back(t);
                    if (!floor) continue;
                    impl.lambertFloor = true;
                    if (!renderOnce(*renderer, s, frames, out, &t)) return 1;
                    floorRuns.push_back(t);
                }
                impl.lambertFloor = false;
                const Times f = medianOf(frameRuns);
                const Times b = medianOf(floorRuns);
                std::printf("%-8s %4dx%-4d %-8s %3zu | %8.1f %8.1f %8.1f %7.1f %6.1f %6.1f %6.1f "
                            "%6.1f | %8.1f %8.1f %8.1f | %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f\n",
                            s.name.c_str(), w, h, row.name, frames.size(), f.total, f.cpu, f.main,
                            f.shadow, f.accum, f.labels, f.final, f.readback, b.total, b.cpu,
                            b.main, ratio(f.total, b.total), ratio(f.cpu, b.cpu),
                            ratio(f.main, b.main),
                            ratio(f.shadow, b.shadow), ratio(f.accum, b.accum),
                            ratio(f.labels, b.labels), ratio(f.final, b.final));
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
