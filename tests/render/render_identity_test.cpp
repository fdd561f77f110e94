#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ql3d/frame/resolve_frame.hpp"
#include "ql3d/labels/label_render.hpp"
#include "ql3d/renderer.hpp"
#include "ql3d/user_params.hpp"
#include "render_fixture.hpp"

// The renderer may be made faster, never different: the generated town, rendered with every
// look, with shadows on and off, in preview and final quality and with sub-frames, gives
// float output whose bytes hash to the values the renderer gave before its speed work.
//
// The hashes hold for the GPU they were recorded on (kRecordedDevice); on another device each
// case is still rendered and checked for what it must draw, and only the hash is skipped. The
// route head and the pin are off: their 3D markers are not part of what this test guards.
//
// To record the table again (only when a change of the pictures is intended and has been
// looked at), run
//   QL_RENDER_IDENTITY_PRINT=1 build/release/tests/render_tests --gtest_filter='RenderIdentity*'
// and paste the printed device line and rows over the ones below.
namespace {

constexpr const char* kRecordedDevice = "llvmpipe (LLVM 15.0.6, 256 bits)";

struct IdentityCase {
    const char* name;
    std::int32_t look;
    bool shadows;
    std::int32_t quality;    // 0 preview, 1 final
    int subframes;           // sub-frames spread along the route
    bool provenance;         // buildings coloured by the source of their height
    std::uint64_t hash;
};

const IdentityCase kCases[] = {
    // name, look, shadows, quality, sub-frames, provenance, hash
    {"Hell", 0, true, 0, 1, false, 0x55ebedf3136f268eull},
    {"HellNoShadows", 0, false, 0, 1, false, 0xa6d28ad7564124b3ull},
    {"Nacht", 1, true, 0, 1, false, 0x25ee400dfa0d64b4ull},
    {"NachtNoShadows", 1, false, 0, 1, false, 0xf80992941e73b93eull},
    {"Blaupause", 2, true, 0, 1, false, 0xd28012417b6d2f49ull},
    {"BlaupauseNoShadows", 2, false, 0, 1, false, 0x5fee7d51f070a704ull},
    {"Ton", 3, true, 0, 1, false, 0xba7f64b0f45a50d3ull},
    {"TonNoShadows", 3, false, 0, 1, false, 0x6ad04e3aea7939d9ull},
    {"HellFinal", 0, true, 1, 1, false, 0xd6188b3391fabb45ull},
    {"HellSubframes", 0, true, 0, 4, false, 0xe607fccb0fd36a5aull},
    {"HellSubframesNoShadows", 0, false, 0, 4, false, 0x04589b39a32ec6beull},
    {"NachtProvenance", 1, true, 0, 1, true, 0xe6d59ebf32305960ull},
};

std::uint64_t fnv1a(const std::vector<float>& values) {
    std::uint64_t h = 14695981039346656037ull;
    const auto* p = reinterpret_cast<const unsigned char*>(values.data());
    for (std::size_t k = 0; k < values.size() * sizeof(float); ++k) {
        h ^= p[k];
        h *= 1099511628211ull;
    }
    return h;
}

bool printing() {
    const char* v = std::getenv("QL_RENDER_IDENTITY_PRINT");
    return v != nullptr && *v != '\0' && *v != '0';
}

class RenderIdentity : public testing::TestWithParam<IdentityCase> {
  protected:
    static void SetUpTestSuite() {
        ql3d::setLabelFontDirectory(QL_LABEL_FONT_DIR);
        town_ = qltest::generatedTown("ql-render-identity", &townMessage_);
    }
    static void TearDownTestSuite() { town_ = {}; }

    static qltest::GeneratedTown town_;
    static std::string townMessage_;
};

qltest::GeneratedTown RenderIdentity::town_;
std::string RenderIdentity::townMessage_;

TEST_P(RenderIdentity, TownGivesTheRecordedPixels) {
    ASSERT_TRUE(town_.scene && town_.route) << "the generated town did not load: " << townMessage_;
    const ql3d::Scene3D& scene = *town_.scene;
    const ql3d::RouteData* route = town_.route.get();
    std::string message;
    ql3d::Renderer* renderer = ql3d::Renderer::shared(&message);
    ASSERT_NE(renderer, nullptr) << message;
    const IdentityCase& c = GetParam();

    std::vector<ql3d::FrameSettings> frames;
    for (int i = 0; i < c.subframes; ++i) {
        ql3d::UserParams p;
        p.look = c.look;
        p.shadows = c.shadows;
        p.quality = c.quality;
        p.buildingProvenance = c.provenance;
        p.routeDot = false;
        p.routePin = false;
        p.routeProgress = 0.6 + 0.004 * (i - 0.5 * (c.subframes - 1));
        frames.push_back(ql3d::resolveFrame(p, scene, route, 320, 180));
    }
    ql3d::RenderTimings t;
    const qltest::Image image = qltest::renderImage(*renderer, scene, route, frames,
                                                    std::string("identity-") + c.name, &t,
                                                    &message);
    ASSERT_FALSE(image.pixels.empty()) << message;
    // The case draws what it is meant to, on any device: its sub-frames, labels and geometry.
    EXPECT_EQ(t.subframes, c.subframes);
    EXPECT_GT(t.labels, 0);
    EXPECT_GT(t.triangles, 0u);
    const std::uint64_t hash = fnv1a(image.pixels);
    if (printing()) {
        if (c.name == std::string(kCases[0].name))
            std::printf("constexpr const char* kRecordedDevice = \"%s\";\n",
                        renderer->deviceName().c_str());
        std::printf("    {\"%s\", %d, %s, %d, %d, %s, 0x%016" PRIx64 "ull},\n", c.name, c.look,
                    c.shadows ? "true" : "false", c.quality, c.subframes,
                    c.provenance ? "true" : "false", hash);
        return;
    }
    if (renderer->deviceName() != kRecordedDevice)
        GTEST_SKIP() << "hashes recorded on " << kRecordedDevice << ", this is "
                     << renderer->deviceName();
    EXPECT_EQ(hash, c.hash) << "the picture changed; see render-identity-" << c.name << ".png";
}

INSTANTIATE_TEST_SUITE_P(Looks, RenderIdentity, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<IdentityCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
