/*
 * Tests for starting child processes: proc::run, which waits and captures output, proc::Process,
 * which reports the end of its child through a handler on a waiter thread, and
 * proc::startDetached, whose children are reaped without a caller waiting. Each case launches the
 * probe program at PROC_PROBE_PATH in one of its modes and checks what it reports back: arguments,
 * descriptors, signal state, session, exit code or stream contents. Start failures are recognised
 * by the message text "konnte nicht gestartet werden". Tests that change the calling thread's
 * signal mask or dispositions put them back once the child has run.
 */
#include "proc/process.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "proc/detached.hpp"
#include "proc/run.hpp"
#include "proc/unique_fd.hpp"
#include "qltest/temp_dir.hpp"
#include "support/reaped_soon.hpp"

namespace {

using namespace std::chrono_literals;

const std::string kProbe = PROC_PROBE_PATH;

// Only program and arguments are set; every other field keeps its default unless a test assigns it
// afterwards.
proc::Command command(const std::string& program, std::vector<std::string> arguments) {
    proc::Command result;
    result.program = program;
    result.arguments = std::move(arguments);
    return result;
}

proc::Command probe(std::vector<std::string> arguments) {
    return command(kProbe, std::move(arguments));
}

// Keys each line by the text before its first '=' and keeps the rest as the value; lines without
// '=' are dropped, a later duplicate key overwrites an earlier one, and a last line without a
// newline still counts. Example: "fds=0,1,2\nblocked=\n" gives fds mapped to "0,1,2" and blocked
// mapped to "".
std::map<std::string, std::string> reportLines(const std::string& text) {
    std::map<std::string, std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        if (equals != std::string::npos) lines[line.substr(0, equals)] = line.substr(equals + 1);
        start = end + 1;
    }
    return lines;
}

TEST(Process, ArgumentsReachTheChildUnchangedWithoutAShell) {
    // Each of these would be split, expanded, quoted away or executed by a shell: a space, an
    // empty argument, a variable, a command separator, quotes, a glob and a non-ASCII character.
    const std::vector<std::string> arguments = {"a b", "", "$HOME", "x;rm -rf /", "\"'", "*", "ö"};
    proc::Command command = probe({"args"});
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    proc::Captured captured;
    std::string error;
    ASSERT_TRUE(proc::run(command, &captured, &error)) << error;
    std::vector<std::string> received;
    size_t start = 0;
    // The probe ends each argument with a NUL byte, so splitting at every NUL recovers them, the
    // empty argument as a zero-length piece; bytes after the last NUL are ignored.
    for (size_t end; (end = captured.standardOutput.find('\0', start)) != std::string::npos;
         start = end + 1)
        received.push_back(captured.standardOutput.substr(start, end - start));
    EXPECT_EQ(received, arguments);
    EXPECT_TRUE(captured.status.success());
}

// The calling thread blocks and ignores signals and holds an inheritable descriptor; the child
// starts clean all the same.
TEST(Process, ChildGetsNullInputOnlyThreeDescriptorsAndDefaultSignals) {
    qltest::TempDir dir("proc-test");
    // Inheritable on purpose: the child's list must still be only 0, 1 and 2.
    proc::UniqueFd leak(open("/dev/null", O_RDONLY));  // no O_CLOEXEC on purpose
    ASSERT_TRUE(leak.valid());
    sigset_t block;
    sigset_t old;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    // SIGUSR1 is blocked in this thread and SIGUSR2 is ignored below; the child must show neither
    // in its report.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &old), 0);
    struct sigaction ignore {};
    struct sigaction oldAction {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGUSR2, &ignore, &oldAction), 0);

    proc::Command command = probe({"report"});
    command.workingDirectory = dir.path().string();
    proc::Captured captured;
    std::string error;
    const bool ran = proc::run(command, &captured, &error);
    // Restored before the assertion, because a failing ASSERT returns at once and would leave the
    // mask and the SIGUSR2 disposition altered for later tests.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGUSR2, &oldAction, nullptr);
    ASSERT_TRUE(ran) << error;

    std::map<std::string, std::string> report = reportLines(captured.standardOutput);
    // canonical because the temporary path may pass through a symbolic link while getcwd in the
    // child reports the resolved path.
    EXPECT_EQ(report["cwd"], std::filesystem::canonical(dir.path()).string());
    EXPECT_EQ(report["fds"], "0,1,2");
    EXPECT_EQ(report["stdin"], "null");
    EXPECT_EQ(report["blocked"], "");
    EXPECT_EQ(report["ignored"], "");
}

TEST(Process, StartFailuresReturnNullWithAMessage) {
    qltest::TempDir dir("proc-test");
    const std::filesystem::path plain = dir / "plain";
    std::ofstream(plain) << "#!/bin/sh\nexit 0\n";  // not executable
    struct Case {
        std::string program;
        std::string workingDirectory;
    };
    // A missing file, a file without execute permission, a directory, a bare name, an empty
    // program, and an existing program with a working directory that does not exist.
    const Case cases[] = {
        {(dir / "missing").string(), ""},
        {plain.string(), ""},
        {dir.path().string(), ""},
        {"probe-on-path-only", ""},
        {"", ""},
        {kProbe, (dir / "no-such-folder").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " in " + c.workingDirectory);
        proc::Command command = ::command(c.program, {"exit", "0"});
        command.workingDirectory = c.workingDirectory;
        std::string error;
        bool called = false;
        EXPECT_EQ(proc::Process::start(command, [&](const proc::ExitStatus&) { called = true; },
                                       &error),
                  nullptr);
        EXPECT_NE(error.find("konnte nicht gestartet werden"), std::string::npos) << error;
        // A failed start never calls the exit handler.
        EXPECT_FALSE(called);
    }
}

TEST(Process, ReportsExitCodesAndSignals) {
    // 255 is the largest code an exit status carries.
    for (int code : {0, 1, 42, 255}) {
        std::unique_ptr<proc::Process> process =
            proc::Process::start(probe({"exit", std::to_string(code)}));
        ASSERT_NE(process, nullptr);
        const proc::ExitStatus status = process->wait();
        EXPECT_TRUE(status.exited);
        EXPECT_EQ(status.code, code);
        EXPECT_EQ(status.success(), code == 0);
        EXPECT_FALSE(process->running());
    }
    // Sleeps long enough to be certainly running when the signal is sent.
    std::unique_ptr<proc::Process> process = proc::Process::start(probe({"sleep", "60000"}));
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(process->running());
    EXPECT_TRUE(process->signal(SIGTERM));
    const proc::ExitStatus status = process->wait();
    EXPECT_TRUE(status.signalled);
    EXPECT_EQ(status.signal, SIGTERM);
    EXPECT_FALSE(status.success());
    // Gone and reaped: nothing more is sent, whatever now holds its pid.
    EXPECT_FALSE(process->signal(SIGTERM));
    // terminate also refuses a child that has already been reaped.
    EXPECT_FALSE(process->terminate(10ms));
}

TEST(Process, ExitHandlerRunsOnceOnTheWaiterThread) {
    std::atomic<int> calls{0};
    std::atomic<bool> onCaller{true};
    const std::thread::id caller = std::this_thread::get_id();
    proc::ExitStatus seen;
    std::unique_ptr<proc::Process> process =
        proc::Process::start(probe({"exit", "7"}), [&](const proc::ExitStatus& status) {
            seen = status;
            onCaller = std::this_thread::get_id() == caller;
            ++calls;
        });
    ASSERT_NE(process, nullptr);
    process.reset();  // joins the waiter, so the handler has run
    EXPECT_EQ(calls, 1);
    // The handler ran on the waiter thread, not on the thread that started the process.
    EXPECT_FALSE(onCaller);
    EXPECT_EQ(seen.code, 7);
}

TEST(Process, MayBeDestroyedFromItsOwnExitHandler) {
    std::unique_ptr<proc::Process> process;
    std::atomic<bool> done{false};
    std::mutex mutex;
    // Held before start so that a child exiting at once makes the handler block at its own lock
    // until the result is assigned to process and the lock is released below; otherwise the
    // handler could reset process before it holds the new object.
    std::unique_lock lock(mutex);
    process = proc::Process::start(probe({"exit", "0"}), [&](const proc::ExitStatus&) {
        {
            std::lock_guard handlerLock(mutex);  // waits until process is assigned
            process.reset();
        }
        done = true;  // the last touch of this test's locals
    });
    ASSERT_NE(process, nullptr);
    lock.unlock();
    // Polls for up to 1000 times 10 ms, ten seconds.
    for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(done);
}

// A child that ignores SIGTERM is killed once the grace time has passed, and a second request
// keeps the earlier kill time.
TEST(Process, TerminateKillsAChildThatIgnoresTheRequest) {
    int fds[2];
    // Close-on-exec keeps the pipe out of the child except for the copy given as its standard
    // output.
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    proc::UniqueFd readEnd(fds[0]);
    proc::UniqueFd writeEnd(fds[1]);
    proc::Command command = probe({"ignore-term"});
    command.standardOutput = writeEnd.get();
    std::unique_ptr<proc::Process> process = proc::Process::start(command);
    ASSERT_NE(process, nullptr);
    // With the test's write end closed, the child holds the only writer left.
    writeEnd.reset();
    char ready[6] = {};
    // The probe prints "ready\n", six bytes, only after setting SIGTERM to ignored, so terminate
    // cannot end it early.
    ASSERT_EQ(read(readEnd.get(), ready, sizeof ready), 6);  // SIGTERM is ignored by now

    EXPECT_TRUE(process->terminate(200ms));
    // Still running after 50 ms because SIGTERM is ignored and the 200 ms grace has not passed.
    EXPECT_FALSE(process->waitFor(50ms));
    // Accepted, but the earlier kill time stays, so SIGKILL comes after about 200 ms, well inside
    // the 30 s wait below.
    EXPECT_TRUE(process->terminate(60000ms));
    proc::ExitStatus status;
    ASSERT_TRUE(process->waitFor(30000ms, &status));
    EXPECT_TRUE(status.signalled);
    EXPECT_EQ(status.signal, SIGKILL);
}

TEST(Process, TerminateEndsAChildThatHonoursTheRequest) {
    std::unique_ptr<proc::Process> process = proc::Process::start(probe({"sleep", "60000"}));
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(process->terminate(60000ms));
    const proc::ExitStatus status = process->wait();
    // The probe keeps SIGTERM's default action, so it ends from the request and no kill follows.
    EXPECT_EQ(status.signal, SIGTERM);
}

struct CaptureCase {
    proc::Capture capture;
    size_t bytes;
};

class RunCapture : public testing::TestWithParam<CaptureCase> {};

// Several megabytes on both streams at once: reading one while the other fills must not stall.
TEST_P(RunCapture, CollectsBothStreams) {
    const CaptureCase c = GetParam();
    proc::Captured captured;
    std::string error;
    ASSERT_TRUE(proc::run(probe({"streams", std::to_string(c.bytes)}), &captured, &error,
                          c.capture))
        << error;
    EXPECT_TRUE(captured.status.success());
    // Separate fills each field from its own stream; Combined sends both into standardOutput and
    // leaves standardError empty.
    if (c.capture == proc::Capture::Separate) {
        EXPECT_EQ(captured.standardOutput, std::string(c.bytes, 'o'));
        EXPECT_EQ(captured.standardError, std::string(c.bytes, 'e'));
    } else {
        EXPECT_EQ(captured.standardOutput.size(), 2 * c.bytes);
        EXPECT_EQ(captured.standardError, "");
        // Alternating writes arrive in their order: the first block is output, then error.
        if (c.bytes > 0) {
            EXPECT_EQ(captured.standardOutput.front(), 'o');
            // The first block of 'o' is min(bytes, 4096) long: for 10 bytes the first 'e' is at
            // index 10, for 3 MiB at index 4096.
            EXPECT_EQ(captured.standardOutput[std::min<size_t>(c.bytes, 4096)], 'e');
        }
    }
}

// 3u << 20 is 3 MiB per stream, more than a pipe buffer holds, so draining only one stream would
// stall the child.
INSTANTIATE_TEST_SUITE_P(Streams, RunCapture,
                         testing::Values(CaptureCase{proc::Capture::Separate, 0},
                                         CaptureCase{proc::Capture::Separate, 3u << 20},
                                         CaptureCase{proc::Capture::Combined, 10},
                                         CaptureCase{proc::Capture::Combined, 3u << 20}));

TEST(Run, ReportsANonZeroExitAsStatusAndAMissingProgramAsFailure) {
    proc::Captured captured;
    std::string error;
    ASSERT_TRUE(proc::run(probe({"exit", "3"}), &captured, &error));
    EXPECT_TRUE(captured.status.exited);
    EXPECT_EQ(captured.status.code, 3);
    // A program that exits with a nonzero code is still a successful run; only a failure to start
    // returns false.
    EXPECT_FALSE(proc::run(command("/nonexistent/tool", {}), &captured, &error));
    // The program is quoted with „ and “ and followed by the system's error text.
    EXPECT_EQ(error,
              "\xE2\x80\x9E/nonexistent/tool\xE2\x80\x9C konnte nicht gestartet werden: "
              "No such file or directory");
}

TEST(Process, ANewSessionIsLedByTheChildOnlyWhenAsked) {
    for (bool newSession : {false, true}) {
        SCOPED_TRACE(newSession ? "new session" : "caller's session");
        proc::Command command = probe({"session"});
        command.newSession = newSession;
        proc::Captured captured;
        ASSERT_TRUE(proc::run(command, &captured));
        int pid = 0;
        int sid = 0;
        ASSERT_EQ(std::sscanf(captured.standardOutput.c_str(), "pid=%d sid=%d", &pid, &sid), 2);
        // Without a new session the child shares the test's session; with one, the child leads it,
        // so its session id equals its pid.
        EXPECT_EQ(sid, newSession ? pid : static_cast<int>(getsid(0)));
    }
}

TEST(Detached, AChildThatEndsIsReapedWithoutAnyoneWaiting) {
    // At once (often before the start returns) and later.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"exit", "0"}, std::vector<std::string>{"sleep", "200"}}) {
        // One child exits at once, often before startDetached returns, and one exits after 200 ms.
        SCOPED_TRACE(arguments.front());
        pid_t pid = -1;
        std::string error;
        ASSERT_TRUE(proc::startDetached(probe(arguments), &pid, &error)) << error;
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(qltest::reapedSoon(pid));
    }
}

TEST(Detached, AProgramThatIsMissingOrNotExecutableIsAFailure) {
    qltest::TempDir dir("proc-test");
    const std::filesystem::path plain = dir / "plain";
    std::ofstream(plain) << "#!/bin/sh\nexit 0\n";  // not executable
    const std::filesystem::path noInterpreter = dir / "no-interpreter";
    std::ofstream(noInterpreter) << "#!/nonexistent/shell\nexit 0\n";
    // Executable, but its interpreter does not exist, so the exec itself fails; startDetached must
    // report that and leave pid at -1.
    std::filesystem::permissions(noInterpreter, std::filesystem::perms::owner_all);
    for (const std::filesystem::path& program :
         {dir / "missing", plain, noInterpreter, dir.path()}) {
        SCOPED_TRACE(program.string());
        pid_t pid = -1;
        std::string error;
        EXPECT_FALSE(proc::startDetached(command(program.string(), {}), &pid, &error));
        EXPECT_EQ(pid, -1);
        EXPECT_NE(error.find("konnte nicht gestartet werden"), std::string::npos) << error;
    }
}

TEST(Run, EnvironmentIsReplacedWhenGiven) {
    // env without arguments prints its environment; a single line shows the given list replaced
    // the test's environment instead of extending it.
    proc::Command command = ::command("/usr/bin/env", {});
    command.environment = std::vector<std::string>{"ONLY=this"};
    proc::Captured captured;
    ASSERT_TRUE(proc::run(command, &captured));
    EXPECT_EQ(captured.standardOutput, "ONLY=this\n");
}

}  // namespace
