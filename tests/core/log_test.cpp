/*
 * Checks the ql logging functions against a real file in a temporary state folder. The log path
 * comes from XDG_STATE_HOME, HOME or the password database. logOpen writes a banner once per
 * opening, and logWrite opens the file on demand and appends one line per call. logClose lets the
 * next use compute the path and name again. The tests cover the line format, permissions, refusal
 * of links and FIFOs, quiet failure with retry, and whole lines under concurrent threads and
 * processes.
 */
#include "ql/log.hpp"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qltest/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// Matches "YYYY-MM-DD HH:MM:SS.mmm" as a regex fragment, so expected lines are built as regexes
// too.
const std::string kStamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Returns 0 when stat fails, which no expected permission equals; 07777 keeps the permission,
// setuid, setgid and sticky bits and drops the file type.
unsigned permissions(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Levels are padded to five characters, so INFO is followed by a space inside the brackets; the
// thread id follows a "t".
std::string linePrefix(pid_t tid) {
    return kStamp + R"( \[INFO \] \[t)" + std::to_string(tid) + R"(\] )";
}

// Every test logs into its own temporary state folder; closing the log and naming the file
// again makes the next use compute the path from the environment anew.
class LogTest : public ::testing::Test {
  protected:
    // dir_ is declared before state_, so the folder exists before its path is put into the
    // environment; swapping the two members would read an unconstructed TempDir.
    LogTest() : state_("XDG_STATE_HOME", dir_.path().c_str()) {}
    void SetUp() override { redirect(); }
    void TearDown() override { redirect(); }

    // Closes the log and restores the fixture's file name, so each test starts from a closed log
    // that takes its path from the environment this fixture sets.
    static void redirect() {
        ql::logClose();
        ql::logSetFileName("quorlam3d.log");
    }
    fs::path logFile() const { return dir_.path() / "Quorlam" / "quorlam3d.log"; }

    qltest::TempDir dir_{"ql-log"};
    qltest::ScopedEnv state_;
};

TEST_F(LogTest, PathFollowsStateHomeThenHomeThenPasswordDatabase) {
    const std::string stateDir = (dir_.path() / "state").string();
    const std::string homeDir = (dir_.path() / "home").string();
    const std::string inHome = homeDir + "/.local/state/Quorlam/quorlam3d.log";
    const passwd* account = ::getpwuid(::getuid());
    const std::string accountHome = account && account->pw_dir ? account->pw_dir : "";
    // Without a usable HOME the path comes from the account's home directory in the password
    // database, or from /tmp when there is none.
    const std::string withoutHome = accountHome.empty()
                                        ? "/tmp/quorlam3d.log"
                                        : accountHome + "/.local/state/Quorlam/quorlam3d.log";
    struct Case {
        const char* state;
        const char* home;
        std::string expected;
    };
    // A relative or empty XDG_STATE_HOME is ignored just like an unset one, and an empty HOME just
    // like an unset one.
    const Case cases[] = {
        {stateDir.c_str(), homeDir.c_str(), stateDir + "/Quorlam/quorlam3d.log"},
        {"relative/state", homeDir.c_str(), inHome},
        {"", homeDir.c_str(), inHome},
        {nullptr, homeDir.c_str(), inHome},
        {nullptr, "", withoutHome},
        {nullptr, nullptr, withoutHome},
    };
    for (const Case& c : cases) {
        qltest::ScopedEnv state("XDG_STATE_HOME", c.state);
        qltest::ScopedEnv home("HOME", c.home);
        // Closing between cases makes the next logPath call read the changed variables again.
        redirect();
        EXPECT_EQ(ql::logPath(), c.expected);
    }
    // Asking for the path neither opens the file nor creates folders.
    EXPECT_FALSE(fs::exists(stateDir));
    EXPECT_FALSE(fs::exists(homeDir));
}

TEST_F(LogTest, LineCarriesTimeStampLevelAndThreadId) {
    ql::logWrite("INFO ", "Paket geladen: %s, %d Ebenen", "Zürich", 9);
    // The text is passed as the argument of "%s", so its percent signs are written literally
    // rather than formatted.
    ql::logWrite("WARN ", "%s", "100% sicher %d %n");
    ql::logWrite("ERROR", "Fehler %u", 3u);
    const std::string tid = std::to_string(::gettid());
    const std::regex expected(kStamp + R"( \[INFO \] \[t)" + tid +
                              R"(\] Paket geladen: Zürich, 9 Ebenen)"
                              "\n" +
                              kStamp + R"( \[WARN \] \[t)" + tid +
                              R"(\] 100% sicher %d %n)"
                              "\n" +
                              kStamp + R"( \[ERROR\] \[t)" + tid +
                              R"(\] Fehler 3)"
                              "\n");
    const std::string text = readFile(logFile());
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(LogTest, CreatesMissingFoldersPrivately) {
    // Two missing levels above the state folder must be created along with it.
    const fs::path base = dir_.path() / "a" / "b";
    qltest::ScopedEnv state("XDG_STATE_HOME", base.c_str());
    redirect();
    ql::logWrite("INFO ", "x");
    // Each folder the logger creates must be 0700, and the file must be 0600.
    EXPECT_EQ(permissions(dir_.path() / "a"), 0700u);
    EXPECT_EQ(permissions(base), 0700u);
    EXPECT_EQ(permissions(base / "Quorlam"), 0700u);
    EXPECT_EQ(permissions(base / "Quorlam" / "quorlam3d.log"), 0600u);
}

TEST_F(LogTest, OneBannerPerOpening) {
    // The second logOpen on an open log adds no banner, and the write after logClose reopens the
    // file without one. Only the final logOpen, after another close, writes a second banner.
    ql::logOpen("3D 0.1.1 (Vorschau)");
    ql::logOpen("3D 0.1.1 (Vorschau)");
    ql::logWrite("INFO ", "erste");
    ql::logClose();
    ql::logWrite("INFO ", "nach dem Schliessen");
    ql::logClose();
    ql::logOpen("3D 0.1.1 (Vorschau)");

    // A banner is a blank line and 80 equal signs, then the stamp, two spaces, the version text
    // with "geladen" and the process id.
    const std::string banner = "\n={80}\n" + kStamp +
                               R"(  Quorlam 3D 0\.1\.1 \(Vorschau\) geladen  \(pid )" +
                               std::to_string(::getpid()) + "\\)\n";
    const std::string line = linePrefix(::gettid());
    const std::regex expected(banner + line + "erste\n" + line + "nach dem Schliessen\n" + banner);
    const std::string text = readFile(logFile());
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(LogTest, FileNameChangesOnlyWhileClosed) {
    const fs::path folder = dir_.path() / "Quorlam";
    // An empty name and a name containing a slash are ignored, so a.log stays in effect.
    ql::logSetFileName("a.log");
    ql::logSetFileName("");
    ql::logSetFileName("sub/b.log");
    EXPECT_EQ(ql::logPath(), (folder / "a.log").string());

    ql::logWrite("INFO ", "eins");
    // While the file is open, a new name is ignored; it takes effect only after logClose.
    ql::logSetFileName("b.log");
    EXPECT_EQ(ql::logPath(), (folder / "a.log").string());
    ql::logWrite("INFO ", "zwei");

    ql::logClose();
    ql::logSetFileName("b.log");
    EXPECT_EQ(ql::logPath(), (folder / "b.log").string());
    ql::logWrite("INFO ", "drei");

    const std::string prefix = linePrefix(::gettid());
    EXPECT_TRUE(std::regex_match(readFile(folder / "a.log"),
                                 std::regex(prefix + "eins\n" + prefix + "zwei\n")));
    EXPECT_TRUE(std::regex_match(readFile(folder / "b.log"), std::regex(prefix + "drei\n")));
}

TEST(LogFileName, StartsAsQuorlamLog) {
    // A fresh process, so that no earlier test has named the file yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the death test in a freshly started process, where the fixture has
    // never set a file name; std::_Exit then reports the comparison as the exit code.
    qltest::ScopedEnv state("XDG_STATE_HOME", "/nonexistent-ql-state");
    EXPECT_EXIT(std::_Exit(ql::logPath() == "/nonexistent-ql-state/Quorlam/quorlam.log" ? 0 : 1),
                testing::ExitedWithCode(0), "");
}

TEST_F(LogTest, UnusableFolderIsQuietAndRetried) {
    // A regular file stands where the folder must be created.
    writeFile(dir_.path() / "Quorlam", "kein Ordner");
    ql::logOpen("3D 0.1.1 (Vorschau)");
    ql::logWrite("ERROR", "verloren");
    // The failed open leaves the blocking file unchanged and raises nothing.
    EXPECT_EQ(readFile(dir_.path() / "Quorlam"), "kein Ordner");

    fs::remove(dir_.path() / "Quorlam");
    // The next write tries to open the file again and succeeds once the obstacle is gone.
    ql::logWrite("INFO ", "wieder da");
    EXPECT_TRUE(
        std::regex_match(readFile(logFile()), std::regex(linePrefix(::gettid()) + "wieder da\n")));
}

TEST_F(LogTest, RefusesPlantedLinksAndSpecialFiles) {
    fs::create_directories(logFile().parent_path());
    const fs::path target = dir_.path() / "fremd.txt";

    fs::create_symlink(target, logFile());  // dangling: following it would create the target
    ql::logOpen("3D 0.1.1 (Vorschau)");
    ql::logWrite("INFO ", "umgeleitet");
    // Writing through the dangling link would have created the target, so the target must stay
    // absent.
    EXPECT_FALSE(fs::exists(target));

    writeFile(target, "bleibt\n");
    // Once the target exists, the write must still not append to it.
    ql::logWrite("INFO ", "umgeleitet");
    EXPECT_EQ(readFile(target), "bleibt\n");

    // A FIFO without a reader would block a plain open forever.
    fs::remove(logFile());
    ASSERT_EQ(::mkfifo(logFile().c_str(), 0600), 0);
    // The write must return rather than hang, and it must leave the FIFO in place.
    ql::logWrite("INFO ", "blockiert nicht");
    EXPECT_TRUE(fs::is_fifo(logFile()));
}

TEST_F(LogTest, LinesOfThreadsAndProcessesNeverInterleave) {
    constexpr int kLines = 300;
    constexpr size_t kPayload = 3000;  // long enough to split inside any stdio buffer

    // The fork happens before the threads start, so the child has one thread whose id equals its
    // pid; that pid therefore serves below as the child's expected thread id.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ql::logClose();  // a process of its own opens its own descriptor
        const std::string payload(kPayload, 'c');
        for (int i = 0; i < kLines; ++i) ql::logWrite("INFO ", "%s", payload.c_str());
        // _Exit skips exit handlers and static destructors in the copied process.
        std::_Exit(0);
    }

    std::atomic<pid_t> tidA{0};
    std::atomic<pid_t> tidB{0};
    auto writer = [](char letter, std::atomic<pid_t>* tid) {
        *tid = ::gettid();
        const std::string payload(kPayload, letter);
        for (int i = 0; i < kLines; ++i) ql::logWrite("INFO ", "%s", payload.c_str());
    };
    std::thread a(writer, 'a', &tidA);
    std::thread b(writer, 'b', &tidB);
    a.join();
    b.join();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const pid_t writers[3] = {tidA, tidB, child};
    // Captures the thread id, so each line can be tied to its writer.
    const std::regex prefix(kStamp + R"( \[INFO \] \[t(\d+)\] )");
    int counts[3] = {0, 0, 0};
    for (const std::string& line : lines(readFile(logFile()))) {
        // Finds the "] " after "[t", which ends the prefix; a line cut by another writer would
        // lack it or have the wrong payload length.
        const size_t end = line.find("] ", line.find("[t"));
        ASSERT_NE(end, std::string::npos) << line.substr(0, 80);
        std::smatch match;
        const std::string head = line.substr(0, end + 2);
        ASSERT_TRUE(std::regex_match(head, match, prefix)) << head;
        const std::string payload = line.substr(end + 2);
        ASSERT_EQ(payload.size(), kPayload);
        // The payload letters a, b and c map to indices 0, 1 and 2 of writers and counts.
        const int who = payload[0] - 'a';
        ASSERT_TRUE(who >= 0 && who < 3) << payload.substr(0, 20);
        // The whole payload must be one letter, so no other writer's bytes slipped inside.
        ASSERT_EQ(payload, std::string(kPayload, payload[0]));
        EXPECT_EQ(match[1].str(), std::to_string(writers[who]));
        ++counts[who];
    }
    // Exactly 300 lines from each writer means none were lost or split.
    EXPECT_EQ(counts[0], kLines);
    EXPECT_EQ(counts[1], kLines);
    EXPECT_EQ(counts[2], kLines);
}

}  // namespace
