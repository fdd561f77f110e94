/*
 * Loads the bundle into the test host and checks the log lines for version, host, resources folder
 * and unload, that the resources hold five label fonts, and that a host without host properties
 * gets no host line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/plugin_hosts.hpp"

namespace {

TEST(BundleLoad, LogsTheHostAndTheResourcesFolder) {
    {
        // The host lives in this block, so unload and destruction come before the log is read,
        // which must then hold the unload line.
        ofxhost::Host host;
        std::string message;
        ASSERT_TRUE(qltest::startBundle(host, &message)) << message;
        EXPECT_EQ(host.unload(), kOfxStatOK);
    }
    const std::string log = qltest::logText();
    EXPECT_NE(log.find("3D 0.1.1 (Vorschau)"), std::string::npos);
    EXPECT_NE(log.find("Host: de.quorlam.testhost Version 1.0 OFX-API 1.4 tiles=0 multiRes=1\n"),
              std::string::npos);
    EXPECT_NE(log.find("Ressourcen: " QL_BUNDLE_PARENT
                       "/Quorlam3D.ofx.bundle/Contents/Resources\n"),
              std::string::npos);
    EXPECT_NE(log.find("Quorlam 3D entladen\n"), std::string::npos);
}

TEST(BundleLoad, ResourcesHoldTheFiveLabelFonts) {
    const std::filesystem::path fonts =
        QL_BUNDLE_PARENT "/Quorlam3D.ofx.bundle/Contents/Resources/fonts";
    for (const char* name : {"Inter", "SourceSerif4", "SpaceGrotesk", "ArchivoNarrow",
                             "JetBrainsMono"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(fonts / (std::string(name) + ".ttf")))
            << name;
    }
}

TEST(BundleLoad, AHostWithoutDescriptionGetsNoHostLine) {
    ofxhost::Host host;
    // Without host properties the bundle still starts and logs its resources; only the host line
    // is left out.
    host.withoutHostProperties = true;
    std::string message;
    ASSERT_TRUE(qltest::startBundle(host, &message)) << message;
    const std::string log = qltest::logText();
    EXPECT_NE(log.find("Ressourcen: "), std::string::npos);
    EXPECT_EQ(log.find("Host: "), std::string::npos);
}

}  // namespace
