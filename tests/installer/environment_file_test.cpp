/*
 * Checks that environment file text written for a search path reads back to the same value, both
 * through systemd's own environment generator and through the installer's own parser. It also
 * checks that values the file cannot hold are refused with an InstallError.
 */
#include "installer/generator_output.hpp"
#include "qlinstall/environment_file.hpp"
#include "qlinstall/install_error.hpp"
#include "qltest/temp_dir.hpp"

#include "proc/run.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class GeneratorRoundTrip : public testing::TestWithParam<const char*> {};

// systemd's own generator reads the file back to the exact value.
TEST_P(GeneratorRoundTrip, ReadsTheValueBack) {
    // The generator must exist at its fixed path; without it each case fails here.
    ASSERT_TRUE(fs::exists(qltest::kEnvironmentGenerator));
    qltest::TempDir home;
    const std::string value = GetParam();
    proc::Captured captured;
    std::string error;
    ASSERT_TRUE(qltest::runGenerator(home.path(), qlinstall::environmentFileText(value), &captured,
                                     &error))
        << error;
    EXPECT_TRUE(captured.status.success());
    EXPECT_EQ(qltest::generatedValue(captured.standardOutput), value) << captured.standardOutput;
}

// Values with spaces, a colon, quotes, backslashes, dollar signs, backticks and non-ASCII letters,
// all of which the file's quoting must carry through.
INSTANTIATE_TEST_SUITE_P(EnvironmentFile, GeneratorRoundTrip,
                         testing::Values("/home/u/.local/share/OFX/Plugins",
                                         "/a b/OFX:/c", "/q\"uote", "/back\\slash",
                                         "/dollar$HOME/x${Y}", "/tick`id`", "/Ärger/ä"));

TEST(EnvironmentFile, OwnFormatReadsBack) {
    for (const char* value : {"/a b:/c", "/q\"\\`$x$$", ""}) {
        EXPECT_EQ(qlinstall::searchPathFromEnvironmentFile(qlinstall::environmentFileText(value)),
                  value);
    }
    // Text with no OFX_PLUGIN_PATH line, or with an unclosed quote, gives no value.
    EXPECT_EQ(qlinstall::searchPathFromEnvironmentFile("# nothing\nOTHER=\"x\"\n"),
              std::nullopt);
    EXPECT_EQ(qlinstall::searchPathFromEnvironmentFile("OFX_PLUGIN_PATH=\"unclosed\n"),
              std::nullopt);
}

TEST(EnvironmentFile, ValuesThatCannotBeStoredAreRefused) {
    for (const std::string& value : {std::string("/a\nb"), std::string("/a\tb"),
                                    std::string("/a\x7f"), std::string("/a\xff"),
                                    std::string("/a\xc3"), std::string("/a\xed\xa0\x80")}) {
        try {
            qlinstall::environmentFileText(value);
            // Reaching this line means the value was accepted; an exception other than
            // InstallError is not caught here.
            ADD_FAILURE() << "accepted";
        } catch (const qlinstall::InstallError& e) {
            EXPECT_EQ(e.message,
                      "Der Suchpfad enthält Zeichen, die nicht gespeichert werden können.");
        }
    }
}

}  // namespace
