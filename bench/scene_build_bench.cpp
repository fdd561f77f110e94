// Scene building on a large generated place package (close to the regional map's point
// budget), on one thread: the median build time and triangles per second, the memory the build
// takes beyond the loaded package against the scene's own vertex and index bytes, and, in the
// same run, the time to write those bytes into memory reserved the way the build reserves its
// arrays (untouched, on transparent huge pages where the kernel grants them), with the page
// faults of both. Against a write into plain fresh memory the ratio would mostly compare page
// faults (about 160,000 against 1,100), which depends on the machine's page settings.
//
//   build/release/bench/scene_build_bench [rounds]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "bench_stats.hpp"
#include "layer_triangles.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/scene3d.hpp"
#include "ql3d/scene_builder.hpp"
#include "scene/reserve_untouched.hpp"
#include "qltest/synthetic_package.hpp"
#include "qltest/temp_dir.hpp"

namespace {

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM"); 0 when unreadable.
double statusMiB(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0) {
            return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;  // kB
        }
    }
    return 0.0;
}

// Starts a new peak: the kernel sets VmHWM back to the current resident size.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

using qlbench::median;

// Minor page faults of the process so far.
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    qltest::TempDir dir("ql-scene-bench");
    qltest::PackageOptions options;
    options.size = qltest::PackageSize::Large;
    const qltest::PlacePackage written = qltest::generatePlacePackage(dir / "city", options);

    auto package = std::make_shared<ql3d::Package3D>();
    std::string err;
    if (!package->load(written.folder.string(), &err)) {
        std::fprintf(stderr, "Paket nicht ladbar: %s\n", err.c_str());
        return 1;
    }
    std::printf("package: %zu regional points, terrain %dx%d, %zu buildings3d, %.0f x %.0f m\n",
                written.regionalPoints, package->terrain.cols, package->terrain.rows,
                package->buildings3d.records.size(), 2 * package->halfX, 2 * package->halfY);
    std::printf("resident after loading: %.1f MiB\n", statusMiB("VmRSS"));

    std::vector<double> buildSeconds;
    std::vector<double> buildFaults;
    double buildPeak = 0.0;
    std::shared_ptr<const ql3d::Scene3D> scene;
    for (int round = 0; round < rounds; ++round) {
        scene.reset();
        const double before = statusMiB("VmRSS");
        resetPeak();
        const long faults = minorFaults();
        const auto start = std::chrono::steady_clock::now();
        scene = ql3d::Scene3D::build(package, &err);
        const double seconds = secondsSince(start);
        buildFaults.push_back(static_cast<double>(minorFaults() - faults));
        buildPeak = std::max(buildPeak, statusMiB("VmHWM") - before);
        if (!scene) {
            std::fprintf(stderr, "Szene nicht gebaut: %s\n", err.c_str());
            return 1;
        }
        buildSeconds.push_back(seconds);
        std::printf(
            "round %d: %llu triangles, %llu vertices, %u buildings, %u trees, %.1f ms "
            "(%.2f M triangles/s)\n",
            round + 1, static_cast<unsigned long long>(scene->triangleCount),
            static_cast<unsigned long long>(scene->vertexCount), scene->buildingCount,
            scene->treeCount, seconds * 1000.0,
            static_cast<double>(scene->triangleCount) / seconds / 1e6);
    }

    // The same bytes written into arrays reserved as the build reserves the scene's, as often
    // as the scene was built.
    const std::size_t vertexBytes = scene->vertices.size() * sizeof(ql3d::Vertex);
    const std::size_t indexBytes = scene->indices.size() * sizeof(std::uint32_t);
    std::vector<double> writeSeconds;
    std::vector<double> writeFaults;
    for (int round = 0; round < rounds; ++round) {
        const long faults = minorFaults();
        const auto start = std::chrono::steady_clock::now();
        std::vector<ql3d::Vertex> vertices;
        std::vector<std::uint32_t> indices;
        ql3d::reserveUntouched(indices, ql3d::SceneBuilder::kMaxIndices);
        ql3d::reserveUntouched(vertices, ql3d::SceneBuilder::kMaxIndices);
        vertices.insert(vertices.end(), scene->vertices.begin(), scene->vertices.end());
        indices.insert(indices.end(), scene->indices.begin(), scene->indices.end());
        writeSeconds.push_back(secondsSince(start));
        writeFaults.push_back(static_cast<double>(minorFaults() - faults));
        // Keeps the copies from being optimised away.
        if (std::memcmp(&vertices[vertices.size() / 2], &scene->vertices[vertices.size() / 2],
                        sizeof(ql3d::Vertex)) != 0 ||
            indices.back() != scene->indices.back()) {
            return 1;
        }
    }

    const double build = median(buildSeconds);
    const double write = median(writeSeconds);
    const double sceneMiB = static_cast<double>(vertexBytes + indexBytes) / (1024.0 * 1024.0);
    qlbench::printLayerTriangles("scene", *scene);
    std::printf("median build: %.1f ms, %.2f M triangles/s\n", build * 1000.0,
                static_cast<double>(scene->triangleCount) / build / 1e6);
    std::printf("median write of the same bytes into arrays reserved as the build's: %.1f ms\n",
                write * 1000.0);
    std::printf("build / write: %.2f\n", build / write);
    std::printf("minor page faults, medians: build %.0f, write %.0f\n", median(buildFaults),
                median(writeFaults));
    std::printf(
        "scene vertex and index bytes: %.1f MiB; build peak beyond the package: %.1f MiB "
        "(%.2f x)\n",
        sceneMiB, buildPeak, buildPeak / sceneMiB);
    return 0;
}
