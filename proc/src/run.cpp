/*
 * Runs a command to its end and captures its output through pipes. It opens one or two pipes,
 * points the command's output descriptors at their write ends and starts a Process. It then closes
 * its own write ends, drains the read ends until every writer has closed them, and only then waits
 * for the exit status.
 */
#include "proc/run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "proc/process.hpp"
#include "proc/unique_fd.hpp"
#include "spawn.hpp"

namespace proc {
namespace {

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

bool openPipe(Pipe* pipe) {
    int fds[2];
    // O_CLOEXEC keeps these ends out of other programs; the child still gets the write end,
    // because the spawn's dup2 onto fd 1 or 2 clears that flag on the copy.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pipe->read.reset(fds[0]);
    pipe->write.reset(fds[1]);
    return true;
}

// Reads both pipes until every writer has closed them; polling both keeps a child that fills
// one pipe while the other is read from blocking forever.
void drain(UniqueFd* first, std::string* firstText, UniqueFd* second, std::string* secondText) {
    char buffer[65536];
    UniqueFd* sources[2] = {first, second};
    std::string* targets[2] = {firstText, secondText};
    for (;;) {
        pollfd fds[2];
        nfds_t count = 0;
        int which[2];
        for (int i = 0; i < 2; ++i) {
            // A closed source, or the absent second one in Combined mode, is left out of the poll
            // set.
            if (sources[i] == nullptr || !sources[i]->valid()) continue;
            fds[count] = {sources[i]->get(), POLLIN, 0};
            which[count++] = i;
        }
        // Both sources have reached end of file or failed.
        if (count == 0) return;
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (nfds_t k = 0; k < count; ++k) {
            // A hang-up without data still reaches read, which then returns 0 and closes that
            // source.
            if (fds[k].revents == 0) continue;
            const int i = which[k];
            const ssize_t got = read(sources[i]->get(), buffer, sizeof buffer);
            if (got > 0)
                targets[i]->append(buffer, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR)
                sources[i]->reset();
        }
    }
}

}  // namespace

bool run(Command command, Captured* result, std::string* error, Capture capture) {
    Captured captured;
    Pipe output;
    Pipe errors;
    // Combined mode opens only the first pipe; errno still holds pipe2's error here.
    if (!openPipe(&output) || (capture == Capture::Separate && !openPipe(&errors))) {
        if (error != nullptr) *error = startFailure(command.program, errno);
        return false;
    }
    command.standardOutput = output.write.get();
    // In Combined mode both of the child's outputs share one write end, so writes interleave in a
    // single stream.
    command.standardError =
        capture == Capture::Separate ? errors.write.get() : output.write.get();
    std::unique_ptr<Process> process = Process::start(command, {}, error);
    if (!process) return false;
    // Only the child may hold the writing ends now, or the reads below would never end.
    output.write.reset();
    errors.write.reset();
    drain(&output.read, &captured.standardOutput,
          capture == Capture::Separate ? &errors.read : nullptr, &captured.standardError);
    // Waiting only after the drain matters: a child that fills a pipe no one reads would never
    // end.
    captured.status = process->wait();
    // Nothing is written to result when the start fails.
    if (result != nullptr) *result = std::move(captured);
    return true;
}

}  // namespace proc
