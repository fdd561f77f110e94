/*
 * Runs a started child under a Process: start creates an eventfd, spawns the child with a pidfd,
 * then starts a waiter thread on waitForExit that shares a State with the Process object. The
 * waiter polls the pidfd and the eventfd, sends SIGKILL once a kill time passes, reaps with
 * waitid, stores the status under the mutex, wakes blocked waiters and then runs the exit handler.
 * terminate sets the kill time and writes the eventfd so the waiter recomputes its timeout; wait
 * and waitFor block on the condition variable until done is set.
 */
#include "proc/process.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>

#include "pidfd.hpp"
#include "spawn.hpp"

namespace proc {

using Clock = std::chrono::steady_clock;

// Shared by the Process and its waiter; the waiter's own share keeps it alive when the Process is
// destroyed from inside the handler.
struct Process::State {
    pid_t pid = -1;
    UniqueFd pidfd;  // open as long as anyone may signal through it
    UniqueFd wake;   // eventfd: a new kill time for the waiter
    ExitHandler onExit;

    mutable std::mutex mutex;
    std::condition_variable reaped;
    // Set once by the waiter after reaping and never cleared; done, status and killAt are read and
    // written only under mutex.
    bool done = false;
    ExitStatus status;
    // The earliest pending SIGKILL time; cleared after the kill is sent or once the child is
    // reaped.
    std::optional<Clock::time_point> killAt;
};

namespace {

// Any other si_code, or a failed waitid, leaves both flags unset: the lost status.
ExitStatus statusFrom(const siginfo_t& info) {
    ExitStatus status;
    if (info.si_code == CLD_EXITED) {
        status.exited = true;
        status.code = info.si_status;
    } else if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) {
        status.signalled = true;
        status.signal = info.si_status;
    }
    return status;
}

// Rounds up so poll never wakes before the kill time and spins: 2.4 ms left gives 3. The wait is
// capped at 1,000,000 ms to fit an int, and the loop then recomputes it.
int pollTimeout(const std::optional<Clock::time_point>& killAt) {
    if (!killAt) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*killAt - Clock::now());
    if (left.count() <= 0) return 0;
    return left.count() > 1000000 ? 1000000 : static_cast<int>(left.count());
}

// Waits for the child's end, sending SIGKILL when a kill time passes first, and reaps it. Only
// this thread reaps, so the pidfd still names the child whenever the SIGKILL is sent.
void waitForExit(const std::shared_ptr<Process::State>& state) {
    // The kill time is reread on every round because terminate may have set an earlier one
    // meanwhile.
    for (;;) {
        std::optional<Clock::time_point> killAt;
        {
            std::lock_guard lock(state->mutex);
            killAt = state->killAt;
        }
        if (killAt && Clock::now() >= *killAt) {
            sendSignal(state->pidfd.get(), SIGKILL);
            std::lock_guard lock(state->mutex);
            // Cleared only when terminate has not replaced it since it was read; the next round
            // then waits without a timeout for the child's end.
            if (state->killAt == killAt) state->killAt.reset();
            continue;
        }
        pollfd fds[2] = {{state->pidfd.get(), POLLIN, 0}, {state->wake.get(), POLLIN, 0}};
        // Poll errors other than EINTR leave the loop, and waitid below then blocks until the
        // child ends.
        if (poll(fds, 2, pollTimeout(killAt)) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            // Reading resets the eventfd counter so poll stops reporting it; the value itself is
            // unused, the next round rereads killAt.
            [[maybe_unused]] ssize_t ignored = read(state->wake.get(), &count, sizeof count);
        }
        // The pidfd turns readable once the child has ended.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) break;
    }
    siginfo_t info{};
    int result;
    do {
        result = waitid(P_PIDFD, static_cast<id_t>(state->pidfd.get()), &info, WEXITED);
    } while (result < 0 && errno == EINTR);
    ExitStatus status;
    if (result == 0) status = statusFrom(info);

    // The handler is taken under the lock but called after unlocking and notifying, so it may call
    // wait, running or destroy the Process without deadlocking.
    Process::ExitHandler handler;
    {
        std::lock_guard lock(state->mutex);
        state->status = status;
        state->done = true;
        state->killAt.reset();
        handler = std::move(state->onExit);
    }
    state->reaped.notify_all();
    if (handler) handler(status);
}

}  // namespace

std::unique_ptr<Process> Process::start(const Command& command, ExitHandler onExit,
                                        std::string* error) {
    auto state = std::make_shared<State>();
    // Non-blocking, so terminate's write never blocks; made before spawning so that a failure here
    // leaves no child behind.
    state->wake.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!state->wake.valid()) {
        if (error != nullptr) *error = startFailure(command.program, errno);
        return nullptr;
    }
    Spawned spawned;
    if (!spawnChild(command, &spawned, error)) return nullptr;
    state->pid = spawned.pid;
    state->pidfd = std::move(spawned.pidfd);
    state->onExit = std::move(onExit);

    std::unique_ptr<Process> process(new Process());
    process->state_ = state;
    try {
        // The thread takes its own copy of the shared state pointer.
        process->waiter_ = std::thread(waitForExit, state);
    } catch (const std::system_error& failure) {
        // Without a waiter nobody would reap the child: end it here.
        sendSignal(state->pidfd.get(), SIGKILL);
        // Reaped here, since no waiter thread exists to do it.
        siginfo_t info{};
        while (waitid(P_PIDFD, static_cast<id_t>(state->pidfd.get()), &info, WEXITED) < 0 &&
               errno == EINTR) {
        }
        if (error != nullptr) *error = startFailure(command.program, failure.code().value());
        return nullptr;
    }
    return process;
}

// The waiter is not joinable only when thread creation failed inside start.
Process::~Process() {
    if (!waiter_.joinable()) return;
    // The waiter holds its own share of the state and touches nothing else after the handler.
    if (waiter_.get_id() == std::this_thread::get_id())
        waiter_.detach();
    else
        waiter_.join();
}

pid_t Process::pid() const { return state_->pid; }

bool Process::running() const {
    std::lock_guard lock(state_->mutex);
    return !state_->done;
}

bool Process::signal(int signalNumber) {
    if (!running()) return false;
    return sendSignal(state_->pidfd.get(), signalNumber) == 0;
}

// Example: terminate(5000ms) and then terminate(1000ms) moves the kill to the second call's time;
// the reverse order keeps the first.
bool Process::terminate(std::chrono::milliseconds killAfter) {
    const bool sent = signal(SIGTERM);
    {
        std::lock_guard lock(state_->mutex);
        if (state_->done) return sent;
        const Clock::time_point at = Clock::now() + killAfter;
        if (!state_->killAt || at < *state_->killAt) state_->killAt = at;
    }
    const std::uint64_t one = 1;
    // Wakes the waiter's poll so it switches to the new kill time.
    [[maybe_unused]] ssize_t ignored = write(state_->wake.get(), &one, sizeof one);
    return sent;
}

ExitStatus Process::wait() {
    std::unique_lock lock(state_->mutex);
    // Returns at once when the child has already been reaped; the predicate also absorbs spurious
    // wakeups.
    state_->reaped.wait(lock, [&] { return state_->done; });
    return state_->status;
}

bool Process::waitFor(std::chrono::milliseconds timeout, ExitStatus* status) {
    std::unique_lock lock(state_->mutex);
    if (!state_->reaped.wait_for(lock, timeout, [&] { return state_->done; })) return false;
    if (status != nullptr) *status = state_->status;
    return true;
}

}  // namespace proc
