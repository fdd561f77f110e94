/*
 * Tests qlinstall::SystemdUserEnvironment against a shell script that stands in for systemctl. The
 * script's path is passed to the constructor. Each test controls the script through the "shown"
 * and "fail" files and reads back the "calls" log. Together they check that get takes values only
 * from standard output, that set and unset pass the expected arguments, and that a failing call
 * raises InstallError.
 */
#include "installer/payload_fixture.hpp"
#include "qlinstall/install_error.hpp"
#include "qlinstall/user_environment.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// A systemctl stand-in that logs its arguments, warns on standard error, prints the file
// "shown" for show-environment and fails when the file "fail" exists.
class FakeSystemctl : public testing::Test {
protected:
    void SetUp() override {
        tool = dir / "systemctl";
        // "$2" is tested because "$1" is always "--user". The stderr line carries an
        // OFX_PLUGIN_PATH assignment that get must not pick up.
        qltest::writeText(tool,
                          "#!/bin/sh\n"
                          "here=$(dirname \"$0\")\n"
                          "printf '%s\\n' \"$*\" >> \"$here/calls\"\n"
                          "echo 'Warnung: OFX_PLUGIN_PATH=/from/stderr' >&2\n"
                          "[ -e \"$here/fail\" ] && exit 4\n"
                          "[ \"$2\" = show-environment ] && cat \"$here/shown\"\n"
                          "exit 0\n");
        // Without the execute bits the tool could not be run.
        fs::permissions(tool, fs::perms(0755));
    }
    std::string calls() { return qltest::readText(dir / "calls"); }

    qltest::TempDir dir;
    fs::path tool;
};

TEST_F(FakeSystemctl, GetReadsPlainAndDollarQuotedValuesFromStandardOutput) {
    qlinstall::SystemdUserEnvironment env(tool.string());
    const struct {
        const char* shown;
        std::optional<std::string> value;
    } cases[] = {
        {"HOME=/root\nOFX_PLUGIN_PATH=/a:/b\n", "/a:/b"},
        {"OFX_PLUGIN_PATH=$'/a b/\\'q\\'\\\\x'\n", "/a b/'q'\\x"},
        {"OFX_PLUGIN_PATH=$'/t\\tab\\x41\\101\\n'\n", "/t\tabAA\n"},
        {"OFX_PLUGIN_PATHX=/no\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        qltest::writeText(dir / "shown", c.shown);
        EXPECT_EQ(env.get("OFX_PLUGIN_PATH"), c.value) << c.shown;
    }
    EXPECT_NE(calls().find("--user show-environment"), std::string::npos);
}

TEST_F(FakeSystemctl, SetAndUnsetPassOneArgumentEach) {
    qlinstall::SystemdUserEnvironment env(tool.string());
    env.set("OFX_PLUGIN_PATH", "/a b:/c");
    env.unset("OFX_PLUGIN_PATH");
    EXPECT_EQ(calls(),
              "--user set-environment OFX_PLUGIN_PATH=/a b:/c\n"
              "--user unset-environment OFX_PLUGIN_PATH\n");
}

TEST_F(FakeSystemctl, AFailingSetRaisesTheStepMessageAndGetFindsNothing) {
    qlinstall::SystemdUserEnvironment env(tool.string());
    qltest::writeText(dir / "fail", "");
    qltest::writeText(dir / "shown", "OFX_PLUGIN_PATH=/a\n");
    // With the fail file present, get yields no value even though "shown" holds one.
    EXPECT_EQ(env.get("OFX_PLUGIN_PATH"), std::nullopt);
    try {
        env.set("OFX_PLUGIN_PATH", "/x");
        FAIL() << "no error";
    } catch (const qlinstall::InstallError& e) {
        EXPECT_EQ(e.message,
                  "Ein Systemschritt ist fehlgeschlagen (systemctl, Code 4). Die Installation "
                  "wird zurückgesetzt.");
    }
}

}  // namespace
