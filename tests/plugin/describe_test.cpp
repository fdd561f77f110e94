/*
 * Tests check what the plug-in declares to the host while it is described: its identity and flags,
 * the two clips, the page with its groups, the language choice, and each parameter row of the
 * `ql3d::params` table. `BundleDescription` starts the built bundle in a test host and takes the
 * context descriptor, and its `param()` looks up a declared parameter by name. `RowDescription`
 * runs once per table index and compares each row's kind, labels, hint, group and kind-specific
 * properties with what the host received. `EdgeDeclaration` instead starts the plug-in linked into
 * this program and calls `declareParam` on hand-made rows to probe rounding and range edges. Every
 * label is compared through `en()`, the English translation of the German source text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofx/image_effect_suite.h"
#include "plugin/declare_param.hpp"
#include "ql3d/params/table.hpp"
#include "qlui/catalog.hpp"
#include "qlui/translate.hpp"
#include "support/plugin_hosts.hpp"

namespace {

using ofxhost::ParamObject;
using ofxhost::PropertyStore;
using ql3d::params::Kind;
using ql3d::params::Spec;

// The tests run with English as the system language.
std::string en(const std::string& german) { return qlui::translate(german, "en"); }

class BundleDescription : public ::testing::Test {
  protected:
    // A fatal failure here skips the test body, so no test runs against a descriptor from a bundle
    // that failed to start.
    void SetUp() override {
        std::string message;
        ASSERT_TRUE(qltest::startBundle(host, &message)) << message;
        effect = host.contextDescriptor();
    }

    // Throws rather than returning a null reference, so a parameter that was never declared fails
    // the test with its name instead of crashing it.
    const ParamObject& param(const std::string& name) {
        const ParamObject* p = effect->param(name);
        if (p == nullptr) throw std::runtime_error("not declared: " + name);
        return *p;
    }

    ofxhost::Host host;
    ofxhost::EffectObject* effect = nullptr;
};

// The identifier and the version numbers are read from the `OfxPlugin` struct the bundle exports,
// not from the descriptor's properties.
TEST_F(BundleDescription, DeclaresTheGeneratorWithItsIdentityAndFlags) {
    const OfxPlugin* plugin = host.plugin();
    EXPECT_STREQ(plugin->pluginIdentifier, "de.quorlam.quorlam3d");
    EXPECT_EQ(plugin->pluginVersionMajor, 0u);
    EXPECT_EQ(plugin->pluginVersionMinor, 1u);

    const PropertyStore& p = host.descriptor()->props;
    for (const char* label : {kOfxPropLabel, kOfxPropShortLabel, kOfxPropLongLabel})
        EXPECT_EQ(p.string(label), en("Quorlam 3D"));
    EXPECT_EQ(p.string(kOfxImageEffectPluginPropGrouping), "Quorlam");
    EXPECT_EQ(p.string(kOfxPropPluginDescription),
              en("Kinoreife 3D-Stadtkarten: Gelände, Gebäude, Straßen, Wasser und Route."));
    EXPECT_EQ(p.stringList(kOfxImageEffectPropSupportedContexts),
              std::vector<std::string>{kOfxImageEffectContextGenerator});
    EXPECT_EQ(p.stringList(kOfxImageEffectPropSupportedPixelDepths),
              (std::vector<std::string>{kOfxBitDepthByte, kOfxBitDepthShort, kOfxBitDepthFloat}));
    // Each flag must be set explicitly by the plug-in (`setByPlugin`) and also hold the expected
    // value, so a host default that merely happens to match does not pass.
    const std::pair<const char*, int> flags[] = {
        {kOfxImageEffectPluginPropSingleInstance, 0},
        {kOfxImageEffectPluginPropHostFrameThreading, 0},
        {kOfxImageEffectPropSupportsMultiResolution, 1},
        {kOfxImageEffectPropSupportsTiles, 0},
        {kOfxImageEffectPropTemporalClipAccess, 0},
        {kOfxImageEffectPluginPropFieldRenderTwiceAlways, 0},
        {kOfxImageEffectPropSupportsMultipleClipPARs, 0}};
    for (const auto& [name, value] : flags) {
        EXPECT_TRUE(p.setByPlugin(name)) << name;
        EXPECT_EQ(p.integer(name), value) << name;
    }
    EXPECT_EQ(p.string(kOfxImageEffectPluginRenderThreadSafety),
              kOfxImageEffectRenderInstanceSafe);
}

// `Source` must accept the same components as `Output` but is optional (1), while `Output` is
// required (0).
TEST_F(BundleDescription, DeclaresAnOptionalSourceAndTheOutputClip) {
    const std::vector<std::string> both{kOfxImageComponentRGBA, kOfxImageComponentAlpha};
    const ofxhost::ClipObject* source = effect->clip("Source");
    const ofxhost::ClipObject* output = effect->clip("Output");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(source->props.stringList(kOfxImageEffectPropSupportedComponents), both);
    EXPECT_EQ(source->props.integer(kOfxImageClipPropOptional), 1);
    EXPECT_EQ(output->props.stringList(kOfxImageEffectPropSupportedComponents), both);
    EXPECT_EQ(output->props.integer(kOfxImageClipPropOptional), 0);
}

// The page lists its children in a fixed order: the quick group, the language choice, the all
// group, and then every table row in table order. The page itself gets no label from the plug-in.
TEST_F(BundleDescription, PageHoldsTheGroupsTheLanguageAndEveryRowInTableOrder) {
    const ParamObject& page = param("Quorlam 3D");
    EXPECT_EQ(page.type, kOfxParamTypePage);
    EXPECT_FALSE(page.props.setByPlugin(kOfxPropLabel));
    std::vector<std::string> expected{"quickGroup", "uiLanguage", "allGroup"};
    for (const Spec& spec : ql3d::params::specs()) expected.push_back(spec.name);
    EXPECT_EQ(page.props.stringList(kOfxParamPropPageChild), expected);

    const std::pair<const char*, const char*> groups[] = {{"quickGroup", "Schnellstart"},
                                                          {"allGroup", "Alle Regler"}};
    for (const auto& [name, label] : groups) {
        const ParamObject& group = param(name);
        EXPECT_EQ(group.type, kOfxParamTypeGroup);
        EXPECT_EQ(group.props.string(kOfxPropLongLabel), en(label));
        // Only the quick-start group is declared open; the group of all controls starts closed.
        EXPECT_EQ(group.props.integer(kOfxParamPropGroupOpen),
                  std::string(name) == "quickGroup" ? 1 : 0);
    }
    // The description is translated: the quality row's label is English.
    EXPECT_EQ(param("quality").props.string(kOfxPropLabel), "Quality");
}

// The options are "automatic" first, then the names in `qlui::languageNames` in their order. The
// default index 2 is the entry the trailing comment names English.
TEST_F(BundleDescription, LanguageChoiceOffersAutomaticAndTheFourteenLanguages) {
    const ParamObject& choice = param("uiLanguage");
    EXPECT_EQ(choice.type, kOfxParamTypeChoice);
    std::vector<std::string> options{en("Automatisch (Systemsprache)")};
    for (const char* name : qlui::languageNames) options.push_back(name);
    EXPECT_EQ(choice.props.stringList(kOfxParamPropChoiceOption), options);
    EXPECT_EQ(choice.props.integer(kOfxParamPropDefault), 2);  // English
    EXPECT_EQ(choice.props.string(kOfxPropLabel), en("Sprache"));
    EXPECT_EQ(choice.props.string(kOfxParamPropHint),
              en("Die Sprache wird nur auf diesem Gerät gespeichert."));
    EXPECT_EQ(choice.props.string(kOfxParamPropParent), "quickGroup");
    // All four flags are set explicitly to 0, so the choice never animates, triggers no render,
    // takes no undo step and is not stored in the project, which fits a hint saying it is kept on
    // this device only.
    for (const char* flag : {kOfxParamPropAnimates, kOfxParamPropEvaluateOnChange,
                             kOfxParamPropCanUndo, kOfxParamPropPersistant}) {
        EXPECT_TRUE(choice.props.setByPlugin(flag)) << flag;
        EXPECT_EQ(choice.props.integer(flag), 0) << flag;
    }
}

// Each row of the table against what the host received.
class RowDescription : public BundleDescription,
                       public ::testing::WithParamInterface<std::size_t> {};

// Maps a table kind to the OFX parameter type the plug-in must declare. `String`, `FilePath`,
// `Status` and any other value fall through to the string type.
const char* typeOf(Kind kind) {
    switch (kind) {
        case Kind::Double: return kOfxParamTypeDouble;
        case Kind::Int: return kOfxParamTypeInteger;
        case Kind::Bool: return kOfxParamTypeBoolean;
        case Kind::Choice: return kOfxParamTypeChoice;
        case Kind::RGBA: return kOfxParamTypeRGBA;
        case Kind::PushButton: return kOfxParamTypePushButton;
        default: return kOfxParamTypeString;
    }
}

// The test index is the row's position in `specs()`, and `SCOPED_TRACE` tags every failure with
// the row's name.
TEST_P(RowDescription, MatchesItsTableRow) {
    const Spec& spec = ql3d::params::specs()[GetParam()];
    SCOPED_TRACE(spec.name);
    const ParamObject& p = param(spec.name);
    const PropertyStore& props = p.props;
    EXPECT_EQ(p.type, typeOf(spec.kind));
    for (const char* label : {kOfxPropLabel, kOfxPropShortLabel, kOfxPropLongLabel})
        EXPECT_EQ(props.string(label), en(spec.label));
    // A hint that is null or empty counts as absent, and then the plug-in must not set the hint
    // property at all.
    const bool hasHint = spec.hint != nullptr && spec.hint[0] != '\0';
    EXPECT_EQ(props.setByPlugin(kOfxParamPropHint), hasHint);
    if (hasHint) {
        EXPECT_EQ(props.string(kOfxParamPropHint), en(spec.hint));
    }
    // Group 0 places the row under the quick-start group; any other group number places it under
    // the group of all controls.
    EXPECT_EQ(props.string(kOfxParamPropParent), spec.group == 0 ? "quickGroup" : "allGroup");

    const auto animates = [&] { return props.integer(kOfxParamPropAnimates); };
    // `static_cast` truncates toward zero, for example 2.9 becomes 2 and -0.5 becomes 0;
    // `EdgeDeclaration` checks the same rule directly.
    const auto truncated = [](double v) { return static_cast<int>(v); };
    switch (spec.kind) {
        case Kind::Double: {
            EXPECT_EQ(props.number(kOfxParamPropDefault), spec.defaultValue);
            EXPECT_EQ(props.number(kOfxParamPropMin), spec.minimum);
            EXPECT_EQ(props.number(kOfxParamPropMax), spec.maximum);
            EXPECT_EQ(props.number(kOfxParamPropDisplayMin), spec.displayMin);
            EXPECT_EQ(props.number(kOfxParamPropDisplayMax), spec.displayMax);
            // A display span wider than 20 gets steps of 1 with 1 digit, any narrower span steps
            // of 0.01 with 3 digits. A span of exactly 20 (0 to 20) counts as narrow.
            const bool wide = spec.displayMax - spec.displayMin > 20.0;
            EXPECT_EQ(props.number(kOfxParamPropIncrement), wide ? 1.0 : 0.01);
            EXPECT_EQ(props.integer(kOfxParamPropDigits), wide ? 1 : 3);
            EXPECT_EQ(animates(), spec.animates ? 1 : 0);
            break;
        }
        case Kind::Int:
            EXPECT_EQ(props.integer(kOfxParamPropDefault), truncated(spec.defaultValue));
            EXPECT_EQ(props.integer(kOfxParamPropMin), truncated(spec.minimum));
            EXPECT_EQ(props.integer(kOfxParamPropMax), truncated(spec.maximum));
            EXPECT_EQ(props.integer(kOfxParamPropDisplayMin), truncated(spec.displayMin));
            EXPECT_EQ(props.integer(kOfxParamPropDisplayMax), truncated(spec.displayMax));
            EXPECT_EQ(animates(), spec.animates ? 1 : 0);
            break;
        case Kind::Bool:
            // A boolean default is true only when the table value is strictly above 0.5.
            EXPECT_EQ(props.integer(kOfxParamPropDefault), spec.defaultValue > 0.5 ? 1 : 0);
            EXPECT_EQ(animates(), spec.animates ? 1 : 0);
            break;
        case Kind::Choice: {
            std::vector<std::string> options;
            for (const std::string& o : ql3d::params::choiceOptions(spec)) options.push_back(en(o));
            EXPECT_EQ(props.stringList(kOfxParamPropChoiceOption), options);
            // The `@easing` option list expands through `choiceOptions` to 32 entries, one for
            // each option the easing choice offers.
            if (std::string(spec.options) == "@easing") {
                EXPECT_EQ(options.size(), 32u);
            }
            EXPECT_EQ(props.integer(kOfxParamPropDefault), truncated(spec.defaultValue));
            EXPECT_EQ(animates(), spec.animates ? 1 : 0);
            break;
        }
        // RGBA defaults are compared component by component. The plug-in must leave the animates
        // property unset rather than setting it to a value.
        case Kind::RGBA: {
            const ql3d::Colour& c = spec.defaultColour;
            const double rgba[4] = {c.r, c.g, c.b, c.a};
            for (int i = 0; i < 4; ++i) EXPECT_EQ(props.number(kOfxParamPropDefault, i), rgba[i]);
            EXPECT_FALSE(props.setByPlugin(kOfxParamPropAnimates));
            break;
        }
        case Kind::String:
        case Kind::FilePath:
        case Kind::Status: {
            EXPECT_EQ(props.string(kOfxParamPropDefault),
                      spec.defaultText != nullptr ? spec.defaultText : "");
            // Each text kind has its own string mode: single line, file path, or multi line for
            // status rows.
            const char* mode = spec.kind == Kind::String     ? kOfxParamStringIsSingleLine
                               : spec.kind == Kind::FilePath ? kOfxParamStringIsFilePath
                                                             : kOfxParamStringIsMultiLine;
            EXPECT_EQ(props.string(kOfxParamPropStringMode), mode);
            EXPECT_EQ(animates(), 0);
            if (spec.kind == Kind::FilePath) {
                EXPECT_TRUE(props.setByPlugin(kOfxParamPropStringFilePathExists));
                EXPECT_EQ(props.integer(kOfxParamPropStringFilePathExists), 1);
            }
            // Status rows are explicitly set to 0 for evaluate-on-change, undo and persistence.
            // Plain text and file path rows leave all three unset, where the host default reads 1.
            const bool status = spec.kind == Kind::Status;
            for (const char* flag : {kOfxParamPropEvaluateOnChange, kOfxParamPropCanUndo,
                                     kOfxParamPropPersistant}) {
                EXPECT_EQ(props.setByPlugin(flag), status) << flag;
                EXPECT_EQ(props.integer(flag), status ? 0 : 1) << flag;
            }
            break;
        }
        // A push button gets no animates property from the plug-in.
        case Kind::PushButton: EXPECT_FALSE(props.setByPlugin(kOfxParamPropAnimates)); break;
    }
}

// The range runs over the live table size, so every row added to the table is checked without
// changes here.
INSTANTIATE_TEST_SUITE_P(AllRows, RowDescription,
                         ::testing::Range<std::size_t>(0, ql3d::params::specs().size()));

// Pins the row count, so a row added or removed by accident fails here even though the per-row
// suite adapts to it.
TEST(TableSize, HasEightyRows) { EXPECT_EQ(ql3d::params::specs().size(), 80u); }

// The rules of declaration on rows made for their edges.
class EdgeDeclaration : public ::testing::Test {
  protected:
    // Starts the linked plug-in and wraps the host's context descriptor in an
    // `OFX::ImageEffectDescriptor`, so `declareParam` can be called directly on hand-made rows.
    void SetUp() override {
        std::string message;
        ASSERT_TRUE(qltest::startLinked(host, &message)) << message;
        desc = std::make_unique<OFX::ImageEffectDescriptor>(host.contextDescriptor()->handle());
    }

    // Declaring must return a parameter, and the properties are then read back from the host's
    // side, not from the plug-in.
    const PropertyStore& declare(Spec spec) {
        EXPECT_NE(declareParam(*desc, spec), nullptr);
        return host.contextDescriptor()->param(spec.name)->props;
    }

    // Builds a row with the given name, kind, default value and display span; every other field is
    // fixed and its hint, options and default text are null or empty.
    static Spec row(const char* name, Kind kind, double value, double displayMin = 0.0,
                    double displayMax = 1.0) {
        return Spec{name, "Edge", kind, 1, value, 0.0, 1.0, displayMin, displayMax, nullptr,
                    {}, nullptr, true, nullptr};
    }

    ofxhost::Host host;
    std::unique_ptr<OFX::ImageEffectDescriptor> desc;
};

// A span of exactly 20 stays in hundredths with 3 digits, while 20.5 switches to whole steps with
// 1 digit.
TEST_F(EdgeDeclaration, DisplaySpanOfExactlyTwentyStepsInHundredths) {
    const PropertyStore& narrow = declare(row("spanTwenty", Kind::Double, 0.0, 0.0, 20.0));
    EXPECT_EQ(narrow.number(kOfxParamPropIncrement), 0.01);
    EXPECT_EQ(narrow.integer(kOfxParamPropDigits), 3);
    const PropertyStore& wide = declare(row("spanWide", Kind::Double, 0.0, 0.0, 20.5));
    EXPECT_EQ(wide.number(kOfxParamPropIncrement), 1.0);
    EXPECT_EQ(wide.integer(kOfxParamPropDigits), 1);
}

// Truncation goes toward zero: 2.9 gives 2 and -0.5 gives 0, not -1. A value of 1e300 is clamped
// to the largest int.
TEST_F(EdgeDeclaration, IntegerDefaultsTruncateTowardZero) {
    EXPECT_EQ(declare(row("intUp", Kind::Int, 2.9)).integer(kOfxParamPropDefault), 2);
    EXPECT_EQ(declare(row("intDown", Kind::Int, -0.5)).integer(kOfxParamPropDefault), 0);
    // Beyond the int range the default saturates instead of overflowing.
    EXPECT_EQ(declare(row("intHuge", Kind::Int, 1e300)).integer(kOfxParamPropDefault),
              2147483647);
}

// The comparison is strict: a default of 0.5 gives false, and 0.51 gives true.
TEST_F(EdgeDeclaration, BooleanDefaultOfAHalfIsFalse) {
    EXPECT_EQ(declare(row("boolHalf", Kind::Bool, 0.5)).integer(kOfxParamPropDefault), 0);
    EXPECT_EQ(declare(row("boolMore", Kind::Bool, 0.51)).integer(kOfxParamPropDefault), 1);
}

// A kind outside the enum's cases makes `declareParam` return null, and no parameter of that name
// reaches the host.
TEST_F(EdgeDeclaration, UnknownKindDeclaresNothing) {
    EXPECT_EQ(declareParam(*desc, row("unknownKind", static_cast<Kind>(9), 0.0)), nullptr);
    EXPECT_EQ(host.contextDescriptor()->param("unknownKind"), nullptr);
}

}  // namespace
