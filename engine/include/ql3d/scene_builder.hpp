#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ql/dataset.hpp"
#include "ql/point.hpp"
#include "ql/qld_records.hpp"
#include "ql3d/p2.hpp"
#include "ql3d/scene3d.hpp"
#include "ql3d/scene_layer.hpp"
#include "ql3d/vec3.hpp"

namespace ql3d {

struct LocalFrame;
struct Package3D;
class PolygonIndex;
struct Terrain;

// Fills one Scene3D from its package; lives only during Scene3D::build. Every layer appends its
// vertices and triangles to the scene's two arrays between beginLayer and endLayer, and charges
// the indices it is about to add with chargeIndices first, so that an oversized scene is refused
// before its memory is taken.
struct SceneBuilder {
    // A building's outer ring (counter-clockwise) waiting for its contact shadow.
    struct Contact {
        std::vector<P2> ring;
        double base = 0.0;
        double height = 0.0;
    };

    enum class LineKind : std::uint32_t { Streets = 0, Paths = 1, Rails = 2 };

    // Thrown by chargeIndices; Scene3D::build turns it into the size message. indexCounts holds
    // per layer what was built, the refused layer with the indices it asked for.
    struct TooLarge {
        std::array<std::uint64_t, kLayerCount> indexCounts{};
    };

    // 20 million triangles.
    static constexpr std::uint64_t kMaxIndices = 60'000'000;

    using PolygonCallback = std::function<void(const std::vector<std::vector<P2>>& rings)>;

    SceneBuilder(Scene3D& scene, const Package3D& package);
    ~SceneBuilder();

    Scene3D* scene = nullptr;
    const Package3D* package = nullptr;
    const Terrain* terrain = nullptr;
    const LocalFrame* frame = nullptr;
    bool hasTerrain = false;            // the package's terrain is not flat
    std::vector<ql::Point> ringPoints;  // scratch for decoded rings
    std::vector<Vec3> normals;          // one per terrain sample
    std::vector<Contact> contacts;      // collected by buildings, used by contact shadows
    // Building outlines, filed by buildings, kept free of trees by trees.
    std::unique_ptr<PolygonIndex> footprints;
    std::vector<Vec3> crownPoints;  // tree crown template
    std::vector<std::uint32_t> crownFaces;

    // Fills the scene in build order.
    void run();

    // --- Operations shared by all layers -------------------------------------------------------

    // Inline: every layer calls it once a triangle, about ten million times a scene.
    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        scene->indices.push_back(a);
        scene->indices.push_back(b);
        scene->indices.push_back(c);
    }

    // Decodes one ring into local metres, dropping points equal to the previous kept one.
    void local(const ql::Dataset& dataset, const ql::RingRecord& ring, std::vector<P2>& out);

    // Calls back once per polygon of the record: outer ring first, holes after, local metres.
    void polygons(const ql::Dataset& dataset, const ql::CountryRecord& record,
                  const PolygonCallback& callback);

    // Adds a ground triangle to the current layer, cut along the terrain mesh.
    void drapeTriangle(const P2& a, const P2& b, const P2& c);

    // The ground height as the terrain mesh shows it, or the terrain's minimum when flat.
    double groundHeight(double x, double y) const;

    // The index of the next vertex appended to the scene.
    std::uint32_t nextVertex() const;

    // Starts and ends the range of one layer; layers are built one after another.
    void beginLayer(Layer layer);
    void endLayer();

    // Announces count more indices for the current layer; throws TooLarge when the scene would
    // then hold more than kMaxIndices.
    void chargeIndices(std::uint64_t count);

    // --- Base, terrain and ground areas --------------------------------------------------------

    void terrainNormals();
    void basePlate();
    void terrainMesh();
    // Indices of the terrain mesh with its skirts, known before it is built.
    std::uint64_t terrainIndexCount() const;
    void groundAreas(const ql::Dataset& dataset);
    void roofGrid();

    // --- Road layers: paths, streets and rails in this order (road_*.cpp) ----------------------

    // Chooses the road source (roads3d when it has records, with the 3D flag, else the 2D roads
    // layer) and builds layers Paths, Streets and Rails, each between beginLayer and endLayer.
    void buildRoadLayers();

    // Adds the lines of one kind from a roads dataset to the current layer.
    void roads(const ql::Dataset& dataset, bool is3D, LineKind kind);
    static bool skipHighway(const std::string& cls);
    static bool isRail(const std::string& cls);
    static bool isPath(const std::string& cls);
    static void roadClass(const std::string& cls, double& width, double& importance);

    // --- Buildings, trees and contact shadows --------------------------------------------------

    void buildings(const ql::Dataset& dataset, bool is3D);
    void markRoof(const std::vector<P2>& ring, double base, double height);
    void trees(const ql::Dataset& green, const ql::Dataset& water);
    void contactShadows();

  private:
    void emitFan(const std::vector<P2>& points);

    Layer layer_ = Layer::Base;
    // Scratch of drapeTriangle.
    std::vector<P2> drapeTriangle_, drapeStrip_, drapeCell_, drapeSpare_, drapeHalf_, drapeTemp_,
        drapeRounded_;
};

}  // namespace ql3d
