// The dispatcher of the OpenFX layer, with a factory of this test program as the plug-in.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host.hpp"
#include "ofx/plugin_factory.hpp"

namespace {

enum class Throw { Nothing, BadAlloc, Runtime, Other };

// An instance that records the changes the host announces, runs a test's code as its render
// and says when it is deleted.
class RecordingEffect : public OFX::ImageEffect {
  public:
    using OFX::ImageEffect::ImageEffect;
    ~RecordingEffect() override {
        if (alive != nullptr) *alive = false;
    }
    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
        changes.emplace_back(name, args.reason);
    }
    void render(const OFX::RenderArguments&) override {
        if (onRender) onRender();
    }
    std::vector<std::pair<std::string, OFX::InstanceChangeReason>> changes;
    std::function<void()> onRender;
    std::atomic<bool>* alive = nullptr;
};

class ThrowingFactory : public OFX::PluginFactoryHelper<ThrowingFactory> {
  public:
    ThrowingFactory() : OFX::PluginFactoryHelper<ThrowingFactory>("test.throwing", 2, 3) {}

    Throw mode = Throw::Nothing;
    bool makeInstances = false;

    void load() override { raise(); }
    void describe(OFX::ImageEffectDescriptor& desc) override {
        raise();
        desc.setLabels("T", "T", "T");
    }
    void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) override {
        raise();
        desc.defineDoubleParam("gain")->setDefault(1.0);
    }
    OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
        if (!makeInstances) return nullptr;  // a plug-in that refuses every instance
        return std::make_unique<RecordingEffect>(handle).release();
    }

  private:
    void raise() const {
        switch (mode) {
            case Throw::Nothing: return;
            case Throw::BadAlloc: throw std::bad_alloc();
            case Throw::Runtime: throw std::runtime_error("kaputt");
            case Throw::Other: throw 42;
        }
    }
};

ThrowingFactory& factory() {
    static ThrowingFactory instance;
    return instance;
}

class MainEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        factory().mode = Throw::Nothing;
        factory().makeInstances = false;
        std::string message;
        ASSERT_TRUE(host.attach(&OfxGetNumberOfPlugins, &OfxGetPlugin, &message)) << message;
    }
    ofxhost::Host host;
};

}  // namespace

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) { ids.push_back(&factory()); }

namespace {

TEST_F(MainEntry, AnnouncesThePluginWithItsIdentity) {
    ASSERT_EQ(OfxGetNumberOfPlugins(), 1);
    EXPECT_EQ(OfxGetPlugin(1), nullptr);
    EXPECT_EQ(OfxGetPlugin(-1), nullptr);
    const OfxPlugin* plugin = OfxGetPlugin(0);
    EXPECT_STREQ(plugin->pluginApi, "OfxImageEffectPluginAPI");
    EXPECT_EQ(plugin->apiVersion, 1);
    EXPECT_STREQ(plugin->pluginIdentifier, "test.throwing");
    EXPECT_EQ(factory().getUID(), "test.throwing23");
}

struct ThrowCase {
    Throw mode;
    OfxStatus status;
};

void PrintTo(const ThrowCase& c, std::ostream* os) { *os << "status " << c.status; }

class Exceptions : public MainEntry, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(Exceptions, NeverCrossIntoTheHost) {
    factory().mode = GetParam().mode;
    EXPECT_EQ(host.load(), GetParam().status);
    factory().mode = Throw::Nothing;
    ASSERT_EQ(host.load(), kOfxStatOK);
    factory().mode = GetParam().mode;
    EXPECT_EQ(host.describe(), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Exceptions,
                         ::testing::Values(ThrowCase{Throw::Nothing, kOfxStatOK},
                                           ThrowCase{Throw::BadAlloc, kOfxStatErrMemory},
                                           ThrowCase{Throw::Runtime, kOfxStatFailed},
                                           ThrowCase{Throw::Other, kOfxStatFailed}));

TEST_F(MainEntry, ARefusedInstanceLeavesNothingBehind) {
    ASSERT_EQ(host.load(), kOfxStatOK);
    ASSERT_EQ(host.describe(), kOfxStatOK);
    ASSERT_EQ(host.describeInContext(), kOfxStatOK);
    OfxStatus status = kOfxStatOK;
    EXPECT_EQ(host.createInstance(&status), nullptr);
    EXPECT_EQ(status, kOfxStatFailed);
    EXPECT_EQ(host.action(kOfxActionPurgeCaches, nullptr), kOfxStatFailed);
    EXPECT_EQ(host.action("OfxActionSomethingNew", nullptr), kOfxStatFailed);
    EXPECT_EQ(host.action(nullptr, nullptr), kOfxStatFailed);
}

// One instance of the loaded and described plug-in, which says when it is deleted.
class LiveInstance : public MainEntry {
  protected:
    void SetUp() override {
        MainEntry::SetUp();
        factory().makeInstances = true;
        ASSERT_EQ(host.load(), kOfxStatOK);
        ASSERT_EQ(host.describe(), kOfxStatOK);
        ASSERT_EQ(host.describeInContext(), kOfxStatOK);
        effect = host.createInstance();
        ASSERT_NE(effect, nullptr);
        recording = dynamic_cast<RecordingEffect*>(
            static_cast<OFX::ImageEffect*>(effect->props.pointerValue(kOfxPropInstanceData)));
        ASSERT_NE(recording, nullptr);
        recording->alive = &alive;
    }

    ofxhost::EffectObject* effect = nullptr;
    RecordingEffect* recording = nullptr;
    std::atomic<bool> alive{true};
};

TEST_F(LiveInstance, ChangesEditBlocksAndMessagesReachTheHost) {
    // The plug-in's own edit is announced to it at once, the user's as a user edit.
    recording->fetchDoubleParam("gain")->setValue(2.0);
    EXPECT_EQ(effect->param("gain")->value, std::vector<double>{2.0});
    host.userEdit(*effect, "gain", {3.0});
    using Change = std::pair<std::string, OFX::InstanceChangeReason>;
    EXPECT_EQ(recording->changes, (std::vector<Change>{{"gain", OFX::eChangePluginEdit},
                                                       {"gain", OFX::eChangeUserEdit}}));

    recording->beginEditBlock("Block");
    recording->endEditBlock();
    EXPECT_EQ(effect->editLog, (std::vector<std::string>{"begin Block", "end"}));

    // A text with conversions arrives as it is, and as a format that formats to itself without
    // arguments: a host that loses the arguments still shows it, and nothing is read or written
    // through a conversion.
    recording->sendMessage(OFX::Message::eMessageError, "id", "100 % fertig: %s, %n und %d%");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].type, "OfxMessageError");
    EXPECT_EQ(host.messages[0].id, "id");
    EXPECT_EQ(host.messages[0].text, "100 % fertig: %s, %n und %d%");
    EXPECT_EQ(host.messages[0].format, "100 %% fertig: %%s, %%n und %%d%%");

    // Fetching a parameter as another type or one that does not exist raises.
    EXPECT_ANY_THROW(recording->fetchIntParam("gain"));
    EXPECT_ANY_THROW(recording->fetchDoubleParam("missing"));
    EXPECT_EQ(host.destroyInstance(*effect), kOfxStatOK);
}

// A host may tear a node down from another thread while it renders.
TEST_F(LiveInstance, DestroyWaitsForARenderOnAnotherThreadAndRefusesLaterActions) {
    std::atomic<OfxStatus> destroyed{kOfxStatErrUnknown};
    bool aliveWhileRendering = false;
    std::thread destroyer;
    recording->onRender = [&] {
        destroyer = std::thread([&] { destroyed = host.destroyInstance(*effect); });
        // Once the destroy is under way the instance takes no new action...
        while (host.action(kOfxActionPurgeCaches, effect->handle()) != kOfxStatFailed)
            std::this_thread::yield();
        // ...yet lives on for the render that runs, and the destroy does not return meanwhile.
        // A destroy that did not wait would end the instance within this watch.
        aliveWhileRendering = true;
        const auto watchEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < watchEnd)
            aliveWhileRendering = aliveWhileRendering && alive && destroyed == kOfxStatErrUnknown;
    };
    EXPECT_EQ(host.render(*effect, 0.0, {0, 0, 1, 1}), kOfxStatOK);
    destroyer.join();
    EXPECT_TRUE(aliveWhileRendering);
    EXPECT_FALSE(alive);
    EXPECT_EQ(destroyed, kOfxStatOK);
    EXPECT_EQ(host.render(*effect, 1.0, {0, 0, 1, 1}), kOfxStatFailed);
    EXPECT_EQ(host.destroyInstance(*effect), kOfxStatFailed);
}

// A host's message box may run events, and one of them may tear the node down.
TEST_F(LiveInstance, ADestroyFromInsideAnActionOfTheSameInstanceEndsItAfterThatAction) {
    OfxStatus destroyed = kOfxStatErrUnknown;
    host.onMessage = [&](const ofxhost::HostMessage&) { destroyed = host.destroyInstance(*effect); };
    bool aliveAfterDestroy = false;
    recording->onRender = [&] {
        recording->sendMessage(OFX::Message::eMessageMessage, "id", "Knoten wird entfernt");
        aliveAfterDestroy = alive;
    };
    EXPECT_EQ(host.render(*effect, 0.0, {0, 0, 1, 1}), kOfxStatOK);
    EXPECT_EQ(destroyed, kOfxStatOK);
    EXPECT_TRUE(aliveAfterDestroy);
    EXPECT_FALSE(alive);
    EXPECT_EQ(host.render(*effect, 1.0, {0, 0, 1, 1}), kOfxStatFailed);
}

TEST_F(MainEntry, LoadWithoutTheRequiredSuitesIsRefused) {
    host.ofxHost()->fetchSuite = [](OfxPropertySetHandle, const char*, int) -> const void* {
        return nullptr;
    };
    EXPECT_EQ(host.load(), kOfxStatErrMissingHostFeature);
}

}  // namespace
