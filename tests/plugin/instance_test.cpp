/*
 * Tests drive a plug-in instance in two ways. `LinkedInstance` uses the plug-in linked into this
 * program, so after `create()` a test reaches the `Quorlam3DPlugin` object itself: its parameter
 * handles, status texts, `setNumber`/`setText`, and reads through `ParamSource`. `BundleInstance`
 * loads the built bundle and talks to it only through OFX actions and handles, as a host does.
 * Each linked test must call `create()` before it uses `plugin` or `effect`, and a test that edits
 * the context descriptor does so before `create()`. Parameterised suites cover `setNumber` per
 * kind, the joining of status texts, camera easing, and transparent renders over six pixel
 * layouts.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>
#include <string>

#include "ofx/image_effect_suite.h"
#include "plugin/resources_dir.hpp"
#include "plugin/ui_text.hpp"
#include "ql3d/params/table.hpp"
#include "qlui/translate.hpp"
#include "support/plugin_hosts.hpp"

namespace {

using ofxhost::EffectObject;

// An instance of the plug-in linked into this program, reachable through its own functions.
class LinkedInstance : public ::testing::Test {
  protected:
    // Only the host is started here, so a test can still change the context descriptor before it
    // calls `create()`.
    void SetUp() override {
        std::string message;
        ASSERT_TRUE(qltest::startLinked(host, &message)) << message;
    }

    void create() {
        // The status starts as failed, so a creation that never writes it also fails the
        // assertion.
        OfxStatus status = kOfxStatFailed;
        effect = host.createInstance(&status);
        ASSERT_EQ(status, kOfxStatOK);
        // `instanceOf` recovers the plug-in object behind the host's effect, which is only
        // possible because the plug-in is linked in.
        plugin = qltest::instanceOf(*effect);
        ASSERT_NE(plugin, nullptr);
    }

    // Reads every component of the parameter's value at time 0.
    std::vector<double> value(const char* name) { return effect->param(name)->valueAt(0.0); }

    ofxhost::Host host;
    EffectObject* effect = nullptr;
    Quorlam3DPlugin* plugin = nullptr;
};

// Each table row has exactly one handle, whose `spec` points at the table's own row (address
// equality) and whose host parameter exists.
TEST_F(LinkedInstance, HoldsOneHandlePerTableRowAndTheOutputClip) {
    create();
    EXPECT_NE(plugin->outputClip, nullptr);
    EXPECT_EQ(plugin->params.size(), ql3d::params::specs().size());
    for (const ql3d::params::Spec& spec : ql3d::params::specs()) {
        const auto& handle = plugin->params.at(spec.name);
        EXPECT_EQ(handle.spec, &spec);
        EXPECT_NE(handle.param, nullptr) << spec.name;
    }
    // The new node loads its package at once: here the example, which the test program's
    // resources folder does not hold. Started from its own folder ("./plugin_tests"), the
    // program has no resources folder at all.
    const std::string resources = resourcesDir();
    // Which status the new node shows depends on where the program runs. With no resources folder,
    // it reports that the example map is missing. Otherwise it reports that the package cannot be
    // loaded, with the same prefix in English and through `uiText`, and names the path below
    // `maps3d/hamburg`.
    if (resources.empty()) {
        EXPECT_EQ(plugin->packageStatus, uiText("Beispielkarte im Bundle nicht gefunden."));
    } else {
        EXPECT_EQ(plugin->packageStatus.rfind(qlui::translate("Paket nicht ladbar: ", "en"), 0), 0u)
            << plugin->packageStatus;
        EXPECT_EQ(plugin->packageStatus.rfind(uiText("Paket nicht ladbar: "), 0), 0u);
        EXPECT_NE(plugin->packageStatus.find(resources + "/maps3d/hamburg"), std::string::npos);
    }
    // The log is written in German whatever the interface language.
    EXPECT_NE(qltest::logText().find("Instanz angelegt"), std::string::npos);
}

TEST_F(LinkedInstance, AParameterMissingFromAnOldNodeReadsAsItsDefault) {
    // An older node: the host has no "camZoom".
    auto& params = host.contextDescriptor()->params.params;
    // The parameter is removed from the descriptor before `create()`, so the new instance is built
    // as if from an old node.
    std::erase_if(params, [](const auto& p) { return p->name == "camZoom"; });
    create();
    EXPECT_EQ(plugin->params.at("camZoom").param, nullptr);
    const std::string log = qltest::logText();
    EXPECT_NE(log.find("Parameter 'camZoom' fehlt. Sehr wahrscheinlich ein Node aus einer "
                       "älteren Version — bitte ein frisches Node anlegen."),
              std::string::npos);
    // A missing parameter reads as its table default, 1.2 for `camZoom`. Setting it neither
    // crashes nor logs "nicht setzbar".
    Quorlam3DPlugin::ParamSource source(plugin, 0.0);
    EXPECT_EQ(source.number(*ql3d::params::find("camZoom")), 1.2);
    plugin->setNumber("camZoom", 3.0, false);  // nothing to set, no word
    EXPECT_EQ(qltest::logText().find("nicht setzbar"), std::string::npos);
}

// An empty `expected` means the parameter must not exist; the test then only checks that setting
// it does nothing.
struct SetCase {
    const char* name;
    double value;
    std::vector<double> expected;
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name << " = " << c.value; }

class SetNumber : public LinkedInstance, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetNumber, ClampsRoundsOrSwitchesByKind) {
    create();
    const SetCase& c = GetParam();
    plugin->setNumber(c.name, c.value, false);
    if (c.expected.empty()) {
        EXPECT_EQ(effect->param(c.name), nullptr);  // nothing to set, and no crash
        return;
    }
    const std::vector<double> got = value(c.name);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // NaN never compares equal to itself, so a NaN expectation is checked with `isnan`.
        if (std::isnan(c.expected[i])) {
            EXPECT_TRUE(std::isnan(got[i]));
        } else {
            EXPECT_EQ(got[i], c.expected[i]);
        }
    }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// `camZoom` is clamped to its range of -4 to 8 but lets NaN through. `sunDay` rounds halves away
// from zero and ignores NaN, keeping 15. `routeColour` takes no number and keeps its default,
// written as float literals because the colour's components are compared after widening from
// float.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SetNumber,
    ::testing::Values(SetCase{"camZoom", 12.0, {8.0}},     // Double -4..8: above the range
                      SetCase{"camZoom", -9.0, {-4.0}},    // below
                      SetCase{"camZoom", 2.5, {2.5}},      // within
                      SetCase{"camZoom", kNaN, {kNaN}},    // NaN passes unchanged
                      SetCase{"sunDay", 2.5, {3.0}},       // Int: halves away from zero
                      SetCase{"sunDay", -2.5, {-3.0}},     //
                      SetCase{"sunDay", kNaN, {15.0}},     // a NaN sets no integer
                      SetCase{"look", 1.5, {2.0}},         // Choice rounds like Int
                      SetCase{"motionBlur", 0.5, {0.0}},   // Bool: only above a half
                      SetCase{"motionBlur", 0.51, {1.0}},  //
                      SetCase{"routeColour", 0.3, {0.1f, 0.49f, 0.96f, 1.0f}},  // no number
                      SetCase{"noSuchParameter", 1.0, {}}));

// Two key frames make `camZoom` animated. With `keepAnimated` true, the keys and the value at time
// 0 stay as they were and nothing is logged.
TEST_F(LinkedInstance, KeepAnimatedLeavesKeyFramesAndSaysNothing) {
    create();
    ofxhost::ParamObject* zoom = effect->param("camZoom");
    zoom->keys = {{0.0, {1.0}}, {10.0, {2.0}}};
    zoom->updateAnimating();
    plugin->setNumber("camZoom", 5.0, true);
    EXPECT_EQ(zoom->keys.size(), 2u);
    EXPECT_EQ(zoom->valueAt(0.0), std::vector<double>{1.0});
    EXPECT_EQ(qltest::logText().find("nicht setzbar"), std::string::npos);
    // Without keepAnimated the host sets a key where it stands.
    plugin->setNumber("camZoom", 5.0, false);
    EXPECT_EQ(zoom->valueAt(0.0), std::vector<double>{5.0});
}

// The message count is taken before the edit, so any message the edit triggers would show up as
// growth.
TEST_F(LinkedInstance, OwnEditsReachThePluginAtOnce) {
    create();
    const std::size_t before = host.messages.size();
    // Changing "uiLanguage" from code is no user choice: nothing is saved or said.
    plugin->setNumber("routeProgress", 0.5, false);
    EXPECT_EQ(value("routeProgress"), std::vector<double>{0.5});
    EXPECT_EQ(host.messages.size(), before);
}

// `text()` returns an empty string both for an unknown name and for a parameter that is not a
// text, like the choice `look`.
TEST_F(LinkedInstance, TextsAreSetAndReadByName) {
    create();
    plugin->setText("routeStations", "Rathaus, Hafen");
    EXPECT_EQ(effect->param("routeStations")->text, "Rathaus, Hafen");
    EXPECT_EQ(plugin->text("routeStations"), "Rathaus, Hafen");
    EXPECT_EQ(plugin->text("noSuchParameter"), "");
    EXPECT_EQ(plugin->text("look"), "");  // not a text parameter
}

struct StatusCase {
    const char* import;
    const char* package;
    const char* route;
    const char* expected;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << "\"" << c.import << "|" << c.package << "|" << c.route << "\""; }

class Status : public LinkedInstance, public ::testing::WithParamInterface<StatusCase> {};

// `status()` joins the three texts, and `publishInfo` must write that same string into the `info`
// parameter.
TEST_P(Status, JoinsTheNonEmptyTextsInOrder) {
    create();
    const StatusCase& c = GetParam();
    plugin->setImportStatus(c.import);
    plugin->packageStatus = c.package;
    plugin->routeStatus = c.route;
    EXPECT_EQ(plugin->status(), c.expected);
    plugin->publishInfo();
    EXPECT_EQ(effect->param("info")->text, c.expected);
}

// An import text always ends in a newline, a route text always starts with one, and a package text
// stands bare. So "R" alone gives "\nR", "I" alone gives "I\n", and all three give "I\nP\nR".
INSTANTIATE_TEST_SUITE_P(Texts, Status,
                         ::testing::Values(StatusCase{"", "", "", ""},
                                           StatusCase{"", "", "R", "\nR"},
                                           StatusCase{"", "P", "", "P"},
                                           StatusCase{"I", "", "", "I\n"},
                                           StatusCase{"I", "P", "R", "I\nP\nR"}));

// Colours are read from the host at the source's time and narrowed to float, so a component of
// 1e300 becomes infinity. A row of another kind yields that row's default colour.
TEST_F(LinkedInstance, ColoursAreReadAtTheTimeAndNarrowed) {
    create();
    effect->param("routeColour")->value = {0.25, 0.5, 1e300, 1.0};
    Quorlam3DPlugin::ParamSource source(plugin, 0.0);
    const ql3d::Colour c = source.colour(*ql3d::params::find("routeColour"));
    EXPECT_EQ(c.r, 0.25f);
    EXPECT_EQ(c.g, 0.5f);
    EXPECT_TRUE(std::isinf(c.b));
    // Another kind gives the row's default colour.
    const ql3d::params::Spec* look = ql3d::params::find("look");
    EXPECT_EQ(source.colour(*look).a, look->defaultColour.a);
}

struct EasingCase {
    int easing;
    double time;
    double expected;
};

void PrintTo(const EasingCase& c, std::ostream* os) { *os << "easing " << c.easing << " at " << c.time; }

class CameraEasing : public LinkedInstance, public ::testing::WithParamInterface<EasingCase> {};

// The keys hold 1.0 at time 10 and 3.0 at time 20. The linear easing 0 gives the host's value at
// 12.5: 1 + 2 × 0.25 = 1.5. Easing 7 gives 1.25 at that quarter, the midpoint 2.0 at time 15, and
// holds 3.0 at and after the last key.
TEST_P(CameraEasing, ReplacesTheHostCurveBetweenKeyFrames) {
    create();
    const EasingCase& c = GetParam();
    effect->param("camEasing")->value = {double(c.easing)};
    ofxhost::ParamObject* zoom = effect->param("camZoom");
    zoom->keys = {{10.0, {1.0}}, {20.0, {3.0}}};
    zoom->updateAnimating();
    Quorlam3DPlugin::ParamSource source(plugin, c.time);
    EXPECT_DOUBLE_EQ(source.number(*ql3d::params::find("camZoom")), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraEasing,
                         ::testing::Values(EasingCase{0, 12.5, 1.5},  // linear: the host's
                                           EasingCase{7, 12.5, 1.25}, EasingCase{7, 15.0, 2.0},
                                           EasingCase{7, 20.0, 3.0},
                                           EasingCase{7, 25.0, 3.0}));

// With a single key frame there is no span to ease across, so easing 7 leaves the host's value of
// 2.0 unchanged.
TEST_F(LinkedInstance, OneKeyFrameKeepsTheHostValue) {
    create();
    effect->param("camEasing")->value = {7.0};
    ofxhost::ParamObject* zoom = effect->param("camZoom");
    zoom->keys = {{10.0, {2.0}}};
    zoom->updateAnimating();
    Quorlam3DPlugin::ParamSource source(plugin, 12.0);
    EXPECT_EQ(source.number(*ql3d::params::find("camZoom")), 2.0);
}

// The built bundle, driven through handles as hosts drive it.
class BundleInstance : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string message;
        ASSERT_TRUE(qltest::startBundle(host, &message)) << message;
    }
    ofxhost::Host host;
};

// A render or describe with a null handle, a handle used again after its instance was destroyed, a
// handle with no instance data, and a pointer the host never gave out must each fail rather than
// crash. Destroying twice fails the second time.
TEST_F(BundleInstance, ActionsOnANullOrUnknownInstanceFail) {
    ofxhost::PropertyStore args;
    args.doubles(kOfxPropTime, {0.0});
    args.ints(kOfxImageEffectPropRenderWindow, {0, 0, 8, 4});
    args.doubles(kOfxImageEffectPropRenderScale, {1.0, 1.0});
    EXPECT_EQ(host.action(kOfxImageEffectActionRender, nullptr, &args), kOfxStatFailed);
    EXPECT_EQ(host.action(kOfxActionDescribe, nullptr), kOfxStatFailed);

    // A stale handle: the instance was destroyed, the host passes its handle again.
    EffectObject* effect = host.createInstance();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(host.destroyInstance(*effect), kOfxStatOK);
    EXPECT_EQ(host.action(kOfxImageEffectActionRender, effect->handle(), &args), kOfxStatFailed);
    EXPECT_EQ(host.destroyInstance(*effect), kOfxStatFailed);
    // A handle whose instance the plug-in never made (as after a failed creation).
    ofxhost::EffectObject never;
    never.instance = true;
    never.props.pointer(kOfxPropInstanceData, nullptr);
    EXPECT_EQ(host.action(kOfxImageEffectActionRender, never.handle(), &args), kOfxStatFailed);
    // A handle the host never gave out.
    EXPECT_EQ(host.action(kOfxImageEffectActionRender, &args, &args), kOfxStatFailed);
}

// An action the plug-in does not handle, known or unknown, replies with the default status, so the
// host falls back to its own behaviour.
TEST_F(BundleInstance, UnhandledActionsReplyDefault) {
    EffectObject* effect = host.createInstance();
    ASSERT_NE(effect, nullptr);
    ofxhost::PropertyStore in, out;
    in.doubles(kOfxPropTime, {0.0});
    in.doubles(kOfxImageEffectPropRenderScale, {1.0, 1.0});
    EXPECT_EQ(host.action(kOfxImageEffectActionGetRegionOfDefinition, effect->handle(), &in, &out),
              kOfxStatReplyDefault);
    EXPECT_EQ(host.action("OfxActionNoSuchThing", effect->handle(), &in, &out),
              kOfxStatReplyDefault);
    EXPECT_EQ(host.destroyInstance(*effect), kOfxStatOK);
}

struct LayoutCase {
    const char* depth;
    const char* components;
    bool negativeRowBytes;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.depth << " " << c.components << (c.negativeRowBytes ? " bottom up" : ""); }

class TransparentFrame : public BundleInstance,
                         public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(TransparentFrame, ClearsTheWindowAndNothingElse) {
    const LayoutCase& c = GetParam();
    // The image bounds run from 3 to 16 in x and from -2 to 5 in y. The render window reaches past
    // the image on the right and at the bottom, so only x from 5 and y below 3 lie inside it;
    // every other byte must keep `kUntouchedByte`. The guard and padding bytes and the release of
    // the image are checked too.
    host.outputLayout = {c.depth, c.components, {3, -2, 16, 5}, 12, c.negativeRowBytes};
    EffectObject* effect = host.createInstance();
    ASSERT_NE(effect, nullptr);
    // A render window that reaches beyond the image on two sides.
    ASSERT_EQ(host.render(*effect, 7.0, {5, -9, 40, 3}), kOfxStatOK);
    ASSERT_EQ(host.images.size(), 1u);
    const ofxhost::HostImage& image = *host.images.front();
    EXPECT_TRUE(image.released);
    EXPECT_TRUE(image.guardsAndPaddingIntact());
    for (int y = -2; y < 5; ++y) {
        for (int x = 3; x < 16; ++x) {
            const bool inWindow = x >= 5 && y < 3;
            const unsigned char* p = image.pixel(x, y);
            for (std::size_t b = 0; b < image.pixelBytes(); ++b) {
                ASSERT_EQ(p[b], inWindow ? 0 : ofxhost::HostImage::kUntouchedByte)
                    << "x=" << x << " y=" << y;
            }
        }
    }
    // The built bundle carries no map, so the render logs that there is no package and still
    // returns a cleared, transparent window.
    EXPECT_NE(qltest::logText().find("render t=7.000: kein Paket ("), std::string::npos);
    EXPECT_EQ(host.destroyInstance(*effect), kOfxStatOK);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TransparentFrame,
    ::testing::Values(LayoutCase{kOfxBitDepthByte, kOfxImageComponentRGBA, false},
                      LayoutCase{kOfxBitDepthShort, kOfxImageComponentRGBA, true},
                      LayoutCase{kOfxBitDepthFloat, kOfxImageComponentRGBA, false},
                      LayoutCase{kOfxBitDepthByte, kOfxImageComponentAlpha, true},
                      LayoutCase{kOfxBitDepthShort, kOfxImageComponentAlpha, false},
                      LayoutCase{kOfxBitDepthFloat, kOfxImageComponentAlpha, true}));

// Bounds from 4 to 4 in x give a width of 0 and a height of 5. The render logs "0x5" as an empty
// image, touches nothing and still reports success.
TEST_F(BundleInstance, AnEmptyImageIsLeftAloneWithAWarning) {
    host.outputLayout.bounds = {4, 4, 4, 9};
    EffectObject* effect = host.createInstance();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(host.render(*effect, 0.0, {0, 0, 10, 10}), kOfxStatOK);
    EXPECT_NE(qltest::logText().find("render: leeres Bild (0x5)"), std::string::npos);
    EXPECT_EQ(host.destroyInstance(*effect), kOfxStatOK);
}

}  // namespace
