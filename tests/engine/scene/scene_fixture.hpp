#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ql/point.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/scene3d.hpp"
#include "ql3d/scene_builder.hpp"
#include "qltest/qld_writer.hpp"

// Packages for scene tests, made in memory. The frame is centred on (0, 0) with exactly
// 100,000 m per degree both ways, so a local position in metres is its degrees times 1e5 and
// the .qld quantisation (1e-6 degrees) keeps positions to the tenth of a metre.
namespace scenetest {

inline constexpr double kMetresPerDegree = 100000.0;

inline ql::Point at(double x, double y) {
    return {x / kMetresPerDegree, y / kMetresPerDegree};
}

// A counter-clockwise box in local metres.
inline std::vector<ql::Point> box(double x0, double y0, double x1, double y1) {
    return {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)};
}

inline std::vector<ql::Point> points(const std::vector<ql3d::P2>& ring) {
    std::vector<ql::Point> out;
    for (const ql3d::P2& p : ring) out.push_back(at(p.x, p.y));
    return out;
}

inline qltest::QldFeature area(const std::string& featureClass,
                               std::vector<qltest::QldRing> rings) {
    qltest::QldFeature f("", std::move(rings));
    f.featureClass = featureClass;
    return f;
}

inline ql::Dataset dataset(const std::vector<qltest::QldFeature>& features) {
    qltest::QldWriter writer;
    for (const qltest::QldFeature& f : features) writer.add(f);
    return writer.load();
}

// A loaded package of halfX by halfY metres around the centre, flat at 0 m until a terrain is
// given.
class TestPackage {
  public:
    TestPackage(double halfX, double halfY) {
        p_.frame = {0.0, 0.0, kMetresPerDegree, kMetresPerDegree};
        p_.halfX = halfX;
        p_.halfY = halfY;
        p_.loaded = true;
        p_.terrain.makeFlat(-halfX / kMetresPerDegree, -halfY / kMetresPerDegree,
                            halfX / kMetresPerDegree, halfY / kMetresPerDegree, 0.0f);
        p_.terrain.bind(p_.frame);
    }

    // A grid of cols x rows samples over the package, heights from their local position.
    TestPackage& terrain(int cols, int rows, const std::function<float(double, double)>& height) {
        std::vector<float> heights;
        heights.reserve(static_cast<std::size_t>(cols) * rows);
        const double x0 = -p_.halfX, y0 = -p_.halfY;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                heights.push_back(
                    height(x0 + 2 * p_.halfX * c / (cols - 1), y0 + 2 * p_.halfY * r / (rows - 1)));
            }
        }
        ql3d::Terrain t;
        std::string err;
        if (!t.assign(cols, rows, -p_.halfX / kMetresPerDegree, -p_.halfY / kMetresPerDegree,
                      p_.halfX / kMetresPerDegree, p_.halfY / kMetresPerDegree, std::move(heights),
                      &err)) {
            throw std::runtime_error(err);
        }
        t.bind(p_.frame);
        p_.terrain = std::move(t);
        return *this;
    }

    ql3d::Package3D& get() { return p_; }
    ql::Dataset& roads() { return p_.layers[0]; }
    ql::Dataset& water() { return p_.layers[1]; }
    ql::Dataset& parks() { return p_.layers[2]; }
    ql::Dataset& buildings() { return p_.layers[3]; }
    ql::Dataset& landuse() { return p_.landuse; }
    ql::Dataset& buildings3d() { return p_.buildings3d; }

    std::shared_ptr<const ql3d::Package3D> share() const {
        return std::make_shared<const ql3d::Package3D>(p_);
    }

    // Builds the scene; fails the calling test with the message when it is refused.
    std::shared_ptr<const ql3d::Scene3D> build() const {
        std::string err;
        auto scene = ql3d::Scene3D::build(share(), &err);
        if (!scene) throw std::runtime_error("Szene nicht gebaut: " + err);
        return scene;
    }

  private:
    ql3d::Package3D p_;
};

// A builder over a scene of its own, for testing single operations.
struct LoneBuilder {
    explicit LoneBuilder(const ql3d::Package3D& package) : builder(scene, package) {}
    ql3d::Scene3D scene;
    ql3d::SceneBuilder builder;
};

inline const ql3d::Vertex& vertexOf(const ql3d::Scene3D& s, std::size_t index) {
    return s.vertices[s.indices[index]];
}

}  // namespace scenetest
