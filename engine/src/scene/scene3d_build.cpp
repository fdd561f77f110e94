/*
 * Builds a Scene3D from a loaded package. It runs the layer builder and chunking inside one try
 * block and times the build. Every failure becomes a null result, with a German message written to
 * err when err is given.
 */
#include <charconv>
#include <chrono>
#include <exception>

#include "ql3d/package3d.hpp"
#include "ql3d/scene3d.hpp"
#include "ql3d/scene_builder.hpp"

namespace ql3d {

namespace {

// "Szene zu gross (...; Mio. je Ebene: Grund 0.00, Gelaende 12.34, ...)", millions of triangles
// per layer. Written with to_chars so that a host's locale cannot change the decimal point.
std::string sizeMessage(const std::array<std::uint64_t, kLayerCount>& indexCounts) {
    std::string text = "Szene zu gross (mehr als 20 Mio. Dreiecke; Mio. je Ebene: ";
    for (std::size_t l = 0; l < kLayerCount; ++l) {
        if (l > 0) text += ", ";
        text += layerName(static_cast<Layer>(l));
        text += ' ';
        char buffer[64];
        // Three indices make a triangle, so the count is divided by three million; 36,000,000
        // indices print as 12.00.
        const double millions = static_cast<double>(indexCounts[l]) / 3000000.0;
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, millions, std::chars_format::fixed, 2);
        text.append(buffer, result.ptr);
    }
    text += ')';
    return text;
}

void setError(std::string* err, std::string text) {
    if (err) *err = std::move(text);
}

}  // namespace

std::shared_ptr<const Scene3D> Scene3D::build(std::shared_ptr<const Package3D> package,
                                              std::string* err) {
    if (!package || !package->loaded) {
        setError(err, "Kein Paket geladen");
        return nullptr;
    }
    const auto start = std::chrono::steady_clock::now();
    auto scene = std::make_shared<Scene3D>();
    scene->geometryId = nextGeometryId();
    scene->package = std::move(package);
    try {
        SceneBuilder builder(*scene, *scene->package);
        builder.run();
        scene->buildChunks();
    } catch (const SceneBuilder::TooLarge& tooLarge) {
        setError(err, sizeMessage(tooLarge.indexCounts));
        return nullptr;
    } catch (const std::exception& e) {
        setError(err, std::string("Szenenaufbau fehlgeschlagen: ") + e.what());
        return nullptr;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The elapsed time is stored in milliseconds.
    scene->buildMs =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
        1000000.0;

    // Every layer charges its indices before adding them; this is the last word on the limit.
    if (scene->indices.size() > SceneBuilder::kMaxIndices) {
        std::array<std::uint64_t, kLayerCount> counts{};
        // Every layer has ended by now, so the range counts are complete and can be used as they
        // stand.
        for (std::size_t l = 0; l < kLayerCount; ++l) counts[l] = scene->ranges[l].count;
        setError(err, sizeMessage(counts));
        return nullptr;
    }
    return scene;
}

}  // namespace ql3d
