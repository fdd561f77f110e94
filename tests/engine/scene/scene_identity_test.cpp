/*
 * Guards the full scene build of generated towns against any change in its output. geometryHash
 * feeds a 64-bit FNV-1a hash with every vertex float, the raw index array, each layer range, and
 * each layer's chunk count and chunk fields, in that order. Any change in values, order or float
 * bits changes the hash. Raw bytes are hashed in host byte order, so the recorded values hold for
 * that order only.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "ql3d/package3d.hpp"
#include "ql3d/scene3d.hpp"
#include "qltest/synthetic_package.hpp"
#include "qltest/temp_dir.hpp"

// The scene builder may be made faster, never different: the geometry of the generated towns
// hashes to the values the builder gave before any of its speed work, recorded again only where
// what it builds changed on purpose.
namespace {

struct Fnv1a {
    // Each byte is xored into the state and then multiplied by the prime; the starting value is
    // the FNV-1a 64-bit offset basis.
    std::uint64_t h = 14695981039346656037ull;
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t k = 0; k < n; ++k) {
            h ^= p[k];
            h *= 1099511628211ull;
        }
    }
    void u32(std::uint32_t v) { bytes(&v, sizeof v); }
    // The float's bytes are hashed, not its value, so 0.0 and -0.0 hash differently.
    void f32(float v) { bytes(&v, sizeof v); }
};

std::uint64_t geometryHash(const ql3d::Scene3D& scene) {
    Fnv1a f;
    for (const ql3d::Vertex& v : scene.vertices) {
        for (float x : {v.px, v.py, v.pz, v.nx, v.ny, v.nz, v.u, v.v}) f.f32(x);
    }
    f.bytes(scene.indices.data(), scene.indices.size() * sizeof(std::uint32_t));
    for (const ql3d::LayerRange& r : scene.ranges) {
        f.u32(r.first);
        f.u32(r.count);
    }
    for (const auto& layer : scene.chunks) {
        // The chunk count comes before the chunks, so a chunk moved from one layer to the next
        // still changes the hash.
        f.u32(static_cast<std::uint32_t>(layer.size()));
        for (const ql3d::Chunk& c : layer) {
            f.u32(c.firstIndex);
            f.u32(c.indexCount);
            for (float x : {c.minX, c.minY, c.minZ, c.maxX, c.maxY, c.maxZ, c.top}) f.f32(x);
        }
    }
    return f.h;
}

struct IdentityCase {
    const char* name;
    qltest::PackageSize size;
    std::uint64_t hash;
};

class SceneIdentity : public testing::TestWithParam<IdentityCase> {};

TEST_P(SceneIdentity, GeneratedTownGivesTheRecordedGeometry) {
    qltest::TempDir dir;
    qltest::PackageOptions options;
    options.size = GetParam().size;
    const qltest::PlacePackage written = qltest::generatePlacePackage(dir / "town", options);
    auto package = std::make_shared<ql3d::Package3D>();
    std::string err;
    ASSERT_TRUE(package->load(written.folder.string(), &err)) << err;
    auto scene = ql3d::Scene3D::build(package, &err);
    ASSERT_NE(scene, nullptr) << err;
    // On a mismatch, the sizes printed show at once whether the amount of geometry changed or only
    // its values.
    EXPECT_EQ(geometryHash(*scene), GetParam().hash)
        << scene->vertices.size() << " vertices, " << scene->indices.size() << " indices";
}

// The case name becomes the test name suffix.
INSTANTIATE_TEST_SUITE_P(
    Towns, SceneIdentity,
    testing::Values(IdentityCase{"Small", qltest::PackageSize::Small, 0x03ecc90241287b92ull},
                    IdentityCase{"Large", qltest::PackageSize::Large, 0x0ea16360a9f0e7efull}),
    [](const testing::TestParamInfo<IdentityCase>& info) { return info.param.name; });

}  // namespace
