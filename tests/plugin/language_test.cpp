// The language choice, each case in a fresh host process started with its own environment:
// the interface language is fixed once per process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qlui/translate.hpp"
#include "qltest/temp_dir.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Result of one child run: exitCode stays -1 when the spawn fails or the child ends by a signal,
// and out holds everything the child wrote to standard output.
struct HostRun {
    int exitCode = -1;
    std::string out;
};

// Each test gets a new fixture object and so its own temporary folder; the child's HOME and XDG
// folders all point into it, so no run reads or writes the real user folders.
class LanguageChoice : public ::testing::Test {
  protected:
    // Runs the host program with HOME (unless withoutHome), the XDG folders in the temporary
    // folder, LANGUAGE=fr and nothing else from this process's environment.
    HostRun host(std::vector<std::string> args, bool withoutHome = false) {
        const fs::path root = dir.path();
        // LANGUAGE=fr is the language in use that the tests expect in labels, in errors and in the
        // stored preference; OFX_PLUGIN_PATH points the host program at the built bundle.
        std::vector<std::string> env{"LANGUAGE=fr", "OFX_PLUGIN_PATH=" QL_BUNDLE_PARENT,
                                     "XDG_STATE_HOME=" + (root / "state").string(),
                                     "XDG_CACHE_HOME=" + (root / "cache").string()};
        // Without HOME the child also gets no XDG_DATA_HOME, so it has no folder for the
        // preference file; the error test depends on both being absent.
        if (!withoutHome) {
            env.push_back("HOME=" + root.string());
            env.push_back("XDG_DATA_HOME=" + (root / "data").string());
        }
        // Sanitizer settings are the only variables taken from this process, and only when they
        // are set.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = getenv(name)) env.push_back(std::string(name) + "=" + value);
        // The program path becomes argv[0] and is also the path posix_spawn runs, with no PATH
        // search.
        args.insert(args.begin(), QL_HOST_PROGRAM);

        // These pointers point into args and env, which stay alive and unchanged until posix_spawn
        // has returned.
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string outPath = (root / "out.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output (descriptor 1) goes to out.txt, truncated on each run, so out holds only
        // this run's lines.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        HostRun run;
        // A failed spawn returns exitCode -1 and an empty out, which fails the callers' ASSERT_EQ
        // on 0.
        if (spawned != 0) return run;
        int status = 0;
        // waitpid is retried when a signal interrupts it, so the status read is that of the
        // finished child.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The file is read only after the child has exited, so its output is complete.
        std::ifstream file(outPath);
        std::stringstream text;
        text << file.rdbuf();
        run.out = text.str();
        return run;
    }

    // Reads the stored preference under XDG_DATA_HOME; a missing file gives an empty string.
    std::string preference() {
        std::ifstream file(dir.path() / "data" / "Quorlam" / "Preferences" / "3d-language.txt");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    qltest::TempDir dir{"ql-language"};
};

TEST_F(LanguageChoice, DefaultsToTheLanguageInUseWithItsLabel) {
    const HostRun run = host({"describe"});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // The French label shows that the language in use came from LANGUAGE.
    EXPECT_NE(run.out.find("param uiLanguage OfxParamTypeChoice label=Langue default=5\n"),
              std::string::npos)
        << run.out;
}

TEST_F(LanguageChoice, ChoosingSpanishSavesItAndAnswersInSpanish) {
    // Choice 4 with no reason argument is a user change; the expected answer and preference show
    // that it selects Spanish.
    const HostRun run = host({"language", "4"});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out,
              "message OfxMessageMessage ql_ui_language Idioma guardado localmente. Reinicia "
              "DaVinci Resolve para actualizar todos los textos.\n");
    EXPECT_EQ(preference(), "es\n");
}

TEST_F(LanguageChoice, WithoutAHomeFolderTheErrorComesInTheLanguageInUse) {
    // The message is compared with the French translation of its German source text, the form
    // shown in the language in use.
    const HostRun run = host({"language", "4"}, true);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out, "message OfxMessageError ql_ui_language " +
                           qlui::translate("Die Sprache konnte nicht lokal gespeichert werden.",
                                           "fr") +
                           "\n");
}

TEST_F(LanguageChoice, ChangesForOtherReasonsSaveNothing) {
    // Both runs share this test's folder, so the second run also sees the preference the first
    // instance stored.
    for (const char* reason : {"plugin", "time"}) {
        const HostRun run = host({"language", "4", reason});
        ASSERT_EQ(run.exitCode, 0) << run.out;
        EXPECT_EQ(run.out, "") << reason;
        // Creating the instance stored the language in use; the change stored nothing.
        EXPECT_EQ(preference(), "fr\n") << reason;
    }
}

}  // namespace
