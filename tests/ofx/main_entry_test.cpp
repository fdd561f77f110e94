// The dispatcher of the OpenFX layer, with a factory of this test program as the plug-in.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "host.hpp"
#include "ofx/plugin_factory.hpp"

namespace {

enum class Throw { Nothing, BadAlloc, Runtime, Other };

class ThrowingFactory : public OFX::PluginFactoryHelper<ThrowingFactory> {
  public:
    ThrowingFactory() : OFX::PluginFactoryHelper<ThrowingFactory>("test.throwing", 2, 3) {}

    Throw mode = Throw::Nothing;

    void load() override { raise(); }
    void describe(OFX::ImageEffectDescriptor& desc) override {
        raise();
        desc.setLabels("T", "T", "T");
    }
    void describeInContext(OFX::ImageEffectDescriptor&, OFX::ContextEnum) override { raise(); }
    OFX::ImageEffect* createInstance(OfxImageEffectHandle, OFX::ContextEnum) override {
        return nullptr;  // a plug-in that refuses every instance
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

TEST_F(MainEntry, LoadWithoutTheRequiredSuitesIsRefused) {
    host.ofxHost()->fetchSuite = [](OfxPropertySetHandle, const char*, int) -> const void* {
        return nullptr;
    };
    EXPECT_EQ(host.load(), kOfxStatErrMissingHostFeature);
}

}  // namespace
