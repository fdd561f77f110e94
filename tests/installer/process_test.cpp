/*
 * Tests qlinstall::process, which runs a tool with an argument list. Called without the third
 * argument, a step that ends with a non-zero status throws an InstallError whose message names the
 * tool's base name and the status. Passing false returns the status and standard output, and
 * standard error is dropped. Arguments reach the tool unchanged, output that is not UTF-8 comes
 * back empty, and a tool that cannot be started throws a system error rather than an InstallError,
 * even when the step is optional.
 */
#include "installer/payload_fixture.hpp"
#include "qlinstall/install_error.hpp"
#include "qlinstall/system.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Process, RequiredStepWithNonZeroStatusRaisesTheStepMessage) {
    try {
        // Exit status 3 from /bin/sh must show up in the message as "sh, Code 3": the tool's base
        // name, not its full path.
        qlinstall::process("/bin/sh", {"-c", "echo out; exit 3"});
        FAIL() << "no error";
    } catch (const qlinstall::InstallError& e) {
        EXPECT_EQ(e.message,
                  "Ein Systemschritt ist fehlgeschlagen (sh, Code 3). Die Installation wird "
                  "zurückgesetzt.");
    }
}

TEST(Process, OptionalStepReturnsStatusAndStandardOutputOnly) {
    const qlinstall::ProcessResult r =
        qlinstall::process("/bin/sh", {"-c", "echo out; echo warning >&2; exit 3"}, false);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.output, "out\n");
}

TEST(Process, ArgumentsReachTheToolAsTheyAre) {
    const qlinstall::ProcessResult r =
        qlinstall::process("/bin/printf", {"%s|", "a b", "$HOME", ";x"}, true);
    EXPECT_EQ(r.output, "a b|$HOME|;x|");
}

TEST(Process, OutputThatIsNotUtf8IsEmpty) {
    // printf turns the octal escape into a single byte 0xFF, which is never valid UTF-8, so the
    // status stays 0 but the output is emptied.
    const qlinstall::ProcessResult r = qlinstall::process("/bin/printf", {"\\377"}, true);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
}

TEST(Process, ANonExecutableToolFailsToLaunchEvenWhenNotRequired) {
    qltest::TempDir dir;
    qltest::writeText(dir / "tool", "#!/bin/sh\n");
    // The script has a shebang but is not executable, so launching it fails before any status
    // exists; optional mode does not turn that into a returned status.
    EXPECT_THROW(qlinstall::process((dir / "tool").string(), {}, false), std::runtime_error);
    try {
        qlinstall::process((dir / "tool").string(), {}, false);
    } catch (const qlinstall::InstallError&) {
        ADD_FAILURE() << "a launch failure is the system's error";
    } catch (const std::exception&) {
    }
}

}  // namespace
