// An instance destroyed from another thread while it renders, as hosts do when they abort a
// render and tear the node down: the destroy waits for the render, and renders after it are
// refused without touching the instance.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ofx/image_effect_suite.h"
#include "support/plugin_hosts.hpp"

namespace {

TEST(RenderDestroy, DestroyOnAnotherThreadWaitsForASlowRenderToFinish) {
    ofxhost::Host host;
    ofxhost::EffectObject* effect = nullptr;
    Quorlam3DPlugin* plugin = nullptr;
    std::string message;
    ASSERT_TRUE(qltest::createLinked(host, effect, plugin, &message)) << message;
    const qltest::RoutePackage& package = qltest::sharedRoutePackage(qltest::RouteKind::Road);
    effect->param("mapSource")->value = {1.0};
    effect->param("mapFile")->text = (package.basemap.folder / "origin.qld").string();
    effect->param("routeFile")->text = package.routeFile.string();
    effect->param("routeProgress")->value = {0.6};
    // Final quality with motion blur over many sub-frames: a render that takes its time.
    effect->param("quality")->value = {1.0};
    effect->param("motionBlur")->value = {1.0};
    effect->param("motionSamples")->value = {32.0};
    plugin->reloadPackage();
    ASSERT_NE(plugin->scene.load(), nullptr) << plugin->status();
    const std::weak_ptr<const ql3d::Scene3D> scene = plugin->scene.load();
    host.outputLayout.bounds = {0, 0, 320, 180};

    std::atomic<bool> renderEnded{false};
    OfxStatus rendered = kOfxStatErrUnknown;
    std::thread renderThread([&] {
        rendered = host.render(*effect, 0.0, {0, 0, 320, 180});
        renderEnded = true;
    });
    // The render is under way once it has fetched its image; the destroy comes right then.
    while (host.imageCount() == 0 && !renderEnded) std::this_thread::yield();
    ASSERT_FALSE(renderEnded) << "the render ended before it fetched an image";
    EXPECT_EQ(host.destroyInstance(*effect), kOfxStatOK);
    {
        // The render had finished with the instance when the destroy returned: it had copied
        // its frame and given the image back.
        std::lock_guard lock(host.imagesMutex);
        ASSERT_EQ(host.images.size(), 1u);
        EXPECT_TRUE(host.images.front()->released);
    }
    renderThread.join();
    EXPECT_EQ(rendered, kOfxStatOK);
    EXPECT_TRUE(scene.expired());
    // Every pixel of the window was written.
    const ofxhost::HostImage& image = *host.images.front();
    int untouched = 0;
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 320; ++x) {
            bool same = true;
            for (std::size_t b = 0; b < image.pixelBytes(); ++b)
                same = same && image.pixel(x, y)[b] == ofxhost::HostImage::kUntouchedByte;
            untouched += same;
        }
    }
    EXPECT_EQ(untouched, 0);
    EXPECT_NE(qltest::logText().find("qualitaet=Final unterbilder="), std::string::npos);

    // A render asked for after the destroy fails at once and fetches no image.
    EXPECT_EQ(host.render(*effect, 1.0, {0, 0, 320, 180}), kOfxStatFailed);
    EXPECT_EQ(host.imageCount(), 1u);
}

}  // namespace
