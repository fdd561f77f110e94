// The dispatcher of the OpenFX layer, with a factory of this test program as the plug-in.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host.hpp"
#include "ofx/plugin_factory.hpp"

namespace {

enum class Throw { Nothing, BadAlloc, Runtime, Other };

// An instance that records the changes the host announces.
class RecordingEffect : public OFX::ImageEffect {
  public:
    using OFX::ImageEffect::ImageEffect;
    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
        changes.emplace_back(name, args.reason);
    }
    std::vector<std::pair<std::string, OFX::InstanceChangeReason>> changes;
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

TEST_F(MainEntry, ChangesEditBlocksAndMessagesReachTheHost) {
    factory().makeInstances = true;
    ASSERT_EQ(host.load(), kOfxStatOK);
    ASSERT_EQ(host.describe(), kOfxStatOK);
    ASSERT_EQ(host.describeInContext(), kOfxStatOK);
    ofxhost::EffectObject* effect = host.createInstance();
    ASSERT_NE(effect, nullptr);
    auto* recording = dynamic_cast<RecordingEffect*>(
        static_cast<OFX::ImageEffect*>(effect->props.pointerValue(kOfxPropInstanceData)));
    ASSERT_NE(recording, nullptr);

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

    // A text with a literal "%" arrives as it is: it is never used as the format.
    recording->sendMessage(OFX::Message::eMessageError, "id", "100 %s sicher %d");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].type, "OfxMessageError");
    EXPECT_EQ(host.messages[0].id, "id");
    EXPECT_EQ(host.messages[0].text, "100 %s sicher %d");

    // Fetching a parameter as another type or one that does not exist raises.
    EXPECT_ANY_THROW(recording->fetchIntParam("gain"));
    EXPECT_ANY_THROW(recording->fetchDoubleParam("missing"));
    EXPECT_EQ(host.destroyInstance(*effect), kOfxStatOK);
}

TEST_F(MainEntry, LoadWithoutTheRequiredSuitesIsRefused) {
    host.ofxHost()->fetchSuite = [](OfxPropertySetHandle, const char*, int) -> const void* {
        return nullptr;
    };
    EXPECT_EQ(host.load(), kOfxStatErrMissingHostFeature);
}

}  // namespace
