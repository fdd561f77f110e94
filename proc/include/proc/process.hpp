#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "proc/command.hpp"

namespace proc {

// A started child process, held through a pidfd. A waiter thread of its own reaps it with
// waitid(P_PIDFD) and then calls the exit handler there. Signals go only through the pidfd, so
// they never reach another process that later got the same pid.
//
//   start ──> running ──(exit, or a signal)──> reaped: status set, wait() returns, handler runs
//
// Destroying a Process waits for the child to end (as a joined thread would); stop it first
// when it may run on. Destroying it from inside its own exit handler is allowed.
class Process {
public:
    using ExitHandler = std::function<void(const ExitStatus&)>;

    // Starts the command. On failure returns null, writes a German message, and no child is
    // left running. The handler, when given, runs once on the waiter thread, possibly before
    // start returns.
    static std::unique_ptr<Process> start(const Command& command, ExitHandler onExit = {},
                                          std::string* error = nullptr);

    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const;
    // True until the waiter has reaped the child.
    bool running() const;

    // Sends a signal through the pidfd; false when the child has ended or cannot be signalled.
    bool signal(int signalNumber);
    // SIGTERM now, and SIGKILL once killAfter has passed if the child still runs then. Calling
    // it again sends SIGTERM again; the earliest kill time stands.
    bool terminate(std::chrono::milliseconds killAfter);

    // Blocks until the child has been reaped.
    ExitStatus wait();
    // Waits at most the timeout; true and the status when the child has been reaped by then.
    bool waitFor(std::chrono::milliseconds timeout, ExitStatus* status = nullptr);

    struct State;

private:
    Process() = default;

    std::shared_ptr<State> state_;
    std::thread waiter_;
};

}  // namespace proc
