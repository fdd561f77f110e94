#include "proc/detached.hpp"

#include <memory>
#include <mutex>
#include <utility>

#include "proc/process.hpp"

namespace proc {
namespace {

// The process object of a detached child, kept until its exit handler lets it go. The handler
// may run before start returns, so whichever comes second ends it.
struct Keeper {
    std::mutex mutex;
    std::unique_ptr<Process> process;
    bool ended = false;
};

}  // namespace

bool startDetached(const Command& command, pid_t* pid, std::string* error) {
    auto keeper = std::make_shared<Keeper>();
    std::unique_ptr<Process> process = Process::start(
        command,
        [keeper](const ExitStatus&) {
            std::unique_ptr<Process> self;
            {
                std::lock_guard lock(keeper->mutex);
                keeper->ended = true;
                self = std::move(keeper->process);
            }
            // Destroyed on its own waiter thread, which then ends by itself.
        },
        error);
    if (!process) return false;
    if (pid != nullptr) *pid = process->pid();
    std::lock_guard lock(keeper->mutex);
    // Already reaped: the waiter is past the handler, and destroying the object here only
    // joins a thread that is ending.
    if (!keeper->ended) keeper->process = std::move(process);
    return true;
}

}  // namespace proc
