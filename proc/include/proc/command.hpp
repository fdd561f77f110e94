#pragma once

#include <optional>
#include <string>
#include <vector>

namespace proc {

// One program run: never through a shell, never searched on PATH. The child gets /dev/null as
// standard input, the two given descriptors as standard output and error, and no other
// descriptor; its signal mask is empty and every signal has its default disposition.
struct Command {
    std::string program;                // path of the executable; also the child's argv[0]
    std::vector<std::string> arguments;  // argv[1] onwards, passed as they are
    std::string workingDirectory;       // empty: the caller's
    int standardOutput = -1;            // descriptor for the child's fd 1; -1: /dev/null
    int standardError = -1;             // descriptor for the child's fd 2; -1: /dev/null
    // "NAME=value" entries replacing the environment; unset: the caller's environment.
    std::optional<std::vector<std::string>> environment;
    // The child leads a new session, apart from the caller's terminal and process group, so a
    // program started for the user outlives the caller's session and its signals.
    bool newSession = false;
};

// How a child ended. Neither flag set: its status was lost (it was reaped elsewhere).
struct ExitStatus {
    bool exited = false;    // ended through exit(); code holds its status
    int code = 0;
    bool signalled = false;  // ended by a signal; signal holds its number
    int signal = 0;

    bool success() const { return exited && code == 0; }
};

}  // namespace proc
