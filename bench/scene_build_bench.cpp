// Scene building on a large generated place package (close to the regional map's point
// budget): triangles built per second and the process's peak memory.
//
//   build/release/bench/scene_build_bench [rounds]

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ql3d/package3d.hpp"
#include "ql3d/scene3d.hpp"
#include "qltest/synthetic_package.hpp"
#include "qltest/temp_dir.hpp"

namespace {

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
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
    std::printf("peak memory after loading: %.1f MiB\n", peakMiB());

    double best = 0.0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        auto scene = ql3d::Scene3D::build(package, &err);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!scene) {
            std::fprintf(stderr, "Szene nicht gebaut: %s\n", err.c_str());
            return 1;
        }
        const double rate = static_cast<double>(scene->triangleCount) / seconds;
        best = std::max(best, rate);
        std::printf(
            "round %d: %llu triangles, %llu vertices, %u buildings, %u trees, %.1f ms "
            "(%.2f M triangles/s)\n",
            round + 1, static_cast<unsigned long long>(scene->triangleCount),
            static_cast<unsigned long long>(scene->vertexCount), scene->buildingCount,
            scene->treeCount, seconds * 1000.0, rate / 1e6);
    }
    std::printf("best: %.2f M triangles/s; peak memory: %.1f MiB\n", best / 1e6, peakMiB());
    return 0;
}
