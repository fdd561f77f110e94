// Scene building on a large generated place package (close to the regional map's point
// budget), on one thread: the median build time and triangles per second, the memory the build
// takes beyond the loaded package against the scene's own vertex and index bytes, and, in the
// same run, the time to write those bytes into fresh memory. The ratio of the two times does
// not depend much on the machine's load; the absolute times do.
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

#include "ql3d/package3d.hpp"
#include "ql3d/scene3d.hpp"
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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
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
    double buildPeak = 0.0;
    std::shared_ptr<const ql3d::Scene3D> scene;
    for (int round = 0; round < rounds; ++round) {
        scene.reset();
        const double before = statusMiB("VmRSS");
        resetPeak();
        const auto start = std::chrono::steady_clock::now();
        scene = ql3d::Scene3D::build(package, &err);
        const double seconds = secondsSince(start);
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

    // The same bytes written into fresh memory, as often as the scene was built.
    const std::size_t vertexBytes = scene->vertices.size() * sizeof(ql3d::Vertex);
    const std::size_t indexBytes = scene->indices.size() * sizeof(std::uint32_t);
    std::vector<double> writeSeconds;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        auto vertices = std::make_unique_for_overwrite<unsigned char[]>(vertexBytes);
        auto indices = std::make_unique_for_overwrite<unsigned char[]>(indexBytes);
        std::memcpy(vertices.get(), scene->vertices.data(), vertexBytes);
        std::memcpy(indices.get(), scene->indices.data(), indexBytes);
        writeSeconds.push_back(secondsSince(start));
        // Keeps the copies from being optimised away.
        if (vertices[vertexBytes / 2] !=
            reinterpret_cast<const unsigned char*>(scene->vertices.data())[vertexBytes / 2]) {
            return 1;
        }
    }

    const double build = median(buildSeconds);
    const double write = median(writeSeconds);
    const double sceneMiB = static_cast<double>(vertexBytes + indexBytes) / (1024.0 * 1024.0);
    std::printf("median build: %.1f ms, %.2f M triangles/s\n", build * 1000.0,
                static_cast<double>(scene->triangleCount) / build / 1e6);
    std::printf("median write of the same bytes into fresh memory: %.1f ms\n", write * 1000.0);
    std::printf("build / fresh write: %.2f\n", build / write);
    std::printf(
        "scene vertex and index bytes: %.1f MiB; build peak beyond the package: %.1f MiB "
        "(%.2f x)\n",
        sceneMiB, buildPeak, buildPeak / sceneMiB);
    return 0;
}
